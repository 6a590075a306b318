// SPDX-License-Identifier: GPL-3.0-or-later
// One thread records notes as the MIDI input thread does; another polls and clears dataChanged
// as the display does. Run under ThreadSanitizer too.
#include <atomic>
#include <chrono>
#include <thread>

#include "TallyFixture.h"
#include "TallyMessages.h"
#include "capture/KeyTally.h"

namespace {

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

// One velocity counted in a tight loop while the interface clears again and again. A clear that
// races with a note may lose that note, but a count from before the clear must never come back:
// right after each clear, a counter and its total hold at most the notes sent during and after it.
TEST_F(ConcurrencyTest, AClearRacingWithANoteNeverBringsBackTheOldCount)
{
    constexpr int Clears = 2000;
    constexpr std::uint32_t NotesBetweenClears = 500;  // so that an old count stands out
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<std::uint32_t> started{0}, finished{0};
    std::atomic<bool> done{false};

    std::thread input([&] {
        while (!done.load(std::memory_order_relaxed)) {
            started.fetch_add(1);
            RecordShortMessage(NoteOn(100));
            RecordShortMessage(0x00403C80);
            finished.fetch_add(1);
        }
    });

    int comebacks = 0;
    for (int clear = 0; clear < Clears && comebacks == 0; ++clear) {
        const std::uint32_t last = finished.load();
        while (finished.load() - last < NotesBetweenClears && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the input thread stalled after " << clear << " clears";
            break;
        }

        const std::uint32_t before = finished.load();
        ClearVelocityData();
        const std::uint32_t hits = velocityTally.velocityHits[100].load();
        const std::uint32_t notesOn = velocityTally.totalNotesOn.load();
        const std::uint32_t offHits = velocityTally.velocityHits[0].load();
        const std::uint32_t notesOff = velocityTally.totalNotesOff.load();
        const std::uint32_t sent = started.load() - before;
        if (hits > sent || notesOn > sent || offHits > sent || notesOff > sent) {
            ++comebacks;
            ADD_FAILURE() << "clear " << clear << ": " << sent << " notes of each kind sent since, yet hits "
                          << hits << ", notes on " << notesOn << ", off hits " << offHits << ", notes off "
                          << notesOff;
        }
    }
    done.store(true);
    input.join();
}

// Clears race with notes on one key: after a clear, the key never counts more notes than were
// played since the clear began (plus the one in flight), so no old count comes back; and its
// minimum, maximum and sum stay those of one record.
TEST_F(ConcurrencyTest, AClearRacingWithNotesNeverBringsAnOldKeyRecordBack)
{
    constexpr int Clears = 1000000;
    std::atomic<std::uint32_t> played{0};
    std::atomic<bool> done{false};
    std::thread input([&] {
        for (std::uint32_t i = 1; !done.load(std::memory_order_relaxed); ++i) {
            RecordKeyMessage(0x00003C90u | (i % 2 == 0 ? 20u : 100u) << 16);
            played.store(i, std::memory_order_release);
        }
    });
    for (int clear = 0; clear < Clears; ++clear) {
        const std::uint32_t before = played.load(std::memory_order_acquire);
        ClearVelocityData();
        const KeyRecord key = ReadKeyRecord(keyTally, 60);
        const std::uint32_t since = played.load(std::memory_order_acquire) - before;
        ASSERT_LE(key.hits, since + 1) << "clear " << clear;
        if (key.hits != 0) {
            ASSERT_LE(key.minimum, key.maximum);
            ASSERT_LE(key.sum, key.hits * 100u);
            ASSERT_GE(key.sum, key.hits * 20u);
        }
    }
    done.store(true, std::memory_order_relaxed);
    input.join();
}

}  // namespace
