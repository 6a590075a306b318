// SPDX-License-Identifier: GPL-3.0-or-later
// The main window from the keyboard: menu mnemonics and shortcuts, the Help menu's boxes, and
// where the View windows open. Run on a screen wide enough to hold them beside the main window.
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>

#include "UiFixture.h"
#include "ui/Appearance.h"
#include "ui/EventLog.h"
#include "ui/Histogram.h"
#include "ui/Keys.h"

class KeyboardAccessTest : public UiFixture {
    Q_OBJECT
private:
    // Closes the next modal window, whatever it is.
    void DismissModal()
    {
        WhenModal<QDialog>([](QDialog* dialog) { dialog->reject(); });
    }

private slots:
    void init()
    {
        StartProgram();
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
    }
    void cleanup() { EndProgram(); }

    void keysReachTheirCommands_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<int>("menuKey");  // the item's mnemonic in the menu opened by keys; 0: none
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("modal");
        const auto alt = [](Qt::Key key) { return QKeyCombination(Qt::AltModifier, key); };
        const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
        QTest::newRow("Alt+M O") << alt(Qt::Key_M) << int(Qt::Key_O) << QByteArray("mnuMIDIInterface") << true;
        QTest::newRow("Alt+M C") << alt(Qt::Key_M) << int(Qt::Key_C) << QByteArray("mnuClearData") << false;
        QTest::newRow("Alt+M D") << alt(Qt::Key_M) << int(Qt::Key_D) << QByteArray("mnuHistogram") << false;
        QTest::newRow("Alt+M X") << alt(Qt::Key_M) << int(Qt::Key_X) << QByteArray("mnuExit") << false;
        QTest::newRow("Alt+V H") << alt(Qt::Key_V) << int(Qt::Key_H) << QByteArray("mnuVelocityHistogram") << false;
        QTest::newRow("Alt+V K") << alt(Qt::Key_V) << int(Qt::Key_K) << QByteArray("mnuKeyVelocities") << false;
        QTest::newRow("Alt+V E") << alt(Qt::Key_V) << int(Qt::Key_E) << QByteArray("mnuEventLog") << false;
        QTest::newRow("Alt+V C") << alt(Qt::Key_V) << int(Qt::Key_C) << QByteArray("mnuExportCsv") << false;
        QTest::newRow("Alt+H A") << alt(Qt::Key_H) << int(Qt::Key_A) << QByteArray("mnuAbout") << true;
        QTest::newRow("Alt+H Q") << alt(Qt::Key_H) << int(Qt::Key_Q) << QByteArray("mnuAboutQt") << true;
        QTest::newRow("Ctrl+O") << ctrl(Qt::Key_O) << 0 << QByteArray("mnuMIDIInterface") << true;
        QTest::newRow("Ctrl+Q") << ctrl(Qt::Key_Q) << 0 << QByteArray("mnuExit") << false;
        QTest::newRow("Ctrl+E") << ctrl(Qt::Key_E) << 0 << QByteArray("mnuExportCsv") << false;
        QTest::newRow("Ctrl+H") << ctrl(Qt::Key_H) << 0 << QByteArray("mnuVelocityHistogram") << false;
        QTest::newRow("Ctrl+K") << ctrl(Qt::Key_K) << 0 << QByteArray("mnuKeyVelocities") << false;
        QTest::newRow("Ctrl+L") << ctrl(Qt::Key_L) << 0 << QByteArray("mnuEventLog") << false;
    }
    void keysReachTheirCommands()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(int, menuKey);
        QFETCH(QByteArray, item);
        QFETCH(bool, modal);
        const SaveFileAnswer cancelSave{QString()};
        QSignalSpy triggered(MenuItem(item.constData()), &QAction::triggered);
        if (modal)
            DismissModal();

        QTest::keyClick(frmMain, keys.key(), keys.keyboardModifiers());
        if (menuKey != 0) {
            QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
            QTest::keyClick(QApplication::activePopupWidget(), static_cast<Qt::Key>(menuKey));
        }
        QTRY_COMPARE(triggered.count(), 1);
    }

    // A command that throws the counts away is chosen on purpose, never by a stray chord.
    void clearDataHasNoShortcut() { QVERIFY(MenuItem("mnuClearData")->shortcut().isEmpty()); }

    void aboutBoxNamesVersionLicenceAndPurpose()
    {
        ShownMessage shown = AnswerMessageBox([] { MenuItem("mnuAbout")->trigger(); });
        QCOMPARE(shown.title, QStringLiteral("About Oxtarel Quorvath"));
        const QStringList lines = shown.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("Oxtarel Quorvath " QUORVATH_PROJECT_VERSION));
        QVERIFY2(lines.value(1).contains(QStringLiteral("velocities")), qPrintable(lines.value(1)));
        QVERIFY2(lines.value(2).contains(QStringLiteral("GNU General Public License, version 3 or later")),
                 qPrintable(lines.value(2)));
        QCOMPARE(shown.buttons, 1);

        WhenModal<QMessageBox>([&shown](QMessageBox* box) {
            shown.title = box->windowTitle();
            box->close();
        });
        MenuItem("mnuAboutQt")->trigger();
        QCOMPARE(shown.title, QStringLiteral("About Qt"));
    }

    void placeBeside_data()
    {
        QTest::addColumn<QRect>("parent");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("room on the right") << QRect(100, 200, 600, 400) << QPoint(700, 200);
        QTest::newRow("room on the left only") << QRect(1300, 200, 600, 400) << QPoint(800, 200);
        QTest::newRow("no room: against the roomier side's edge") << QRect(450, 200, 1000, 400) << QPoint(1420, 200);
        QTest::newRow("low parent: kept on the screen") << QRect(100, 900, 600, 100) << QPoint(700, 780);
    }
    void placeBeside()
    {
        QFETCH(QRect, parent);
        QFETCH(QPoint, expected);
        QCOMPARE(PlaceBeside(parent, QSize(500, 300), QRect(0, 0, 1920, 1080)), expected);
    }

    void viewWindowsOpenBesideTheMainWindow_data()
    {
        QTest::addColumn<bool>("mainAtLeft");
        QTest::newRow("main window at the left") << true;
        QTest::newRow("main window at the right") << false;
    }
    void viewWindowsOpenBesideTheMainWindow()
    {
        QFETCH(bool, mainAtLeft);
        const QRect screen = frmMain->screen()->availableGeometry();
        QVERIFY2(screen.width() >= 2 * 920 + 700, "needs the test's wide screen");
        QRect frame = frmMain->frameGeometry();
        frame.moveTopLeft(mainAtLeft ? screen.topLeft() : QPoint(screen.right() + 1 - frame.width(), screen.top()));
        frmMain->move(frame.topLeft());
        const QRect main = frmMain->frameGeometry();

        MenuItem("mnuVelocityHistogram")->trigger();
        MenuItem("mnuKeyVelocities")->trigger();
        MenuItem("mnuEventLog")->trigger();
        for (QWidget* window : {static_cast<QWidget*>(frmMain->HistogramWindow()), static_cast<QWidget*>(frmMain->KeysWindow()),
                                static_cast<QWidget*>(frmMain->EventLogWindow())}) {
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QRect placed = window->frameGeometry();
            QVERIFY2(!placed.intersects(main), qPrintable(window->windowTitle()));
            QVERIFY2(screen.contains(placed), qPrintable(window->windowTitle()));
            QCOMPARE(placed.left() > main.left(), mainAtLeft);
        }
    }
};

QUORVATH_UI_TEST_MAIN(KeyboardAccessTest)
#include "keyboard_access_test.moc"
