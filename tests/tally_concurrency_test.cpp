// One thread records notes as the MIDI input thread does; another polls and clears dataChanged
// as the display does. Run under ThreadSanitizer too.
#include <atomic>
#include <chrono>
#include <thread>

#include "TallyFixture.h"

namespace {

std::uint32_t NoteOn(int velocity) { return 0x003C90u | static_cast<std::uint32_t>(velocity) << 16; }

// What the display does each tick: clear the flag, then read the counters.
bool Poll(std::uint32_t& notesSeen)
{
    if (!velocityTally.dataChanged.exchange(false, std::memory_order_acquire))
        return false;
    std::uint32_t sum = 0;
    for (const auto& hits : velocityTally.velocityHits)
        sum += hits.load(std::memory_order_relaxed);
    notesSeen = sum;
    return true;
}

using ConcurrencyTest = TallyTest;

// Each note waits until a poll has seen it. If a poll could clear the flag and still read
// counters from before the note, the writer would wait for ever: it gives up after a bound
// far beyond any poll's delay and says which note was never seen.
TEST_F(ConcurrencyTest, EveryNoteIsSeenByALaterPoll)
{
    constexpr std::uint32_t Notes = 20000;
    std::atomic<std::uint32_t> seen{0};
    std::atomic<bool> done{false};

    std::thread display([&] {
        std::uint32_t notesSeen = 0;
        while (!done.load(std::memory_order_acquire)) {
            if (Poll(notesSeen)) {
                EXPECT_GE(notesSeen, seen.load(std::memory_order_relaxed));
                seen.store(notesSeen, std::memory_order_release);
            }
        }
    });

    constexpr auto NeverSeen = std::chrono::seconds(20);
    for (std::uint32_t i = 1; i <= Notes; ++i) {
        RecordShortMessage(NoteOn(static_cast<int>(i % 127 + 1)));
        const auto giveUpAt = std::chrono::steady_clock::now() + NeverSeen;
        while (seen.load(std::memory_order_acquire) < i && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::yield();
        if (seen.load(std::memory_order_acquire) < i) {
            ADD_FAILURE() << "note " << i << " was never seen by a poll";
            break;
        }
    }
    done.store(true, std::memory_order_release);
    display.join();
    EXPECT_EQ(seen.load(), Notes);
}

// Free running: the last poll that clears the flag after the writer has finished sees the
// exact counts, whether the display made it or a poll after it.
TEST_F(ConcurrencyTest, LastPollSeesExactCountsWhileDisplayPollsFreely)
{
    constexpr int Rounds = 2000;
    std::atomic<bool> done{false};
    std::uint32_t notesSeen = 0;
    std::thread display([&] {
        std::uint32_t previous = 0;
        while (!done.load(std::memory_order_acquire)) {
            if (Poll(notesSeen)) {
                EXPECT_GE(notesSeen, previous);
                previous = notesSeen;
            }
        }
    });
    std::thread input([] {
        for (int round = 0; round < Rounds; ++round) {
            for (int velocity = 0; velocity < 128; ++velocity)
                RecordShortMessage(NoteOn(velocity));
            RecordShortMessage(0x00403C80);
        }
    });
    input.join();
    done.store(true, std::memory_order_release);
    display.join();

    Poll(notesSeen);
    EXPECT_EQ(notesSeen, 128u * Rounds + Rounds);
    EXPECT_EQ(velocityTally.velocityHits[0].load(), 2u * Rounds);
    EXPECT_EQ(velocityTally.velocityHits[64].load(), static_cast<std::uint32_t>(Rounds));
    EXPECT_EQ(velocityTally.totalNotesOn.load(), MaxHitsPerCounter);
    EXPECT_EQ(velocityTally.totalNotesOff.load(), 2u * Rounds);
}

}  // namespace
