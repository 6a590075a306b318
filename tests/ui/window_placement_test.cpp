// SPDX-License-Identifier: GPL-3.0-or-later
// Where the analysis window opens: beside the main window, which makes room for it once where
// the screen has too little beside it, so that the velocity grid stays in sight. Run on a laptop's
// screen of 1366 x 768.
#include <QScreen>

#include "UiFixture.h"
#include "ui/Analysis.h"
#include "ui/Appearance.h"

namespace {

// A main window's frame and an analysis window's designed and least frames, as a window manager
// with a thin border and a title bar gives them.
constexpr QSize MainFrame(668, 372);
constexpr QSize Designed(924, 544);
constexpr QSize Least(648, 310);

}  // namespace

class WindowPlacementTest : public UiFixture {
    Q_OBJECT
private slots:
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    // Worked by hand: the main window as the program centres it, and as a user moved it to
    // either edge, on the usual screens and some others.
    void analysisGoesBesideTheMainWindowMakingRoom_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("main");
        QTest::addColumn<QPoint>("mainAfter");
        QTest::addColumn<QRect>("analysis");
        const QRect small(0, 0, 1024, 768);
        const QRect laptop(0, 0, 1366, 768);
        const QRect desktop(0, 0, 1920, 1080);
        // Too little room for the least width: the main window at the left edge, the analysis
        // window at the right edge over as little of it as can be.
        QTest::newRow("1024 x 768, centred") << small << QPoint(178, 198) << QPoint(0, 198) << QRect(376, 198, 648, 544);
        QTest::newRow("1024 x 768, at the left edge") << small << QPoint(0, 100) << QPoint(0, 100) << QRect(376, 100, 648, 544);
        QTest::newRow("1024 x 768, at the right edge") << small << QPoint(356, 100) << QPoint(356, 100) << QRect(0, 100, 648, 544);
        // Room for the least width once the main window is at an edge: the rest of the screen.
        QTest::newRow("1366 x 768, centred") << laptop << QPoint(349, 198) << QPoint(0, 198) << QRect(668, 198, 698, 544);
        QTest::newRow("1366 x 768, centred before its frame was known")
            << laptop << QPoint(350, 198) << QPoint(0, 198) << QRect(668, 198, 698, 544);
        QTest::newRow("1366 x 768, at the left edge") << laptop << QPoint(0, 100) << QPoint(0, 100) << QRect(668, 100, 698, 544);
        QTest::newRow("1366 x 768, at the right edge") << laptop << QPoint(698, 100) << QPoint(698, 100) << QRect(0, 100, 698, 544);
        QTest::newRow("1366 x 768, moved a little left: to the left edge")
            << laptop << QPoint(200, 100) << QPoint(0, 100) << QRect(668, 100, 698, 544);
        QTest::newRow("1366 x 768, moved far right: to the right edge")
            << laptop << QPoint(600, 100) << QPoint(698, 100) << QRect(0, 100, 698, 544);
        // Room for the designed width once the main window is at an edge.
        QTest::newRow("1920 x 1080, centred") << desktop << QPoint(626, 354) << QPoint(0, 354) << QRect(668, 354, 924, 544);
        QTest::newRow("1920 x 1080, at the left edge") << desktop << QPoint(0, 100) << QPoint(0, 100) << QRect(668, 100, 924, 544);
        QTest::newRow("1920 x 1080, at the right edge")
            << desktop << QPoint(1252, 100) << QPoint(1252, 100) << QRect(328, 100, 924, 544);
        // Room beside the main window as it is: nothing moves.
        QTest::newRow("2560 x 1440, centred") << QRect(0, 0, 2560, 1440) << QPoint(946, 534) << QPoint(946, 534)
                                              << QRect(1614, 534, 924, 544);
        QTest::newRow("a second screen right of the first, centred")
            << QRect(1920, 0, 1366, 768) << QPoint(2269, 198) << QPoint(1920, 198) << QRect(2588, 198, 698, 544);
        QTest::newRow("a screen below a panel, main window low")
            << QRect(0, 32, 1366, 736) << QPoint(0, 500) << QPoint(0, 500) << QRect(668, 224, 698, 544);
        QTest::newRow("a screen lower than designed: as tall as the screen")
            << QRect(0, 0, 1366, 500) << QPoint(0, 60) << QPoint(0, 60) << QRect(668, 0, 698, 500);
    }
    void analysisGoesBesideTheMainWindowMakingRoom()
    {
        QFETCH(QRect, screen);
        QFETCH(QPoint, main);
        QFETCH(QPoint, mainAfter);
        QFETCH(QRect, analysis);
        const PlacesBeside places = PlaceBesideMakingRoom(QRect(main, MainFrame), Designed, Least, screen);
        QCOMPARE(places.parent, QRect(mainAfter, MainFrame));
        QCOMPARE(places.window, analysis);
    }

    // The real windows, every view open, as the program starts the main window and as a user moved
    // it: where the placement says, and with no cell of the grid under the analysis window.
    void gridStaysInSightWithEveryViewOpen_data()
    {
        QTest::addColumn<int>("movedTo");  // -1: to the left edge, 1: to the right edge, 0: not moved
        QTest::newRow("where the program starts it") << 0;
        QTest::newRow("moved to the left edge") << -1;
        QTest::newRow("moved to the right edge") << 1;
    }
    void gridStaysInSightWithEveryViewOpen()
    {
        QFETCH(int, movedTo);
        const QRect screen = frmMain->screen()->availableGeometry();
        QCOMPARE(screen.size(), QSize(1366, 768));
        if (movedTo != 0) {
            const QRect frame = frmMain->frameGeometry();
            const QPoint edge(movedTo < 0 ? screen.left() : screen.right() + 1 - frame.width(), frame.top());
            frmMain->move(edge);
            QTRY_COMPARE(frmMain->frameGeometry().topLeft(), edge);
        }
        const QRect main = frmMain->frameGeometry();
        const QSize frame = main.size() - frmMain->geometry().size();
        const QSize designed = TfrmAnalysis(nullptr).size();

        MenuItem("mnuVelocityHistogram")->trigger();
        MenuItem("mnuKeyVelocities")->trigger();
        MenuItem("mnuEventLog")->trigger();
        TfrmAnalysis* window = frmMain->AnalysisWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
        const PlacesBeside expected = PlaceBesideMakingRoom(main, designed + frame, least + frame, screen);
        QTRY_COMPARE(frmMain->frameGeometry(), expected.parent);
        QTRY_COMPARE(window->frameGeometry(), expected.window);
        QCOMPARE(expected.parent.topLeft() == main.topLeft(), movedTo != 0);

        const QRect placed = window->frameGeometry();
        QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y())
                                                         .arg(placed.width()).arg(placed.height())));
        for (int velocity = 0; velocity < 128; ++velocity) {
            const QLabel* cell = Cell(qPrintable(QStringLiteral("V%1").arg(velocity, 2, 16, QLatin1Char('0')).toUpper()));
            QVERIFY(cell);
            const QRect onScreen(cell->mapToGlobal(QPoint(0, 0)), cell->size());
            QVERIFY2(!placed.intersects(onScreen), qPrintable(cell->objectName()));
        }
    }
};

QUORVATH_UI_TEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
