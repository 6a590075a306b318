// SPDX-License-Identifier: GPL-3.0-or-later
// The windows from the keyboard: menu mnemonics and shortcuts in every window, Escape, the Help
// menu's boxes, and where the analysis window opens. Run on a screen wide enough to hold it
// beside the main window.
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>

#include "UiFixture.h"
#include "ui/Analysis.h"
#include "ui/Appearance.h"
#include "ui/EventLog.h"
#include "ui/Histogram.h"
#include "ui/Keys.h"

// The input's state when a key is pressed.
enum class InputState { NeverOpened, Open, ClosedAgain };
// Makes the enum known to Qt's type system, through which a data table's column stores and fetches
// it.
Q_DECLARE_METATYPE(InputState)

class KeyboardAccessTest : public UiFixture {
    Q_OBJECT
private:
    // Closes the next modal window, whatever it is.
    void DismissModal()
    {
        // Rejecting ends the dialog as its Cancel would, so the command under test goes no further
        // than opening it.
        WhenModal<QDialog>([](QDialog* dialog) { dialog->reject(); });
    }

private slots:
    // Qt matches shortcuts against the active window, so a key sent before the main window is
    // active could be lost. Hence the wait, and not just the request to activate.
    void init()
    {
        StartProgram();
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
    }
    void cleanup() { EndProgram(); }

    // A row describes one or two key presses. "Alt+M O" presses Alt+M on the main window and then
    // O in the menu that pops up; "Ctrl+O" has 0 as its menuKey and is complete after the first
    // press. The item is the object name of the action that must fire.
    void keysReachTheirCommands_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<int>("menuKey");  // the item's mnemonic in the menu opened by keys; 0: none
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<InputState>("input");
        const auto row = [](const char* name, QKeyCombination keys, int menuKey, const char* item, bool modal,
                            InputState input = InputState::NeverOpened) {
            QTest::newRow(name) << keys << menuKey << QByteArray(item) << modal << input;
        };
        const auto alt = [](Qt::Key key) { return QKeyCombination(Qt::AltModifier, key); };
        const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
        // Modal tells whether the command puts up a dialog that has to be dismissed. The input
        // command does so while the input is closed, but closes an open input at once, so of its
        // three Alt+M O rows the middle one is false.
        row("Alt+M O", alt(Qt::Key_M), Qt::Key_O, "mnuMIDIInterface", true);
        // The input command keeps its mnemonic through the captions it takes when open and closed.
        row("Alt+M O, input open", alt(Qt::Key_M), Qt::Key_O, "mnuMIDIInterface", false, InputState::Open);
        row("Alt+M O, input closed again", alt(Qt::Key_M), Qt::Key_O, "mnuMIDIInterface", true, InputState::ClosedAgain);
        row("Alt+M C", alt(Qt::Key_M), Qt::Key_C, "mnuClearData", false);
        row("Alt+M D", alt(Qt::Key_M), Qt::Key_D, "mnuHistogram", false);
        row("Alt+M X", alt(Qt::Key_M), Qt::Key_X, "mnuExit", false);
        row("Alt+V H", alt(Qt::Key_V), Qt::Key_H, "mnuVelocityHistogram", false);
        row("Alt+V K", alt(Qt::Key_V), Qt::Key_K, "mnuKeyVelocities", false);
        row("Alt+V E", alt(Qt::Key_V), Qt::Key_E, "mnuEventLog", false);
        row("Alt+V C", alt(Qt::Key_V), Qt::Key_C, "mnuExportCsv", false);
        row("Alt+H A", alt(Qt::Key_H), Qt::Key_A, "mnuAbout", true);
        row("Alt+H Q", alt(Qt::Key_H), Qt::Key_Q, "mnuAboutQt", true);
        row("Ctrl+O", ctrl(Qt::Key_O), 0, "mnuMIDIInterface", true);
        row("Ctrl+Q", ctrl(Qt::Key_Q), 0, "mnuExit", false);
        row("Ctrl+E", ctrl(Qt::Key_E), 0, "mnuExportCsv", false);
        row("Ctrl+H", ctrl(Qt::Key_H), 0, "mnuVelocityHistogram", false);
        row("Ctrl+K", ctrl(Qt::Key_K), 0, "mnuKeyVelocities", false);
        row("Ctrl+L", ctrl(Qt::Key_L), 0, "mnuEventLog", false);
    }
    void keysReachTheirCommands()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(int, menuKey);
        QFETCH(QByteArray, item);
        QFETCH(bool, modal);
        QFETCH(InputState, input);
        // The two states that need an input are reached by real commands, so the caption the
        // mnemonic sits in is the one the program itself set.
        if (input != InputState::NeverOpened) {
            fake.SetDevices({{"Keys"}});
            OpenInput(0);
            if (input == InputState::ClosedAgain)
                MenuItem("mnuMIDIInterface")->trigger();
            // Checked before the key is pressed: with the input in the wrong state, the row's
            // expectation of a dialog would be wrong too.
            QCOMPARE(MidiInIsOpen(), input == InputState::Open);
            // The dialog took the focus; keys go to the main window again once it is active.
            frmMain->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frmMain));
        }
        // A named local, so it lives through the key press and the wait below.
        const SaveFileAnswer cancelSave{QString()};
        // Created after the setup, because closing the input again triggers the same action as the
        // key under test. Counted from earlier, that row would reach 2 instead of 1.
        QSignalSpy triggered(MenuItem(item.constData()), &QAction::triggered);
        // The answer must be arranged before the key press: a modal dialog runs its own event
        // loop, and the test would not get control back to close it.
        if (modal)
            DismissModal();

        QTest::keyClick(frmMain, keys.key(), keys.keyboardModifiers());
        if (menuKey != 0) {
            // The menu may appear a moment after the key. It is the popup that handles the
            // mnemonic, so the second key goes there and not to the main window.
            QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
            QTest::keyClick(QApplication::activePopupWidget(), static_cast<Qt::Key>(menuKey));
        }
        // Exactly one trigger also proves the keys unambiguous. Two items of a menu with the same
        // mnemonic would just move the highlight, and two actions with the same shortcut would
        // cancel each other out, leaving the count at 0.
        QTRY_COMPARE(triggered.count(), 1);
    }

    // A command that throws the counts away is chosen on purpose, never by a stray chord.
    void clearDataHasNoShortcut() { QVERIFY(MenuItem("mnuClearData")->shortcut().isEmpty()); }

    void aboutBoxNamesVersionLicenceAndPurpose()
    {
        ShownMessage shown = AnswerMessageBox([] { MenuItem("mnuAbout")->trigger(); });
        QCOMPARE(shown.title, QStringLiteral("About Oxtarel Quorvath"));
        // Blank lines are skipped, so spacing between the paragraphs does not shift the indices
        // used below.
        const QStringList lines = shown.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // value() yields an empty string past the end, so a text with too few lines fails the
        // comparison instead of reading out of range.
        QCOMPARE(lines.value(0), QStringLiteral("Oxtarel Quorvath " QUORVATH_PROJECT_VERSION));
        QVERIFY2(lines.value(1).contains(QStringLiteral("velocities")), qPrintable(lines.value(1)));
        QVERIFY2(lines.value(2).contains(QStringLiteral("GNU General Public License, version 3 or later")),
                 qPrintable(lines.value(2)));
        QCOMPARE(shown.buttons, 1);

        WhenModal<QMessageBox>([&shown](QMessageBox* box) {
            shown.title = box->windowTitle();
            box->close();
        });
        // The title is compared right after this call without a wait, so the command has to return
        // only once the box has been shown and closed.
        MenuItem("mnuAboutQt")->trigger();
        QCOMPARE(shown.title, QStringLiteral("About Qt"));
    }

    void placeBeside_data()
    {
        QTest::addColumn<QRect>("parent");
        QTest::addColumn<QPoint>("expected");
        // The expected points are for a window of 500 by 300 on a screen of 1920 by 1080. Here the
        // parent ends at 100 + 600 = 700, and 700 + 500 = 1200 still fits.
        QTest::newRow("room on the right") << QRect(100, 200, 600, 400) << QPoint(700, 200);
        // The parent ends at 1900, leaving 20 on the right; on the left the window fits at 1300 -
        // 500 = 800.
        QTest::newRow("room on the left only") << QRect(1300, 200, 600, 400) << QPoint(800, 200);
        // There are 450 pixels on the left and 1920 - 1450 = 470 on the right, both under 500. The
        // right has more, so the window ends at the screen's edge, 1920 - 500 = 1420, and covers
        // 30 pixels of the parent.
        QTest::newRow("no room: against the roomier side's edge") << QRect(450, 200, 1000, 400) << QPoint(1420, 200);
        // Level with the parent it would end at 900 + 300 = 1200, so it moves up to 1080 - 300 =
        // 780.
        QTest::newRow("low parent: kept on the screen") << QRect(100, 900, 600, 100) << QPoint(700, 780);
    }
    void placeBeside()
    {
        QFETCH(QRect, parent);
        QFETCH(QPoint, expected);
        QCOMPARE(PlaceBeside(parent, QSize(500, 300), QRect(0, 0, 1920, 1080)), expected);
    }

    // With room on either side, the analysis window opens beside the main window, which stays.
    void analysisWindowOpensBesideTheMainWindow_data()
    {
        QTest::addColumn<bool>("mainAtLeft");
        QTest::newRow("main window at the left") << true;
        QTest::newRow("main window at the right") << false;
    }
    void analysisWindowOpensBesideTheMainWindow()
    {
        QFETCH(bool, mainAtLeft);
        const QRect screen = frmMain->screen()->availableGeometry();
        // Below 2540 pixels the test fails here with a plain reason, not later with a puzzling
        // position.
        QVERIFY2(screen.width() >= 2 * 920 + 700, "needs the test's wide screen");
        QRect frame = frmMain->frameGeometry();
        // QRect's right() is the last pixel inside, one less than left plus width, hence the + 1.
        // On a screen from 0 to 2559, a frame 700 wide goes to 2560 - 700 = 1860.
        frame.moveTopLeft(mainAtLeft ? screen.topLeft() : QPoint(screen.right() + 1 - frame.width(), screen.top()));
        frmMain->move(frame.topLeft());
        // A window manager may carry out the move later, so the position is awaited before it
        // serves as the reference.
        QTRY_COMPARE(frmMain->frameGeometry(), frame);
        const QRect main = frmMain->frameGeometry();

        // The three views share one window. Running all three commands shows that the later ones
        // do not push it over the main window either.
        MenuItem("mnuVelocityHistogram")->trigger();
        MenuItem("mnuKeyVelocities")->trigger();
        MenuItem("mnuEventLog")->trigger();
        QWidget* window = frmMain->AnalysisWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect placed = window->frameGeometry();
        QVERIFY(!placed.intersects(main));
        QVERIFY(screen.contains(placed));
        // Left of the main window exactly when that stands at the right; one comparison serves
        // both rows.
        QCOMPARE(placed.left() > main.left(), mainAtLeft);
        QCOMPARE(frmMain->frameGeometry(), main);
    }

    // The menus' keys work in the other windows too, wherever the focus is, the View menu's
    // bringing the analysis window to the front on the view's tab.
    void keysReachTheirCommandsFromEveryWindow_data()
    {
        QTest::addColumn<QByteArray>("focus");  // the control with the focus, named as below
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<int>("tab");  // the analysis window's tab it shows; -1: none
        // The tabs are numbered in the order histogram, key velocities, event log: 0, 1 and 2. The
        // commands that bring no view forward have -1, which skips the tab check.
        const struct {
            const char* key;
            Qt::Key code;
            const char* item;
            bool modal;
            int tab;
        } commands[] = {
            {"Ctrl+O", Qt::Key_O, "mnuMIDIInterface", true, -1}, {"Ctrl+Q", Qt::Key_Q, "mnuExit", false, -1},
            {"Ctrl+E", Qt::Key_E, "mnuExportCsv", false, -1},     {"Ctrl+H", Qt::Key_H, "mnuVelocityHistogram", false, 0},
            {"Ctrl+K", Qt::Key_K, "mnuKeyVelocities", false, 1},  {"Ctrl+L", Qt::Key_L, "mnuEventLog", false, 2},
        };
        // Three places for the focus times six commands give 18 rows.
        for (const char* focus : {"Event Log's key filter", "Key Velocities' table", "results window's text"})
            for (const auto& command : commands)
                QTest::newRow(qPrintable(QStringLiteral("%1 in the %2").arg(QLatin1String(command.key), QLatin1String(focus))))
                    << QByteArray(focus) << QKeyCombination(Qt::ControlModifier, command.code) << QByteArray(command.item)
                    << command.modal << command.tab;
    }
    void keysReachTheirCommandsFromEveryWindow()
    {
        QFETCH(QByteArray, focus);
        QFETCH(QKeyCombination, keys);
        QFETCH(QByteArray, item);
        QFETCH(bool, modal);
        QFETCH(int, tab);
        QWidget* control = nullptr;
        // The window holding the control is opened by its own menu command first. The last branch
        // takes the remaining name, the key filter.
        if (focus == "results window's text") {
            MenuItem("mnuHistogram")->trigger();
            control = &frmData->Memo1();
        } else if (focus == "Key Velocities' table") {
            MenuItem("mnuKeyVelocities")->trigger();
            control = &frmMain->KeysWindow()->KeyTable();
        } else {
            MenuItem("mnuEventLog")->trigger();
            control = frmMain->EventLogWindow()->findChild<QSpinBox*>(QStringLiteral("spnKeyFilter"));
        }
        // A widget gets the keyboard focus only while its window is active, so the order is
        // activate, set the focus, then wait until it has arrived.
        QVERIFY(QTest::qWaitForWindowActive(control->window()));
        control->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), control);
        const SaveFileAnswer cancelSave{QString()};
        // Made after the window was opened, since Ctrl+K from the table, for one, triggers the
        // item that opened it.
        QSignalSpy triggered(MenuItem(item.constData()), &QAction::triggered);
        if (modal)
            DismissModal();

        // Sent to the focused control, because Qt offers a key to that control before the
        // shortcuts see it, and a text or number field can keep it for editing.
        QTest::keyClick(control, keys.key(), keys.keyboardModifiers());
        QTRY_COMPARE(triggered.count(), 1);
        if (tab >= 0) {
            TfrmAnalysis* analysis = frmMain->AnalysisWindow();
            QTRY_COMPARE(QApplication::activeWindow(), analysis);
            QCOMPARE(analysis->PageControl1().currentIndex(), tab);
        }
    }

    // Escape closes the analysis window and the results window, from a control of theirs or their
    // tabs, and leaves the main window open.
    void escapeClosesTheSecondaryWindows_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("control");
        QTest::newRow("results window's text") << QByteArray("mnuHistogram") << QStringLiteral("Memo1");
        // This is the object name QTabWidget gives its own tab bar.
        QTest::newRow("analysis window's tabs") << QByteArray("mnuVelocityHistogram") << QStringLiteral("qt_tabwidget_tabbar");
        QTest::newRow("Velocity Histogram's count axis") << QByteArray("mnuVelocityHistogram") << QStringLiteral("rbLogarithmic");
        QTest::newRow("Key Velocities' table") << QByteArray("mnuKeyVelocities") << QStringLiteral("KeyTable");
        QTest::newRow("Event Log's key filter") << QByteArray("mnuEventLog") << QStringLiteral("spnKeyFilter");
    }
    void escapeClosesTheSecondaryWindows()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, control);
        MenuItem(item.constData())->trigger();
        // The cast gives both branches of the conditional a common type.
        QWidget* window = item == "mnuHistogram" ? static_cast<QWidget*>(frmData) : frmMain->AnalysisWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget* focused = window->findChild<QWidget*>(control);
        // A control on a tab that is not in front exists but is not visible, so this also shows
        // that the command chose the right tab.
        QVERIFY(focused && focused->isVisible());
        focused->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focused);

        QTest::keyClick(focused, Qt::Key_Escape);
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(frmMain->isVisible());
        // The same pointer is used again after the close, so Escape must hide the window and not
        // delete it, and the command must show it once more.
        MenuItem(item.constData())->trigger();
        QVERIFY(window->isVisible());
    }
};

QUORVATH_UI_TEST_MAIN(KeyboardAccessTest)
#include "keyboard_access_test.moc"
