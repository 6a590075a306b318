// SPDX-License-Identifier: GPL-3.0-or-later
// A soak of the whole program, headless, on a JACK server of the test's own: two test
// instruments take turns, one at the 1,042 messages per second of a MIDI cable (notes among
// controllers, system exclusive and clock), one in bursts of notes as fast as JACK carries them.
// Each round opens one from the dialog, plays it while the display ticks, checks that every note
// counted (up to the caps) and the grid shows it, and closes it again; "View/Save Data..." and
// "Clear Data" come in between. Memory must not grow after a warm-up.
//
// QUORVATH_SOAK_SECONDS sets how long it plays (30).
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "JackPortChecks.h"
#include "JackServer.h"
#include "ProcessResources.h"
#include "TestInstrument.h"
#include "TestSize.h"
#include "UiFixture.h"
#include "capture/LossTally.h"
#include "ui/VelocityCell.h"

namespace {

using namespace std::chrono_literals;

constexpr int WarmUpRounds = 4;
constexpr int RoundsPerReport = 3;
constexpr int RoundsPerClear = 8;  // enough bursts in between to reach the cap of the note-on total
constexpr std::uint64_t HeapSlack = 1024 * 1024;
constexpr std::uint64_t ResidentSlack = 8 * 1024 * 1024;
// The most notes a JACK period carries from the test instrument, as fast as it plays.
constexpr std::uint64_t NotesPerPeriod = 1000;

int SoakSeconds() { return SizeFromEnvironment("QUORVATH_SOAK_SECONDS", 30); }

// What the tally must hold after notes sent since the last clear: every counter and total stops
// at the cap, and a note on a full counter leaves the totals alone.
struct Expected {
    Hits sent{};

    std::uint32_t HitsOf(int velocity) const
    {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(sent[velocity], MaxHitsPerCounter));
    }
    std::uint32_t NotesOn() const
    {
        std::uint64_t counted = 0;
        for (int v = 1; v < 128; ++v)
            counted += HitsOf(v);
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(counted, MaxHitsPerCounter));
    }
    std::uint32_t NotesOff() const { return HitsOf(0); }
    // The counters that differ, as velocity:expected/counted.
    QString Describe() const
    {
        QString differences;
        for (int v = 0; v < 128; ++v)
            if (velocityTally.velocityHits[v].load() != HitsOf(v))
                differences += QStringLiteral(" %1:%2/%3").arg(v).arg(HitsOf(v)).arg(velocityTally.velocityHits[v].load());
        return QStringLiteral("on %1/%2, off %3/%4;")
                   .arg(NotesOn())
                   .arg(velocityTally.totalNotesOn.load())
                   .arg(NotesOff())
                   .arg(velocityTally.totalNotesOff.load()) +
               differences;
    }
    bool Counted() const
    {
        for (int v = 0; v < 128; ++v)
            if (velocityTally.velocityHits[v].load() != HitsOf(v))
                return false;
        return velocityTally.totalNotesOn.load() == NotesOn() && velocityTally.totalNotesOff.load() == NotesOff();
    }
    // Whether the notes not counted are no more than the periods told missed could hold, and
    // none was counted that was not sent.
    bool CoveredBy(std::uint64_t periodsMissed) const
    {
        std::uint64_t short_ = 0;
        for (int v = 0; v < 128; ++v) {
            const std::uint32_t counted = velocityTally.velocityHits[v].load();
            if (counted > HitsOf(v))
                return false;
            short_ += HitsOf(v) - counted;
        }
        return short_ <= periodsMissed * NotesPerPeriod;
    }
    // From now on, what the tally holds.
    void TakeCounted()
    {
        for (int v = 0; v < 128; ++v)
            sent[v] = velocityTally.velocityHits[v].load();
    }
};

// One of the instruments and its last account of what it sent.
struct Player {
    std::unique_ptr<TestInstrument> instrument;
    Sent reported;
};

}  // namespace

class SoakTest : public UiFixture {
    Q_OBJECT
private:
    std::optional<JackServer> server;
    Player cable, burst;
    Expected expected;

    // Plays once while the event loop runs, and adds what it sent to the expected tally.
    void PlayWhileTicking(Player& player)
    {
        player.instrument->Request();
        QElapsedTimer waited;
        waited.start();
        std::optional<Sent> sent;
        while (!sent && waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            sent = player.instrument->Report(5ms);
        }
        QVERIFY2(sent, "the instrument did not report");
        const Sent played = sent->Since(player.reported);
        player.reported = *sent;
        for (int v = 0; v < 128; ++v)
            expected.sent[v] += played.hits[v];
    }

    void ExpectGridShowsTheTally()
    {
        for (int velocity = 0; velocity < 128; ++velocity) {
            const bool hit = velocityTally.velocityHits[velocity].load() != 0;
            QLabel* cell = Cell(qPrintable(QStringLiteral("V") + TwoHexDigits(velocity)));
            QCOMPARE(static_cast<VelocityCell*>(cell)->BackgroundColour(), hit ? QColor(Qt::black) : QColor(Qt::white));
        }
    }

    void ExpectReportOfTheTally()
    {
        MenuItem("mnuHistogram")->trigger();
        const QString text = frmData->Memo1().toPlainText();
        QVERIFY(text.contains(QStringLiteral("Total Notes On    : %1\n").arg(expected.NotesOn())));
        QVERIFY(text.contains(QStringLiteral("Total Notes Off   : %1\n").arg(expected.NotesOff())));
        frmData->close();
    }

    void Round(int round)
    {
        Player& player = round % 2 == 0 ? cable : burst;
        OpenInput(ListPosition(player.instrument->Port()));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(OurInputConnectedTo(player.instrument->Port()));
        PlayWhileTicking(player);
        if (QTest::currentTestFailed())
            return;
        // Every note counts, unless a period went by unread (a machine so busy that even jackd in
        // its synchronous mode gave up waiting for a client): then the input told it, and no
        // more is missing than those periods held.
        const std::uint64_t missedBefore = lossTally.periodsMissed.load();
        const bool counted = QTest::qWaitFor([&] { return expected.Counted(); }, 10000);
        if (const std::uint64_t missed = lossTally.periodsMissed.load() - missedBefore; missed != 0) {
            QVERIFY2(expected.CoveredBy(missed), qPrintable(QStringLiteral("round %1, %2 periods told missed: ").arg(round).arg(missed)
                                                            + expected.Describe()));
            expected.TakeCounted();
        }
        QVERIFY2(counted || expected.Counted(), qPrintable(QStringLiteral("round %1: ").arg(round) + expected.Describe()));
        QTRY_VERIFY(!velocityTally.dataChanged.load());  // a tick has shown every counted note
        ExpectGridShowsTheTally();
        MenuItem("mnuMIDIInterface")->trigger();
        QVERIFY(!MidiInIsOpen());

        if (round % RoundsPerReport == RoundsPerReport - 1)
            ExpectReportOfTheTally();
        if (round % RoundsPerClear == RoundsPerClear - 1) {
            MenuItem("mnuClearData")->trigger();
            expected = {};
            ExpectGridShowsTheTally();
        }
    }

private slots:
    void initTestCase()
    {
        server.emplace(QUORVATH_JACK_SERVER);
        QVERIFY2(server->Ready(), server->Output().c_str());
        cable.instrument = std::make_unique<TestInstrument>(
            "cable", std::vector<std::string>{"--pattern", "mixed", "--count", "320", "--rate", "1042"});
        burst.instrument = std::make_unique<TestInstrument>(
            "burst", std::vector<std::string>{"--pattern", "burst", "--count", "4000"});
        QVERIFY(cable.instrument->Ready());
        QVERIFY(burst.instrument->Ready());
    }
    void init() { StartProgram(Service::System); }
    void cleanup() { EndProgram(); }
    void cleanupTestCase()
    {
        cable.instrument.reset();
        burst.instrument.reset();
        server.reset();
    }

    void everyNoteCountsForAsLongAsItPlays()
    {
        const int seconds = SoakSeconds();
        QElapsedTimer playing;
        playing.start();
        ProcessResources warm;
        bool capReached = false;
        int round = 0;
        for (; round < WarmUpRounds || playing.elapsed() < seconds * 1000; ++round) {
            if (round == WarmUpRounds)
                warm = ProcessResources::Now();
            Round(round);
            if (QTest::currentTestFailed())
                return;
            capReached = capReached || expected.NotesOn() == MaxHitsPerCounter;
        }
        const ProcessResources end = ProcessResources::Now();
        qInfo("%d rounds in %d s; at warm-up: %s; at the end: %s", round, seconds, warm.Describe().c_str(),
              end.Describe().c_str());
        QVERIFY2(capReached, "the soak never filled the note-on total");
        QCOMPARE(end.threads, warm.threads);
        QCOMPARE(end.openFiles, warm.openFiles);
        QVERIFY(end.heapBytes <= warm.heapBytes + HeapSlack);
        if (ProcessResources::AddressSpaceTellsGrowth)
            QVERIFY(end.residentBytes <= warm.residentBytes + ResidentSlack);
    }
};

QUORVATH_UI_TEST_MAIN(SoakTest)
#include "soak_test.moc"
