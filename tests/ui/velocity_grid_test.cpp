// SPDX-License-Identifier: GPL-3.0-or-later
// The velocity grid and gauge: how notes played into an open input reach them at the next tick.
#include <QRadioButton>
#include <QSignalSpy>
#include <atomic>
#include <numeric>
#include <random>
#include <set>
#include <thread>

#include "Eventually.h"
#include "TallyMessages.h"
#include "UiFixture.h"
#include "ui/VelocityCell.h"

namespace {

// Pads to two hexadecimal digits and raises the case: 106 gives "V6A", 7 gives "V07".
QString Name(int velocity) { return QStringLiteral("V%1").arg(velocity, 2, 16, QLatin1Char('0')).toUpper(); }

// Null when no cell has that name. The helpers below use the result unchecked; the first test
// verifies that all 128 exist.
VelocityCell* CellFor(int velocity) { return frmMain->findChild<VelocityCell*>(Name(velocity)); }

bool IsBlack(int velocity)
{
    return CellFor(velocity)->BackgroundColour() == Qt::black && CellFor(velocity)->TextColour() == Qt::white;
}

bool IsWhite(int velocity)
{
    return CellFor(velocity)->BackgroundColour() == Qt::white && CellFor(velocity)->TextColour() == Qt::black;
}

// Also fails the test for a cell in neither state, such as a black one with black text. qFail only
// records the failure, so the scan goes on and that cell is left out of the set.
std::set<int> BlackCells()
{
    std::set<int> black;
    for (int v = 0; v < 128; ++v) {
        if (IsBlack(v))
            black.insert(v);
        else if (!IsWhite(v))
            QTest::qFail(qPrintable(QStringLiteral("cell %1 is neither black nor white").arg(v)), __FILE__, __LINE__);
    }
    return black;
}

// Counts the paint events of the cells.
class PaintCounter : public QObject {
public:
    // Keyed by object name. A cell that was never painted has no entry, so comparing the whole map
    // also proves that no other cell was painted.
    std::map<QString, int> paints;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[object->objectName()];
        // Passes the event on, so the cells still paint while being counted.
        return false;
    }
};

}  // namespace

class VelocityGridTest : public UiFixture {
    Q_OBJECT
private:
    // Plays into the open input and waits for the tick that shows it.
    void PlayAndTick(const std::vector<std::uint32_t>& messages)
    {
        Play(messages);
        // The macro runs the event loop, which lets the timer fire. The tick runs on this thread,
        // so once the flag reads false here its scan of the cells is over too. At 100 ms a tick,
        // the limit leaves room for about twenty.
        QTRY_VERIFY_WITH_TIMEOUT(!velocityTally.dataChanged.load(), 2000);
    }

    void Click(const char* radioButton)
    {
        QTest::mouseClick(frmMain->findChild<QRadioButton*>(QString::fromLatin1(radioButton)), Qt::LeftButton);
    }

private slots:
    void init()
    {
        StartProgram();
        fake.SetDevices({{"Keys"}});
        OpenInput(0);
    }
    void cleanup() { EndProgram(); }

    void cellsAreNamedTaggedCaptionedAndPlacedByVelocity()
    {
        int tagged = 0;
        for (QObject* child : frmMain->findChildren<QObject*>())
            tagged += TagOf(child) != 0;
        // Together with the check of each cell's tag below, this shows that nothing but the cells
        // carries a tag.
        QCOMPARE(tagged, 128);

        for (int v = 0; v < 128; ++v) {
            VelocityCell* cell = CellFor(v);
            QVERIFY2(cell, qPrintable(Name(v)));
            // A tag of 0 counts as no tag, so the cell of velocity 0 carries 128 instead.
            QCOMPARE(TagOf(cell), v == 0 ? 128 : v);
            QCOMPARE(cell->text(), v == 0 ? QStringLiteral("Off") : Name(v).mid(1));
            const int row = v / 16, column = v % 16;
            // The last column sits one pixel further left in every row but the first: 8 + 41 * 15
            // is 623, the place of V0F, while V1F is at 622. Velocity 106 is row 6, column 10, so
            // at 418, 194.
            const int left = row > 0 && column == 15 ? 622 : 8 + 41 * column;
            QCOMPARE(cell->geometry(), QRect(left, 8 + 31 * row, 35, 25));
            QVERIFY(IsWhite(v));
            QCOMPARE(cell->font().pixelSize(), 13);
        }
        // Spelled out, because the loop uses Name both to find a cell and to tell what it should
        // show.
        QCOMPARE(CellFor(106)->objectName(), QStringLiteral("V6A"));
        QCOMPARE(CellFor(106)->text(), QStringLiteral("6A"));
    }

    void gaugeAndControlsAsDesigned()
    {
        QCOMPARE(Gauge1()->minimum(), 0);
        QCOMPARE(Gauge1()->maximum(), 127);
        QCOMPARE(Gauge1()->value(), 0);
        QVERIFY(!Gauge1()->isTextVisible());
        QCOMPARE(Gauge1()->geometry(), QRect(290, 267, 363, 24));
        QCOMPARE(Timer1()->interval(), 100);
        QVERIFY(frmMain->findChild<QRadioButton*>(QStringLiteral("rbDisplayInHex"))->isChecked());
        QCOMPARE(frmMain->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Last Note ON Velocity:"));
    }

    void aNoteBlackensItsCellAndNoOther()
    {
        PlayAndTick({NoteOn(106)});
        QCOMPARE(BlackCells(), std::set<int>{106});
        QCOMPARE(Gauge1()->value(), 106);
    }

    void noteOffsOfBothKindsBlackenTheOffCell_data()
    {
        QTest::addColumn<quint32>("message");
        QTest::newRow("Note Off") << quint32(NoteOff(64));
        // In MIDI, a Note On with velocity 0 stands for a Note Off.
        QTest::newRow("Note On, velocity 0") << quint32(NoteOn(0));
    }
    void noteOffsOfBothKindsBlackenTheOffCell()
    {
        QFETCH(quint32, message);
        PlayAndTick({message});
        QCOMPARE(BlackCells(), std::set<int>{0});
        // The gauge shows note-on velocities only, so neither kind of note off moves it from 0.
        QCOMPARE(Gauge1()->value(), 0);
    }

    void cellsTurnWhiteOnlyThroughClearData()
    {
        PlayAndTick({NoteOn(20), NoteOn(21)});
        // Five more ticks without velocity 21: its cell must stay black all the same.
        for (int i = 0; i < 5; ++i)
            PlayAndTick({NoteOn(20), NoteOn(100)});
        QCOMPARE(BlackCells(), (std::set<int>{20, 21, 100}));

        MenuItem("mnuClearData")->trigger();
        // No event loop runs after the trigger, so the command itself whitens the cells without
        // waiting for a tick.
        QCOMPARE(BlackCells(), std::set<int>{});
        QCOMPARE(Gauge1()->value(), 0);
        QCOMPARE(velocityTally.velocityHits[20].load(), 0u);

        PlayAndTick({NoteOn(7)});
        // Velocities 20, 21 and 100 stay white: the tick finds their counters at zero after the
        // clear.
        QCOMPARE(BlackCells(), std::set<int>{7});
        QCOMPARE(Gauge1()->value(), 7);
    }

    // The gauge shows the last Note On since the last Clear Data: no note-off after the clear
    // brings back one from before it, and one after the clear is kept through them.
    void afterClearNoNoteOffBringsBackAVelocityFromBeforeIt_data()
    {
        QTest::addColumn<quint32>("message");
        QTest::newRow("Note Off") << quint32(NoteOff(64));
        QTest::newRow("Note On, velocity 0") << quint32(NoteOn(0));
    }
    void afterClearNoNoteOffBringsBackAVelocityFromBeforeIt()
    {
        QFETCH(quint32, message);
        PlayAndTick({NoteOn(90)});
        MenuItem("mnuClearData")->trigger();
        QCOMPARE(Gauge1()->value(), 0);
        PlayAndTick({message});
        QCOMPARE(Gauge1()->value(), 0);
        QCOMPARE(BlackCells(), std::set<int>{0});
        PlayAndTick({NoteOn(30), message});
        QCOMPARE(Gauge1()->value(), 30);
        PlayAndTick({message});
        QCOMPARE(Gauge1()->value(), 30);
    }

    void aNoteAtAFullCounterStillMovesTheGauge()
    {
        // Sets the counter to its cap directly instead of playing that many notes.
        velocityTally.velocityHits[50] = MaxHitsPerCounter;
        // The note on the full counter comes last: if it were ignored altogether, the gauge would
        // stop at 80.
        PlayAndTick({NoteOn(80), NoteOn(50)});
        QCOMPARE(velocityTally.velocityHits[50].load(), MaxHitsPerCounter);
        QCOMPARE(Gauge1()->value(), 50);
    }

    // Notes counted after the last tick and before a close are shown by one last tick at the
    // close, as the report counts them. No tick can run in between: Play blocks the event loop.
    void notesCountedJustBeforeACloseAreShown_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("close command") << QByteArray("mnuMIDIInterface");
        QTest::newRow("Exit") << QByteArray("mnuExit");
    }
    void notesCountedJustBeforeACloseAreShown()
    {
        QFETCH(QByteArray, command);
        PlayAndTick({NoteOn(20)});
        Play({NoteOn(66), NoteOff(64)});
        // Confirms that the two notes are still waiting to be shown; otherwise the checks below
        // would prove nothing about the close.
        QVERIFY(velocityTally.dataChanged.load());

        MenuItem(command.constData())->trigger();
        QVERIFY(!MidiInIsOpen());
        // 20 comes from the earlier tick, 66 and the note off's 0 from the last one at the close.
        QCOMPARE(BlackCells(), (std::set<int>{0, 20, 66}));
        QCOMPARE(Gauge1()->value(), 66);
        QVERIFY(!velocityTally.dataChanged.load());
    }

    void switchesBetweenHexAndDecimalCaptions()
    {
        Click("rbDisplayInHex");  // already hexadecimal: nothing changes
        QCOMPARE(CellFor(15)->text(), QStringLiteral("0F"));

        Click("rbDisplayInDecimal");
        QCOMPARE(CellFor(15)->text(), QStringLiteral("15"));
        QCOMPARE(CellFor(127)->text(), QStringLiteral("127"));
        QCOMPARE(CellFor(1)->text(), QStringLiteral("1"));
        QCOMPARE(CellFor(0)->text(), QStringLiteral("Off"));

        // The marker would be overwritten if the captions were written again.
        CellFor(1)->setText(QStringLiteral("x"));  // only V0F tells the base: a second click changes nothing
        frmMain->rbDisplayInDecimalClick();
        QCOMPARE(CellFor(1)->text(), QStringLiteral("x"));

        Click("rbDisplayInHex");
        // Changing the base does rewrite every caption, so the marker is gone. Hexadecimal is
        // padded to two digits, decimal is not.
        QCOMPARE(CellFor(1)->text(), QStringLiteral("01"));
        QCOMPARE(CellFor(127)->text(), QStringLiteral("7F"));
        QCOMPARE(CellFor(0)->text(), QStringLiteral("Off"));
    }

    void clearDataKeepsTheBase()
    {
        Click("rbDisplayInDecimal");
        MenuItem("mnuClearData")->trigger();
        QCOMPARE(CellFor(15)->text(), QStringLiteral("15"));
    }

    // The tick clears the flag before it reads the counters, so a note counted while it scans
    // the cells is shown at the next tick. Notes arrive on their own thread while the display
    // ticks without pause, in bursts or a few ticks apart; once they stop, one more tick must
    // show every counted velocity.
    void aNoteCountedDuringATickIsShownAtTheNext()
    {
        Timer1()->stop();
        std::mt19937 random(7);
        for (int round = 0; round < 20; ++round) {
            frmMain->mnuClearDataClick();
            std::vector<int> velocities(127);
            std::iota(velocities.begin(), velocities.end(), 1);
            std::shuffle(velocities.begin(), velocities.end(), random);
            velocities.resize(std::uniform_int_distribution<std::size_t>(1, 127)(random));

            std::atomic<bool> done{false};
            std::atomic<int> ticks{0};
            std::atomic<bool> ticking{true};
            std::thread input([&, ticksApart = std::uniform_int_distribution<int>(0, 2)(random)] {
                for (int velocity : velocities) {
                    RecordShortMessage(NoteOn(velocity));
                    const int next = ticks.load() + ticksApart;
                    ticking = ticking && Eventually([&] { return ticks.load() >= next; });
                }
                done = true;
            });
            while (!done) {
                frmMain->Timer1Timer();
                ++ticks;
            }
            input.join();
            frmMain->Timer1Timer();

            QVERIFY2(ticking, "the display stopped ticking");
            QCOMPARE(BlackCells(), std::set<int>(velocities.begin(), velocities.end()));
            QCOMPARE(Gauge1()->value(), velocities.back());
        }
    }

    // Many notes between ticks cost one repaint of each cell that changes and none of the others.
    void aTickRepaintsOnlyTheCellsThatChange()
    {
        PaintCounter counter;
        for (int v = 0; v < 128; ++v)
            CellFor(v)->installEventFilter(&counter);
        PlayAndTick({NoteOn(10)});
        // Cells are painted together: once this one has been, none is left to paint.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints[QStringLiteral("V0A")] > 0, 5000);
        counter.paints.clear();

        std::vector<std::uint32_t> notes;
        for (int i = 0; i < 200; ++i)
            notes.push_back(NoteOn(i % 2 ? 10 : 11));
        PlayAndTick(notes);
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints[QStringLiteral("V0B")] > 0, 5000);
        // Two further ticks with nothing changed, and the paints of the first of them, had there
        // been any.
        QSignalSpy ticks(Timer1(), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 5000);

        QCOMPARE(counter.paints, (std::map<QString, int>{{QStringLiteral("V0B"), 1}}));
    }
};

QUORVATH_UI_TEST_MAIN(VelocityGridTest)
#include "velocity_grid_test.moc"
