// SPDX-License-Identifier: GPL-3.0-or-later
// The Event Log window as it follows the captured events (their columns, the timing rules' flags,
// pause, the filters, losses, Clear Data and the MIDI file) and what Key Velocities shows of the
// timing rules. Timed events go to the capture callback as the service delivers them, with
// the input closed, so that this thread is its one caller.
#include <QAccessible>
#include <QCheckBox>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <cmath>

#include "TallyMessages.h"
#include "UiFixture.h"
#include "capture/EventRing.h"
#include "events/MidiFile.h"
#include "ui/EventLog.h"
#include "ui/Keys.h"

class EventLogWindowTest : public UiFixture {
    Q_OBJECT
private:
    TfrmEventLog* EventLog()
    {
        MenuItem("mnuEventLog")->trigger();
        return frmMain->EventLogWindow();
    }
    TfrmKeys* Keys()
    {
        MenuItem("mnuKeyVelocities")->trigger();
        return frmMain->KeysWindow();
    }
    void Tick() { frmMain->Timer1Timer(); }

    // Hands a message to the capture callback, stamped this long after the log's start.
    static void Capture(std::uint32_t message, double ms)
    {
        const std::uint64_t start = frmMain->EventLogSource().Log().StartMicros();
        MidiInProc(nullptr, platform::MIM_DATA, 0, message, start + static_cast<std::uint64_t>(std::llround(ms * 1000)));
    }
    // Sounding Note Ons on the keys in turn, one every 0.1 ms from this time on.
    static void CaptureNotes(int count, double fromMs)
    {
        for (int i = 0; i < count; ++i)
            Capture(NoteOn(0, i % 128, 64), fromMs + i * 0.1);
    }

    static QAbstractItemModel& Rows(TfrmEventLog* window) { return *window->EventTable().model(); }
    static QString Cell(TfrmEventLog* window, int row, int column)
    {
        return Rows(window).index(row, column).data().toString();
    }
    static QString Row(TfrmEventLog* window, int row)
    {
        QStringList cells;
        for (int column = 0; column < EventLogModel::ColumnCount; ++column)
            cells << Cell(window, row, column);
        return cells.join(QLatin1Char('|'));
    }
    template <typename Control>
    static Control* Find(QWidget* window, const char* name)
    {
        return window->findChild<Control*>(QString::fromLatin1(name));
    }
    // The key table is sorted by note at first: row n is key n.
    static QString KeyCell(TfrmKeys* keys, int note, int column)
    {
        return keys->KeyTable().model()->index(note, column).data().toString();
    }

private slots:
    void init()
    {
        StartProgram();
        fake.SetDevices({{"Keys"}});
    }
    void cleanup() { EndProgram(); }

    void windowIsCreatedAtFirstUseWithNamedColumnsAndControls()
    {
        QVERIFY(frmMain->EventLogWindow() == nullptr);
        TfrmEventLog* window = EventLog();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Event Log"));
        QCOMPARE(EventLog(), window);
        QStringList headers;
        for (int column = 0; column < EventLogModel::ColumnCount; ++column)
            headers << Rows(window).headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"Time (s)", "Gap (ms)", "Channel", "Kind", "Note", "Velocity", "Flag"}));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&window->EventTable());
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Events"));
        QCOMPARE(QAccessible::queryAccessibleInterface(Find<QSpinBox>(window, "spnWindow"))->text(QAccessible::Name),
                 QStringLiteral("Double-trigger window"));
    }

    void notesPlayedOnTheInputAreLogged()
    {
        TfrmEventLog* window = EventLog();
        OpenInput(0);
        Play({NoteOn(2, 64, 90), NoteOff(2, 64, 10)});
        QTRY_COMPARE(Rows(window).rowCount(), 2);
        QCOMPARE(Row(window, 0).section(QLatin1Char('|'), 2), QStringLiteral("3|Note On|E4 (64)|90|"));
        QCOMPARE(Row(window, 1).section(QLatin1Char('|'), 2), QStringLiteral("3|Note Off|E4 (64)|10|"));
    }

    // Times since the start to 0.1 ms, gaps to the note before on the same key, the channel as
    // musicians count, and a Note On of velocity 0 as the Note Off it is.
    void eventsShowTheirTimeGapChannelKindNoteAndVelocity()
    {
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 100), 1.5);
        Capture(NoteOn(9, 61, 0), 2.3);
        Capture(NoteOff(15, 60, 64), 12345.6);
        Tick();
        QCOMPARE(Rows(window).rowCount(), 3);
        QCOMPARE(Row(window, 0), QStringLiteral("0.0015||1|Note On|C4 (60)|100|"));
        QCOMPARE(Row(window, 1), QStringLiteral("0.0023||10|Note Off|C#4 (61)|0|"));
        QCOMPARE(Row(window, 2), QStringLiteral("12.3456|12344.1|16|Note Off|C4 (60)|64|"));
    }

    void doubleTriggersAreFlaggedWithinTheWindow_data()
    {
        QTest::addColumn<int>("windowMs");
        QTest::addColumn<double>("gapMs");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("10 ms apart") << 30 << 10.0 << true;
        QTest::newRow("40 ms apart") << 30 << 40.0 << false;
        QTest::newRow("10 ms apart, window 5 ms") << 5 << 10.0 << false;
        QTest::newRow("40 ms apart, window 50 ms") << 50 << 40.0 << true;
    }
    void doubleTriggersAreFlaggedWithinTheWindow()
    {
        QFETCH(int, windowMs);
        QFETCH(double, gapMs);
        QFETCH(bool, flagged);
        TfrmKeys* keys = Keys();
        TfrmEventLog* window = EventLog();
        Find<QSpinBox>(window, "spnWindow")->setValue(windowMs);
        Capture(NoteOn(0, 60, 90), 100);
        Capture(NoteOn(1, 60, 80), 100 + gapMs);  // another channel, the same key
        Tick();
        QCOMPARE(Rows(window).rowCount(), 2);
        QCOMPARE(Cell(window, 0, EventLogModel::Flag), QString());
        QCOMPARE(Cell(window, 1, EventLogModel::Flag), flagged ? QStringLiteral("double trigger") : QString());
        QCOMPARE(Cell(window, 1, EventLogModel::Gap), QString::number(gapMs, 'f', 1));
        QCOMPARE(KeyCell(keys, 60, KeyTableModel::DoubleTriggers), flagged ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A soft note just after a loud one elsewhere names the loud one; with a double trigger too,
    // both are flagged. Key Velocities lists the pair with its count.
    void crosstalkNamesItsSource()
    {
        TfrmKeys* keys = Keys();
        TfrmEventLog* window = EventLog();
        QCOMPARE(keys->CrosstalkList().count(), 0);
        Capture(NoteOn(0, 60, 100), 10);
        Capture(NoteOn(0, 62, 20), 15);
        Capture(NoteOn(0, 62, 25), 25);
        Capture(NoteOn(0, 64, 26), 30);  // over a quarter of 100
        Tick();
        QCOMPARE(Cell(window, 1, EventLogModel::Flag), QStringLiteral("possible crosstalk from C4 (60)"));
        QCOMPARE(Cell(window, 2, EventLogModel::Flag), QStringLiteral("double trigger, possible crosstalk from C4 (60)"));
        QCOMPARE(Cell(window, 3, EventLogModel::Flag), QString());
        QCOMPARE(keys->CrosstalkList().count(), 1);
        QCOMPARE(keys->CrosstalkList().item(0)->text(), QStringLiteral("C4 (60) \u2192 D4 (62): 2"));
        QCOMPARE(KeyCell(keys, 62, KeyTableModel::DoubleTriggers), QStringLiteral("1"));
    }

    // Pause holds the rows shown while the log fills; unpausing catches up.
    void pauseFreezesTheRowsNotTheCapture()
    {
        TfrmEventLog* window = EventLog();
        CaptureNotes(3, 0);
        Tick();
        QCOMPARE(Rows(window).rowCount(), 3);
        Find<QCheckBox>(window, "chkPause")->click();
        CaptureNotes(2, 10);
        Tick();
        QCOMPARE(Rows(window).rowCount(), 3);
        QCOMPARE(frmMain->EventLogSource().Log().Size(), std::size_t{5});
        // Filtering while paused filters the rows held, and takes in nothing new.
        Find<QCheckBox>(window, "chkShowOthers")->click();
        QCOMPARE(Rows(window).rowCount(), 3);
        Find<QCheckBox>(window, "chkPause")->click();
        QCOMPARE(Rows(window).rowCount(), 5);
        QCOMPARE(Cell(window, 4, EventLogModel::Time), QStringLiteral("0.0101"));
    }

    // The newest row stays in sight until the user scrolls up; back at the bottom, it follows again.
    void viewFollowsTheNewestUntilScrolledUp()
    {
        TfrmEventLog* window = EventLog();
        QScrollBar* bar = window->EventTable().verticalScrollBar();
        CaptureNotes(300, 0);
        Tick();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        bar->setValue(0);
        CaptureNotes(100, 100);
        Tick();
        QCOMPARE(bar->value(), 0);
        bar->setValue(bar->maximum());
        const int before = bar->maximum();
        CaptureNotes(100, 200);
        Tick();
        QVERIFY(bar->maximum() > before);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // The filter takes a number, a click on a key of the keyboard or on a row of the key table,
    // also before the Event Log was first opened.
    void keyFilterShowsOneKey()
    {
        TfrmKeys* keys = Keys();
        QVERIFY(QTest::qWaitForWindowExposed(keys));
        Capture(NoteOn(0, 60, 50), 1);
        Capture(NoteOn(0, 61, 50), 2);
        Capture(NoteOff(0, 60, 0), 3);
        Capture(ShortMessage(0xA0, 61, 40), 4);  // Poly Pressure on 61
        Capture(ShortMessage(0xB0, 61, 40), 5);  // a controller: no key
        Tick();
        Keyboard& keyboard = keys->Keyboard1();
        QTest::mouseClick(&keyboard, Qt::LeftButton, {}, keyboard.KeyRect(61).center());
        TfrmEventLog* window = EventLog();
        auto* key = Find<QSpinBox>(window, "spnKeyFilter");
        QCOMPARE(key->value(), 61);
        QCOMPARE(Rows(window).rowCount(), 1);
        Find<QCheckBox>(window, "chkShowOthers")->click();
        QCOMPARE(Rows(window).rowCount(), 2);
        QCOMPARE(Cell(window, 1, EventLogModel::Kind), QStringLiteral("Poly Pressure"));

        QTableView& table = keys->KeyTable();
        table.scrollTo(table.model()->index(60, 0));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(60, 0)).center());
        QCOMPARE(key->value(), 60);
        QCOMPARE(Rows(window).rowCount(), 2);
        QCOMPARE(Cell(window, 1, EventLogModel::Kind), QStringLiteral("Note Off"));
        key->setValue(-1);
        QCOMPARE(key->text(), QStringLiteral("All keys"));
        QCOMPARE(Rows(window).rowCount(), 5);
    }

    // Other channel messages show their data in the Velocity column.
    void otherMessagesShowOnlyWhenAskedFor()
    {
        TfrmEventLog* window = EventLog();
        const std::vector<std::pair<std::uint32_t, const char*>> messages = {
            {NoteOn(0, 60, 100), "1|Note On|C4 (60)|100"},
            {ShortMessage(0xA1, 60, 45), "2|Poly Pressure|C4 (60)|45"},
            {ShortMessage(0xB2, 7, 100), "3|Control Change||7: 100"},
            {ShortMessage(0xC3, 5, 0), "4|Program Change||5"},
            {ShortMessage(0xD4, 33, 0), "5|Channel Pressure||33"},
            {ShortMessage(0xE5, 1, 64), "6|Pitch Bend||8193"},
        };
        for (std::size_t i = 0; i < messages.size(); ++i)
            Capture(messages[i].first, static_cast<double>(i));
        Tick();
        QCOMPARE(Rows(window).rowCount(), 1);
        Find<QCheckBox>(window, "chkShowOthers")->click();
        QCOMPARE(Rows(window).rowCount(), 6);
        for (int row = 0; row < 6; ++row)
            QCOMPARE(Row(window, row).section(QLatin1Char('|'), 2, 5), QString::fromLatin1(messages[static_cast<std::size_t>(row)].second));
    }

    // Where the service told of input lost, a row says how much, among the events where it
    // happened; a count it could give only as a lower bound says so, and the rest of it, once
    // told, stands where it was told (nothing, when the lower bound was all).
    void lossesStandWhereTheServiceToldThem()
    {
        TfrmEventLog* window = EventLog();
        const std::uint64_t start = frmMain->EventLogSource().Log().StartMicros();
        const auto Lose = [start](std::uint32_t kind, std::uint64_t count, std::uint64_t ms) {
            MidiInProc(nullptr, kind, 0, count, start + ms * 1000);
        };
        Capture(NoteOn(0, 60, 100), 1);
        Lose(platform::MIM_OVERRUN, 5, 2);
        Lose(platform::MIM_OVERRUN, 1, 3);
        Lose(platform::MIM_OVERRUN_AT_LEAST, 7, 4);
        Capture(NoteOn(0, 61, 100), 5);
        Lose(platform::MIM_OVERRUN_REST, 0, 6);
        Lose(platform::MIM_OVERRUN_AT_LEAST, 1, 7);
        Lose(platform::MIM_OVERRUN_REST, 2, 8);
        Lose(platform::MIM_PERIODS_MISSED, 3, 9);
        Tick();
        QStringList flags;
        for (int row = 0; row < Rows(window).rowCount(); ++row)
            flags << Cell(window, row, EventLogModel::Time) + QLatin1Char(' ') + Cell(window, row, EventLogModel::Flag);
        QCOMPARE(flags, (QStringList{QStringLiteral("0.0010 "), QStringLiteral("0.0020 5 messages lost here"),
                                     QStringLiteral("0.0030 1 message lost here"),
                                     QStringLiteral("0.0040 at least 7 messages lost here"), QStringLiteral("0.0050 "),
                                     QStringLiteral("0.0070 at least 1 message lost here"),
                                     QStringLiteral("0.0080 2 messages lost here"), QStringLiteral("0.0090 3 periods missed here")}));
    }

    // A full log loses its oldest rows and says how many; events a full ring could not keep are
    // told too. Each tick changes the rows in batches, never row by row.
    void lossesAreShownAndRowsChangeInBatches()
    {
        TfrmEventLog* window = EventLog();
        auto* evicted = Find<QLabel>(window, "lblEvicted");
        auto* dropped = Find<QLabel>(window, "lblDropped");
        QVERIFY(!evicted->isVisible());
        QVERIFY(!dropped->isVisible());
        QSignalSpy inserted(&Rows(window), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&Rows(window), &QAbstractItemModel::rowsRemoved);
        CaptureNotes(60000, 0);
        Tick();
        CaptureNotes(40500, 6000);
        Tick();
        QCOMPARE(inserted.count(), 2);
        QVERIFY(removed.count() <= 1);
        QCOMPARE(Rows(window).rowCount(), 100000);
        QCOMPARE(Cell(window, 0, EventLogModel::Time), QStringLiteral("0.0500"));
        QVERIFY(evicted->isVisible());
        QCOMPARE(evicted->text(), QStringLiteral("500 earlier events have left the log"));

        CaptureNotes(static_cast<int>(CapturedEventCapacity) + 10, 20000);
        Tick();
        QVERIFY(dropped->isVisible());
        QCOMPARE(dropped->text(), QStringLiteral("10 captured events were lost before the log took them in"));

        MenuItem("mnuClearData")->trigger();
        QCOMPARE(Rows(window).rowCount(), 0);
        QVERIFY(!evicted->isVisible());
        QVERIFY(!dropped->isVisible());
    }

    void clearDataEmptiesTheLogEvenWhilePaused()
    {
        TfrmEventLog* window = EventLog();
        Find<QCheckBox>(window, "chkPause")->click();
        MenuItem("mnuClearData")->trigger();
        Find<QCheckBox>(window, "chkPause")->click();
        CaptureNotes(4, 0);
        Tick();
        QCOMPARE(Rows(window).rowCount(), 4);
        Find<QCheckBox>(window, "chkPause")->click();
        MenuItem("mnuClearData")->trigger();
        QCOMPARE(Rows(window).rowCount(), 0);
        QCOMPARE(frmMain->EventLogSource().Log().Size(), std::size_t{0});
        Find<QCheckBox>(window, "chkPause")->click();
        QCOMPARE(Rows(window).rowCount(), 0);
    }

    void saveMidiFileWritesTheLog()
    {
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 100), 1);
        Capture(NoteOff(0, 60, 0), 500);
        Tick();
        const QString path = QDir::temp().filePath(QStringLiteral("quorvath-events-%1.mid").arg(QCoreApplication::applicationPid()));
        SaveFileAnswer answer(path);
        Find<QPushButton>(window, "btnSaveMidiFile")->click();
        QCOMPARE(answer.suggested, QStringList{QStringLiteral("events.mid")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.remove();
        QCOMPARE(written, QByteArray::fromStdString(BuildMidiFile(frmMain->EventLogSource().Log())));
        // Format 0, one track, 960 ticks a quarter.
        QVERIFY(written.startsWith(QByteArray::fromHex("4d546864000000060000000103c0")));
        QVERIFY(written.contains(QByteArray::fromHex("903c64")));
    }

    // Three strikes all at 127: marked in the table and on the keyboard; one softer clears it.
    void keysAlwaysAtMaximumAreMarked()
    {
        TfrmKeys* keys = Keys();
        for (int i = 0; i < 3; ++i) {
            Capture(NoteOn(0, 64, 127), i * 100.0);
            Capture(NoteOn(0, 65, i == 1 ? 126 : 127), i * 100.0 + 50);
        }
        Tick();
        QCOMPARE(KeyCell(keys, 64, KeyTableModel::Flag), QStringLiteral("always at maximum"));
        QCOMPARE(KeyCell(keys, 65, KeyTableModel::Flag), QString());
        QAccessibleInterface* keyboard = QAccessible::queryAccessibleInterface(&keys->Keyboard1());
        QCOMPARE(keyboard->child(64)->text(QAccessible::Description),
                 QStringLiteral("3 hits, velocity 127 to 127, mean 127.00, always at maximum"));
        QCOMPARE(keyboard->child(65)->text(QAccessible::Description), QStringLiteral("3 hits, velocity 126 to 127, mean 126.67"));
        keys->KeyTable().sortByColumn(KeyTableModel::Flag, Qt::DescendingOrder);
        QCOMPARE(keys->KeyTable().model()->index(0, KeyTableModel::Note).data().toString(), QStringLiteral("64"));
    }
};

QUORVATH_UI_TEST_MAIN(EventLogWindowTest)
#include "event_log_window_test.moc"
