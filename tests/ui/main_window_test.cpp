// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands and states, driven as a user drives them, on the fake MIDI service.
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QStatusBar>
#include <csignal>
#include <stdexcept>

#include "UiFixture.h"

namespace {

// What panel 0 says at the start and after Exit has closed an open input. A close from the menu
// leaves the panel empty instead.
const QString NoInput = QStringLiteral("MIDI In: None (please select)");

// What the user can see of the input's state, taken as one value so that a test can compare the
// whole of it and not miss a part that failed to change.
struct WindowState {
    QString menuCaption;
    QString panel0, panel1, panel2;
    bool timerActive;
};

// Reads the live window at the moment of the call. The caption goes through ShownText, so the
// expected values below are written without mnemonic marks.
WindowState State()
{
    return {UiFixture::ShownText(UiFixture::MenuItem("mnuMIDIInterface")->text()), frmMain->PanelText(0), frmMain->PanelText(1),
            frmMain->PanelText(2), UiFixture::Timer1()->isActive()};
}

// A failing QCOMPARE returns from this helper, not from the test that called it: the failure is
// recorded and the test's next lines still run.
void Compare(const WindowState& actual, const WindowState& expected)
{
    QCOMPARE(actual.menuCaption, expected.menuCaption);
    QCOMPARE(actual.panel0, expected.panel0);
    QCOMPARE(actual.panel1, expected.panel1);
    QCOMPARE(actual.panel2, expected.panel2);
    QCOMPARE(actual.timerActive, expected.timerActive);
}

// The three states differ in more than the timer. The caption at the start is not the one after a
// close, and panel 0 goes from the prompt to the device's name to nothing. Panel 1 is empty in all
// three.
const WindowState AtStart{QStringLiteral("Select/Open MIDI IN"), NoInput, {}, {}, false};
// Fits any test whose opened device is named "Keys", whatever its place in the list.
const WindowState OpenOnKeys{QStringLiteral("MIDI Interface (close)"), QStringLiteral("MIDI In: Keys"), {},
                             QStringLiteral("MIDI Open"), true};
const WindowState AfterClose{QStringLiteral("MIDI Interface (select/open)"), {}, {}, QStringLiteral("MIDI Closed"), false};

}  // namespace

// The program is started and ended around each test, so a test sets up its own devices and does
// not rely on what another left behind.
class MainWindowTest : public UiFixture {
    Q_OBJECT
private slots:
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    void startsWithItsDesignedWindowAndAClearedTally()
    {
        // init() has already created the forms, so they are taken down first. The counts are then
        // made dirty while no window exists, and creating the forms again must clear them.
        DestroyForms();
        velocityTally.velocityHits[5] = 3;
        velocityTally.totalNotesOn = 3;
        CreateForms();
        frmMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));

        QCOMPARE(velocityTally.velocityHits[5].load(), 0u);
        QCOMPARE(velocityTally.totalNotesOn.load(), 0u);
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Oxtarel Quorvath - v0.30"));
        // The order counts as well as the sizes, since lists are compared element by element.
        QCOMPARE(frmMain->windowIcon().availableSizes(), (QList<QSize>{{48, 48}, {32, 32}, {24, 24}, {16, 16}}));
        Compare(State(), AtStart);
        QCOMPARE(frmMain->centralWidget()->width(), 666);
        // The designed height covers the central area and the status bar together: with the bar at
        // 19, the area has 324 - 19 = 305.
        QCOMPARE(frmMain->centralWidget()->height() + frmMain->statusBar()->height(), 324);
        QCOMPARE(frmMain->statusBar()->height(), 19);

        auto* menu = frmMain->findChild<QMenu*>(QStringLiteral("MENU"));
        QVERIFY(menu);
        QCOMPARE(ShownText(menu->title()), QStringLiteral("MENU"));
        QStringList items;
        // A separator has no text worth comparing, so a dash stands for it. One list then checks
        // wording, order and grouping.
        for (QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : ShownText(action->text()));
        QCOMPARE(items, (QStringList{"Select/Open MIDI IN", "-", "Clear Data", "View/Save Data...", "-", "Exit"}));
    }

    // The grid and the gauge have designed places: the window grows around them, they staying
    // where they are and the status bar following the bottom edge, but never shrinks past them.
    void growsButNeverShrinksPastItsDesign()
    {
        const QSize designed = frmMain->size();
        QWidget* area = frmMain->centralWidget();
        // Writes each direct child as its name, position and size. Comparing the text lists finds
        // any control that moved or grew, and the failure message names it.
        const auto places = [area] {
            QStringList placed;
            for (const QWidget* control : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                placed << control->objectName() + QStringLiteral(" %1,%2 %3x%4")
                                                     .arg(control->x()).arg(control->y())
                                                     .arg(control->width()).arg(control->height());
            return placed;
        };
        const QStringList designedPlaces = places();

        // Half the size each way is below the allowed minimum, so the window must end up at its
        // designed size.
        frmMain->resize(designed.width() / 2, designed.height() / 2);
        QTRY_COMPARE(frmMain->size(), designed);
        QCOMPARE(places(), designedPlaces);
        // Unchanged places alone would not show that the area still holds the controls; each must
        // lie wholly inside it.
        for (const QWidget* control : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(area->rect().contains(control->geometry()), qPrintable(control->objectName()));

        const QSize larger = designed + QSize(200, 100);
        frmMain->resize(larger);
        QTRY_COMPARE(frmMain->size(), larger);
        QCOMPARE(places(), designedPlaces);
        // bottom() is the last pixel row inside the rectangle. In a window 424 high that is row
        // 423, hence the - 1.
        QCOMPARE(frmMain->statusBar()->geometry().bottom(), larger.height() - 1);
    }

    // Wayland and docks find the launcher by the name the program gives: its desktop entry's.
    void namesItsDesktopEntry()
    {
        // desktopFileName() holds the name without its suffix, so the suffix is added here.
        // Renaming the packaged entry or the name in the program without the other makes the file
        // lookup fail.
        const QString entry = QStringLiteral(QUORVATH_PACKAGING_DIR "/") + QGuiApplication::desktopFileName()
                              + QStringLiteral(".desktop");
        QVERIFY2(QFileInfo::exists(entry), qPrintable(entry));
    }

    // A black-only icon vanishes on a dark panel, a white-only one on a light panel: each size
    // needs opaque pixels of both.
    void iconShowsOnDarkAndLightPanels()
    {
        const QIcon icon = frmMain->windowIcon();
        // With no sizes at all this loop would check nothing; the test of the designed window
        // requires the four sizes.
        for (const QSize& size : icon.availableSizes()) {
            const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            bool light = false;
            bool dark = false;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Pixels with an alpha below 192 of 255 are passed over, because the panel
                    // behind shows through them and their own colour says little.
                    if (pixel.alpha() < 192)
                        continue;
                    // The limits leave a gap: a grey of lightness 128 counts as neither light nor
                    // dark, so an icon of middle greys alone fails.
                    light = light || pixel.lightness() >= 192;
                    dark = dark || pixel.lightness() <= 64;
                }
            QVERIFY2(light && dark, qPrintable(QStringLiteral("size %1: light %2, dark %3")
                                                   .arg(size.width()).arg(light).arg(dark)));
        }
    }

    void opensAndClosesThroughTheStates()
    {
        // Two devices, with the second one chosen, so that an index lost on the way and read as 0
        // would open the wrong one and be noticed.
        fake.SetDevices({{"Pads"}, {"Keys"}});
        ChooseInput(1);
        QVERIFY(MidiInIsOpen());
        QCOMPARE(fake.OpenedDevice(), 1u);
        Compare(State(), OpenOnKeys);

        // Open: the same command closes at once, without the dialog (any modal would fail the test).
        MenuItem("mnuMIDIInterface")->trigger();
        // Asked of both sides: the program must regard the input as closed, and the service must
        // have been told to close the device.
        QVERIFY(!MidiInIsOpen());
        QVERIFY(!fake.DeviceIsOpen());
        Compare(State(), AfterClose);

        // Once closed, the command offers the dialog again, and opening leads to the same state as
        // the first time.
        ChooseInput(1);
        Compare(State(), OpenOnKeys);
    }

    void cancelChangesNothing()
    {
        fake.SetDevices({{"Keys"}});
        ChooseInput(0, Answer::Cancel);
        Compare(State(), AtStart);
        // No input is chosen: the cancelled dialog must not leave its highlighted entry behind as
        // the selection.
        QCOMPARE(selectedMidiIn, -1);

        // The same after an open and a close. Cancelling must keep the wording of the closed state
        // and not fall back to that of the start.
        OpenInput(0);
        MenuItem("mnuMIDIInterface")->trigger();
        ChooseInput(0, Answer::Cancel);
        Compare(State(), AfterClose);
        QVERIFY(!MidiInIsOpen());
    }

    void confirmingWithoutAUsableChoiceWarns()
    {
        fake.SetDevices({{"Keys"}});
        ChooseInput(0, Answer::Cancel);  // this show enables OK
        // The list empties between two showings of the dialog, so OK can be pressed although there
        // is no entry to choose.
        fake.SetDevices({});

        // The -1 confirms the dialog without picking an entry. The choice runs inside the call
        // that answers the message box, since the warning comes up before the command returns.
        const ShownMessage shown = AnswerMessageBox([this] { ChooseInput(-1); });
        QCOMPARE(shown.text, QStringLiteral("Interface did not respond. Deselecting."));
        QCOMPARE(shown.title, QStringLiteral("MIDI Error!"));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QCOMPARE(shown.buttons, 1);
        // The warning leaves no trace: caption, panels and timer are as if the dialog had not been
        // opened.
        Compare(State(), AtStart);
        QVERIFY(!MidiInIsOpen());
    }

    void refusedOpenReportsAndLeavesTheMenuCaption_data()
    {
        QTest::addColumn<bool>("afterAClose");
        QTest::addColumn<bool>("prepareRefused");
        // Opening can fail at two steps, when the device is opened or when a buffer is prepared
        // for it. The user must see the same message and state for both, so the rows differ just
        // in what the fake refuses.
        QTest::newRow("open refused at start") << false << false;
        QTest::newRow("buffer refused at start") << false << true;
        QTest::newRow("open refused after a close") << true << false;
    }
    void refusedOpenReportsAndLeavesTheMenuCaption()
    {
        QFETCH(bool, afterAClose);
        QFETCH(bool, prepareRefused);
        fake.SetDevices({{"Keys"}});
        if (afterAClose) {
            OpenInput(0);
            MenuItem("mnuMIDIInterface")->trigger();
        }
        // Read after the optional close, so it is "Select/Open MIDI IN" in the first two rows and
        // "MIDI Interface (select/open)" in the third. The refusal must keep whichever it was.
        const QString captionBefore = ShownText(MenuItem("mnuMIDIInterface")->text());
        // One refusal is enough for the single attempt below.
        prepareRefused ? fake.RefusePrepares(1) : fake.RefuseOpens(1);

        const ShownMessage shown = AnswerMessageBox([this] { ChooseInput(0); });
        QCOMPARE(shown.text, QStringLiteral("Unable to open MIDI In."));
        QCOMPARE(shown.title, QStringLiteral("MIDI Error?"));
        QCOMPARE(shown.icon, QMessageBox::NoIcon);
        QCOMPARE(shown.buttons, 1);
        // Unlike a cancel, a refused open does change the panels, even at the start: panel 0 loses
        // its prompt and panel 2 says closed.
        Compare(State(), {captionBefore, {}, {}, QStringLiteral("MIDI Closed"), false});
        QVERIFY(!MidiInIsOpen());
    }

    // The command line's --device: as if the input had been chosen in the dialog, by its full name,
    // also beyond the dialog's ten entries and when the dialog shows it cut.
    void opensAnInputNamedOnTheCommandLine()
    {
        std::vector<platform::FakeMidiInService::Device> devices;
        // Eleven entries take the indices 0 to 10, so the long name lands at 11, past the ten the
        // dialog has room for.
        for (int i = 0; i < 11; ++i)
            devices.push_back({"Pad " + std::to_string(i)});
        devices.push_back({"Keys of a name too long to be shown whole:out"});
        fake.SetDevices(devices);
        frmMain->OpenInputNamed("Keys of a name too long to be shown whole:out");
        QVERIFY(MidiInIsOpen());
        QCOMPARE(fake.OpenedDevice(), 11u);
        // The name is matched in full but shown cut to its first 31 characters, which here ends
        // inside the word "shown".
        Compare(State(), {QStringLiteral("MIDI Interface (close)"),
                          QStringLiteral("MIDI In: Keys of a name too long to be s"), {}, QStringLiteral("MIDI Open"), true});
    }

    // Below the text, the name asked for and the listed name nearest to it, both as they are.
    void anInputNamedOnTheCommandLineThatIsNotThereWarns_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<QString>("below");
        // Several names, so that the message has to pick the nearest and not simply the first: for
        // "Demo Key" that is the second, for "demo pads" the third.
        const QStringList demo{"Midi Through:Midi Through Port-0 14:0", "Demo Keys:out", "Demo Pads:out"};
        QTest::newRow("a letter short") << demo << QByteArray("Demo Key")
                                        << QStringLiteral("No input named 'Demo Key'. The nearest listed is 'Demo Keys:out'.");
        // The part before the colon is not enough to open an input, even when it is the sole one
        // listed and could mean no other.
        QTest::newRow("client alone") << QStringList{"Keys:out"} << QByteArray("Keys")
                                      << QStringLiteral("No input named 'Keys'. The nearest listed is 'Keys:out'.");
        QTest::newRow("another case") << demo << QByteArray("demo pads")
                                      << QStringLiteral("No input named 'demo pads'. The nearest listed is 'Demo Pads:out'.");
        // The line break becomes a question mark so the message stays on one line, while the tags
        // stay as typed.
        QTest::newRow("markup and a line break") << QStringList{"<b>Keys</b>:out"} << QByteArray("<b>Keys\n")
                                                 << QStringLiteral("No input named '<b>Keys?'. The nearest listed is '<b>Keys</b>:out'.");
        // With nothing listed there is no nearest name, and the sentence takes its other ending.
        QTest::newRow("none listed") << QStringList{} << QByteArray("Demo Keys:out")
                                     << QStringLiteral("No input named 'Demo Keys:out', and none is listed.");
    }
    void anInputNamedOnTheCommandLineThatIsNotThereWarns()
    {
        QFETCH(QStringList, devices);
        QFETCH(QByteArray, asked);
        QFETCH(QString, below);
        std::vector<platform::FakeMidiInService::Device> listed;
        for (const QString& name : devices)
            listed.push_back({name.toStdString()});
        fake.SetDevices(listed);
        const ShownMessage shown = AnswerMessageBox([&asked] { frmMain->OpenInputNamed(asked.toStdString()); });
        QCOMPARE(shown.text, QStringLiteral("Unable to open MIDI In."));
        QCOMPARE(shown.title, QStringLiteral("MIDI Error?"));
        QCOMPARE(shown.informativeText, below);
        // With plain text set, the box shows tags in a device's name as characters. Left to detect
        // the format, Qt could render them as markup.
        QCOMPARE(shown.informativeFormat, Qt::PlainText);
        QVERIFY(!MidiInIsOpen());
        QCOMPARE(frmMain->PanelText(2), QStringLiteral("MIDI Closed"));
    }

    void countsSurviveCloseAndReopen()
    {
        fake.SetDevices({{"Keys"}});
        OpenInput(0);
        // A message holds its status in the lowest byte, then the key, then the velocity.
        // 0x00403C90 is thus a note-on (0x90) for key 0x3C = 60 with velocity 0x40 = 64, and
        // 0x00403C80 is the note-off (0x80) for the same key.
        Play({0x00403C90, 0x00403C80});
        MenuItem("mnuMIDIInterface")->trigger();
        OpenInput(0);
        Play({0x00403C90});
        // One note-on before the close and one after it make 2 at velocity 64. The note-off is
        // counted under 0, although it carries 64 as its own velocity.
        QCOMPARE(velocityTally.velocityHits[64].load(), 2u);
        QCOMPARE(velocityTally.velocityHits[0].load(), 1u);
    }

    // Device names are outside text: whatever bytes a device reports, the dialog, status panel 0
    // and the report show the name as the service fitted it, literally and on one line.
    void deviceNamesAreShownAsPlainText_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("markup") << QByteArray("<b>Keys</b>") << QStringLiteral("<b>Keys</b>");
        QTest::newRow("image") << QByteArray("<img src=x>") << QStringLiteral("<img src=x>");
        QTest::newRow("entity") << QByteArray("&lt;Keys&gt; &amp;") << QStringLiteral("&lt;Keys&gt; &amp;");
        QTest::newRow("utf-8") << QByteArray("Clavier \xC3\xA9t\xC3\xA9") << QStringLiteral("Clavier \u00E9t\u00E9");
        // Five control characters give five question marks: tab, line feed, carriage return,
        // escape and delete. The printable rest of the escape sequence, "[31m", stays.
        QTest::newRow("control characters") << QByteArray("Keys\tA\nB\r\x1B[31m\x7F", 15) << QStringLiteral("Keys?A?B??[31m?");
        // Valid UTF-8 is replaced by the character, not by the byte: U+0085 takes two bytes,
        // U+2028 and U+2029 three each, and each gives one mark. The literal is split because a B
        // or D right after a hex escape would be read as another of its digits.
        QTest::newRow("C1 control and line separators")
            << QByteArray("A\xC2\x85" "B\xE2\x80\xA8" "C\xE2\x80\xA9" "D") << QStringLiteral("A?B?C?D");
        // Invalid input is replaced byte by byte: FF, FE and the lone C3 give three marks before
        // the bracket, ED A0 80 three after it. The expected text is split so that no two question
        // marks stand directly before the bracket, which would spell a trigraph.
        QTest::newRow("invalid utf-8") << QByteArray("Keys \xFF\xFE\xC3(\xED\xA0\x80") << QStringLiteral("Keys ??" "?(???");
        QTest::newRow("right-to-left override") << QByteArray("\xE2\x80\xAE" "syeK") << QStringLiteral("?syeK");
        // The limit is 31 bytes, so 31 one-byte letters remain.
        QTest::newRow("300 bytes") << QByteArray(300, 'K') << QString(31, QLatin1Char('K'));
        // Fifteen two-byte characters take 30 bytes. The sixteenth would need byte 32, and half a
        // character is not kept, so the name ends one byte short of the limit.
        QTest::newRow("300 bytes of 2-byte characters") << QByteArray("\xC3\xA9").repeated(150)
                                                          << QString(15, QChar(0xE9));
    }
    void deviceNamesAreShownAsPlainText()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        // The name under test is the second device, so that its place in the list has to be
        // carried through as well.
        fake.SetDevices({{"Pads"}, {name.toStdString()}});
        ExpectNameShownLiterally(1, shown);
    }

    // Panel 1 tells of a device that has gone, else of the messages lost and the periods missed
    // since the last Clear Data, as the service told them through the callback; each tick reads
    // the service's report, also when no note has come.
    void panel1ReportsLossesAndAGoneDevice()
    {
        const QString gone = QStringLiteral("Device gone: waiting for it to return");
        const auto Lost = [](int n) { return QStringLiteral("Input overrun: %1 messages lost").arg(n); };
        const auto Missed = [](int n) {
            return n == 1 ? QStringLiteral("Input late: 1 period missed") : QStringLiteral("Input late: %1 periods missed").arg(n);
        };
        // Plays one timer tick by hand, in a fixed order: let the messages already sent arrive,
        // set whether the device is gone, run the timer's handler, read the panel. Without the
        // wait at the start, a loss just sent might not be counted yet and the comparison would
        // depend on timing.
        const auto Tick = [this](bool sourceGone) {
            fake.WaitUntilDelivered();
            fake.SetHealth({sourceGone});
            frmMain->Timer1Timer();
            return frmMain->PanelText(1);
        };
        fake.SetDevices({{"Keys"}});
        OpenInput(0);
        QCOMPARE(Tick(false), QString());
        fake.SendLoss(platform::MIM_OVERRUN, 5);
        QCOMPARE(Tick(false), Lost(5));
        QCOMPARE(Tick(true), gone);
        // Losses told while the device is gone are hidden, not dropped: once it is back, the panel
        // shows 5 + 2 = 7.
        fake.SendLoss(platform::MIM_OVERRUN, 2);
        QCOMPARE(Tick(true), gone);
        QCOMPARE(Tick(false), Lost(7));
        fake.SendLoss(platform::MIM_PERIODS_MISSED, 3);
        // Both kinds share one line, with "Input overrun" leading and the missed periods after the
        // comma.
        QCOMPARE(Tick(false), QStringLiteral("Input overrun: 7 messages lost, 3 periods missed"));
        // A count the service could give only as a lower bound makes the whole one, until the
        // service tells the rest.
        fake.SendLoss(platform::MIM_OVERRUN_AT_LEAST, 4);
        // 7 + 4 = 11, now with "at least", as one uncertain part makes the sum uncertain.
        QCOMPARE(Tick(false), QStringLiteral("Input overrun: at least 11 messages lost, 3 periods missed"));
        fake.SendLoss(platform::MIM_OVERRUN, 1);
        // An exact count adds to the total, 11 + 1 = 12, but does not make the earlier lower bound
        // exact.
        QCOMPARE(Tick(false), QStringLiteral("Input overrun: at least 12 messages lost, 3 periods missed"));
        fake.SendLoss(platform::MIM_OVERRUN_REST, 2);
        // The rest is added to what is already counted, 12 + 2 = 14, and ends the "at least". The
        // next lower bound brings it back with 15.
        QCOMPARE(Tick(false), QStringLiteral("Input overrun: 14 messages lost, 3 periods missed"));
        fake.SendLoss(platform::MIM_OVERRUN_AT_LEAST, 1);
        QCOMPARE(Tick(false), QStringLiteral("Input overrun: at least 15 messages lost, 3 periods missed"));

        // Clear Data empties it and counts from there.
        MenuItem("mnuClearData")->trigger();
        // Read without a tick in between: the command itself must empty the panel and not leave
        // that to the timer.
        QCOMPARE(frmMain->PanelText(1), QString());
        QCOMPARE(Tick(false), QString());
        fake.SendLoss(platform::MIM_PERIODS_MISSED, 1);
        QCOMPARE(Tick(false), Missed(1));
        fake.SendLoss(platform::MIM_PERIODS_MISSED, 1);
        QCOMPARE(Tick(false), Missed(2));
        QCOMPARE(Tick(true), gone);
        // Clearing while the device is gone empties the panel just until the next tick. That the
        // device is gone is a present state and not a count, so it is shown again.
        MenuItem("mnuClearData")->trigger();
        QCOMPARE(frmMain->PanelText(1), QString());
        QCOMPARE(Tick(true), gone);

        // The running timer shows it too.
        // The lower bound told before Clear Data went with it.
        fake.SetHealth({false});
        fake.SendLoss(platform::MIM_OVERRUN, 3);
        // No tick by hand from here on. The wait of up to two seconds lets the program's own timer
        // do the work, which also shows that it is running.
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->PanelText(1), Lost(3), 2000);
        fake.SendLoss(platform::MIM_OVERRUN_AT_LEAST, 1);
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->PanelText(1), QStringLiteral("Input overrun: at least 4 messages lost"), 2000);
        // A rest of 0 adds nothing but still settles the count: 3 + 1 + 0 = 4, no longer "at
        // least".
        fake.SendLoss(platform::MIM_OVERRUN_REST, 0);
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->PanelText(1), Lost(4), 2000);

        // A close empties it; a re-open shows the losses since the last Clear Data, which the
        // counts on screen still hold.
        MenuItem("mnuMIDIInterface")->trigger();
        Compare(State(), AfterClose);
        QCOMPARE(frmMain->PanelText(1), QString());
        OpenInput(0);
        // Opening does not fill the panel by itself; the losses return with the first tick,
        // checked next.
        QCOMPARE(frmMain->PanelText(1), QString());
        QCOMPARE(Tick(false), Lost(4));

        // So does Exit.
        MenuItem("mnuExit")->trigger();
        QCOMPARE(frmMain->PanelText(1), QString());
    }

    void exitClosesAnOpenInputAndTheWindow()
    {
        fake.SetDevices({{"Keys"}});
        OpenInput(0);
        MenuItem("mnuExit")->trigger();
        QVERIFY(!MidiInIsOpen());
        QVERIFY(!fake.DeviceIsOpen());
        QVERIFY(!frmMain->isVisible());
        // Exit puts back the prompt of the start, whereas closing from the menu leaves panel 0
        // empty.
        QCOMPARE(frmMain->PanelText(0), NoInput);
    }

    void exitWhileClosedLeavesThePanels()
    {
        fake.SetDevices({{"Keys"}});
        OpenInput(0);
        MenuItem("mnuMIDIInterface")->trigger();
        // Drops the calls made by the open and the close, so that the list checked at the end
        // holds just what Exit does. It must stay empty: with the input closed, Exit has nothing
        // to ask of the service.
        fake.ForgetCalls();
        MenuItem("mnuExit")->trigger();
        QVERIFY(!frmMain->isVisible());
        Compare(State(), AfterClose);
        QVERIFY(fake.Calls().empty());
    }

    // Every way out closes the input first, so no callback runs into the program's end.
    void everyWayOutClosesTheInput_data()
    {
        // The value 0 is no signal and stands for closing the window by its frame.
        QTest::addColumn<int>("signal");
        QTest::newRow("frame's close button") << 0;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void everyWayOutClosesTheInput()
    {
        QFETCH(int, signal);
        fake.SetDevices({{"Keys"}});
        OpenInput(0);
        // The program must have its own handlers for both signals in place, since their default
        // action would end the test's process here. The casts discard the two results, which are
        // not needed.
        signal == 0 ? static_cast<void>(frmMain->close()) : static_cast<void>(std::raise(signal));
        // Waits, because a way out may finish in the event loop after the call has returned.
        QTRY_VERIFY(!frmMain->isVisible());
        QVERIFY(!MidiInIsOpen());
        QVERIFY(!fake.DeviceIsOpen());
    }

    void exceptionFromAHandlerIsShownAndTheProgramCarriesOn_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("message");
        QTest::newRow("std::exception") << true << QStringLiteral("device gone");
        // A thrown value that is no std::exception has no text to show, so the box comes up with
        // an empty message.
        QTest::newRow("anything else") << false << QString();
    }
    void exceptionFromAHandlerIsShownAndTheProgramCarriesOn()
    {
        QFETCH(bool, standard);
        QFETCH(QString, message);
        ShownMessage shown;
        WhenModal<QMessageBox>([&shown](QMessageBox* box) {
            // Filled in before the click, while the box is still up. The wait below watches the
            // number of buttons to learn that this has happened.
            shown = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size()), {}, {}};
            box->button(QMessageBox::Ok)->click();
        });
        // Thrown from a timer, the exception starts inside the event loop, as one from a real
        // handler would. Thrown straight from the test, it would bypass the program's own handling
        // and end the test.
        QTimer::singleShot(0, frmMain, [standard] {
            if (standard)
                throw std::runtime_error("device gone");
            throw 42;
        });
        // This wait runs the event loop in which the timer fires, the box appears and the handler
        // above answers it.
        QTRY_COMPARE(shown.buttons, 1);
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.icon, QMessageBox::Critical);

        // The program carries on: the next command works.
        fake.SetDevices({{"Keys"}});
        // A full open through the dialog needs the event loop, the menu and the service, so it
        // shows that the exception left all of them working.
        OpenInput(0);
        Compare(State(), OpenOnKeys);
    }
};

QUORVATH_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
