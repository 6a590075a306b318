// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "AllocationCount.h"
#include "TallyMessages.h"
#include "events/EventLog.h"

namespace {

// Checks a log that keeps timed MIDI messages, the gap from each note message to the one before it
// on the same key, and a verdict on each event. Every test restarts its own log, which sets the
// time that earlier stamps are moved up to, then appends events in order and reads them back by
// index, oldest first. Two tests append more than the log can hold, to see which events stay and
// what a restart clears. Allocation counts taken around a run of appends show that those appends
// take no new memory.
constexpr std::int32_t Longest = std::numeric_limits<std::int32_t>::max();

TEST(EventLogTest, GapsToTheLastStrikeOnTheSameKeyAndChannel)
{
    struct Row {
        std::uint64_t micros;
        std::uint32_t message;
        std::int32_t gap;
    };
    const Row rows[] = {
        {1000, NoteOn(0, 60, 90), -1},
        {2000, NoteOn(0, 61, 90), -1},
        {5000, NoteOff(0, 60, 0), 4000},
        {6000, ShortMessage(0xB0, 60, 10), -1},
        {7000, NoteOn(3, 60, 0), -1},
        {8000, NoteOn(9, 60, 90), -1},
        {8000, NoteOn(0, 60, 90), 7000},
        {9000, ShortMessage(0xA0, 61, 10), -1},
        {9500, NoteOff(0, 61, 0), 7500},
        {8000 + std::uint64_t{Longest}, NoteOn(0, 60, 90), Longest},
        {9000 + std::uint64_t{Longest} * 3, NoteOn(0, 60, 90), Longest},
        {9001 + std::uint64_t{Longest} * 3, ShortMessage(0xE0, 60, 64), -1},
    };
    EventLog log;
    log.Restart(1000);
    for (const Row& row : rows)
        log.Append(row.micros, row.message);
    ASSERT_EQ(log.Size(), std::size(rows));
    for (std::size_t i = 0; i < log.Size(); ++i) {
        EXPECT_EQ(log.At(i).micros, rows[i].micros) << "event " << i;
        EXPECT_EQ(log.At(i).message, rows[i].message) << "event " << i;
        EXPECT_EQ(log.At(i).gapMicros, rows[i].gap) << "event " << i;
    }
}

TEST(EventLogTest, EventsAreJudgedAndTimesBeforeTheStartCountAsTheStart)
{
    EventLog log;
    const std::uint64_t start = 5'000'000'000;
    log.Restart(start);
    // A source that stamps nothing gives 0.
    log.Append(0, NoteOn(0, 60, 100));
    log.Append(0, NoteOn(0, 61, 20));
    log.Append(start + 40'000, NoteOn(0, 60, 100));
    log.Append(start + 30'000, NoteOn(0, 60, 100));  // runs back: at the time before it

    ASSERT_EQ(log.Size(), 4u);
    EXPECT_EQ(log.StartMicros(), start);
    const std::uint64_t times[] = {start, start, start + 40'000, start + 40'000};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(log.At(i).micros, times[i]) << "event " << i;
    EXPECT_TRUE(log.At(1).verdict.possibleCrosstalk);
    EXPECT_EQ(log.At(1).verdict.crosstalkFrom, 60);
    EXPECT_FALSE(log.At(2).verdict.doubleTrigger);
    EXPECT_TRUE(log.At(3).verdict.doubleTrigger);
    EXPECT_EQ(log.At(3).gapMicros, 0);
    EXPECT_EQ(log.Rules().DoubleTriggers(60), 1u);
}

// A service whose timeline stands a little behind the steady clock stamps the first notes after
// a restart before it: they keep their distances, and two strikes 40 ms apart are no double
// trigger. Up to a second behind; a time further back counts as the start, as both strikes then do.
TEST(EventLogTest, AFirstEventALittleBeforeTheStartMovesTheStartBack)
{
    const std::uint64_t start = 5'000'000'000;
    struct Case {
        const char* what;
        std::uint64_t first;
        std::uint64_t startAfter;
    };
    const Case cases[] = {
        {"3 ms behind", start - 3'000, start - 3'000},
        {"a second behind", start - EventLog::LongestLagMicros, start - EventLog::LongestLagMicros},
        {"further back", start - EventLog::LongestLagMicros - 1, start},
    };
    for (const Case& c : cases) {
        EventLog log;
        log.Restart(start);
        log.Append(c.first, NoteOn(0, 60, 100));
        log.Append(c.first + 40'000, NoteOn(0, 60, 100));
        EXPECT_EQ(log.StartMicros(), c.startAfter) << c.what;
        EXPECT_EQ(log.At(0).micros, std::max(c.first, c.startAfter)) << c.what;
        EXPECT_EQ(log.At(1).verdict.doubleTrigger, c.startAfter == start) << c.what;
        if (c.startAfter != start) {
            EXPECT_EQ(log.At(1).gapMicros, 40'000) << c.what;
        }
    }
}

// Events that have left the log cannot be judged again: after a window change only the events
// held count, and the counts go on from there as events come and go.
TEST(EventLogTest, AWindowChangeCountsTheEventsHeld)
{
    EventLog log;
    log.Restart(0);
    constexpr std::size_t strikes = EventLog::Capacity + 10;
    const auto strike = [&log](std::size_t i) { log.Append(i * 10'000, NoteOn(9, 38, 100)); };
    for (std::size_t i = 0; i < strikes; ++i)
        strike(i);
    EXPECT_EQ(log.Rules().DoubleTriggers(38), strikes - 1);

    // The window it has already: nothing is judged again, and the events gone still count.
    log.SetWindowMs(TimingRules::DefaultWindowMs);
    EXPECT_EQ(log.Rules().DoubleTriggers(38), strikes - 1);

    const std::size_t before = AllocationsSoFar().count;
    log.SetWindowMs(5);
    EXPECT_EQ(AllocationsSoFar().count, before) << "allocations";
    EXPECT_EQ(log.Rules().DoubleTriggers(38), 0u);
    EXPECT_FALSE(log.At(1).verdict.doubleTrigger);
    EXPECT_FALSE(log.At(EventLog::Capacity - 1).verdict.doubleTrigger);

    // The oldest held is judged without the strike that left before it.
    log.SetWindowMs(TimingRules::DefaultWindowMs);
    EXPECT_EQ(log.Rules().DoubleTriggers(38), EventLog::Capacity - 1);
    EXPECT_FALSE(log.At(0).verdict.doubleTrigger);
    EXPECT_TRUE(log.At(1).verdict.doubleTrigger);
    EXPECT_TRUE(log.At(EventLog::Capacity - 1).verdict.doubleTrigger);
    EXPECT_EQ(log.At(1).gapMicros, 10'000) << "gaps stay";
    EXPECT_EQ(log.Evicted(), 10u);

    strike(strikes);
    EXPECT_EQ(log.Rules().DoubleTriggers(38), EventLog::Capacity);
    EXPECT_TRUE(log.At(EventLog::Capacity - 1).verdict.doubleTrigger);
}

// Event i of a run: a time and a message that tell it apart.
std::uint64_t TimeOf(std::size_t i) { return 1000 + i * 100; }
// The low 18 bits of i are spread over channel, first and second data byte, so messages repeat
// only after 262144 events. Event 12345 gives status 0xB9 and data 3 and 6.
std::uint32_t MessageOf(std::size_t i) { return ShortMessage(0xB0 | (i & 0xF), static_cast<int>(i >> 4 & 0x7F), static_cast<int>(i >> 11 & 0x7F)); }

TEST(EventLogTest, KeepsTheMostRecentEventsAndAllocatesNothingOnceFull)
{
    EventLog log;
    log.Restart(1000);
    constexpr std::size_t extra = 12345;
    for (std::size_t i = 0; i < EventLog::Capacity; ++i)
        log.Append(TimeOf(i), MessageOf(i));
    EXPECT_EQ(log.Evicted(), 0u);

    const std::size_t before = AllocationsSoFar().count;
    for (std::size_t i = EventLog::Capacity; i < EventLog::Capacity + extra; ++i)
        log.Append(TimeOf(i), MessageOf(i));
    EXPECT_EQ(AllocationsSoFar().count, before) << "allocations";

    EXPECT_EQ(log.Size(), EventLog::Capacity);
    EXPECT_EQ(log.Appended(), EventLog::Capacity + extra);
    EXPECT_EQ(log.Evicted(), extra);
    // With the first extra events gone, index k holds event extra + k. The two middle indexes are
    // the last event of the filling loop and the first one appended after it.
    for (std::size_t index : {std::size_t{0}, std::size_t{1}, EventLog::Capacity - extra - 1, EventLog::Capacity - extra,
                              EventLog::Capacity - 1}) {
        EXPECT_EQ(log.At(index).micros, TimeOf(extra + index)) << "index " << index;
        EXPECT_EQ(log.At(index).message, MessageOf(extra + index)) << "index " << index;
    }
}

TEST(EventLogTest, RestartEmptiesTheLogAndTheRulesButKeepsTheWindow)
{
    EventLog log;
    log.SetWindowMs(100);
    log.Restart(0);
    for (std::size_t i = 0; i < EventLog::Capacity + 10; ++i)
        log.Append(i * 1000, NoteOn(0, 60, 100));
    EXPECT_GT(log.Rules().DoubleTriggers(60), 0u);

    log.Restart(5'000'000'000);
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(log.Appended(), 0u);
    EXPECT_EQ(log.Evicted(), 0u);
    EXPECT_EQ(log.StartMicros(), 5'000'000'000u);
    EXPECT_EQ(log.Rules().DoubleTriggers(60), 0u);
    EXPECT_EQ(log.Rules().WindowMs(), 100u);

    const std::size_t before = AllocationsSoFar().count;
    log.Append(5'000'000'000, NoteOn(0, 60, 100));
    log.Append(5'000'050'000, NoteOn(0, 60, 100));
    EXPECT_EQ(AllocationsSoFar().count, before) << "allocations";
    ASSERT_EQ(log.Size(), 2u);
    EXPECT_EQ(log.At(0).gapMicros, -1);
    EXPECT_FALSE(log.At(0).verdict.doubleTrigger);
    EXPECT_EQ(log.At(1).gapMicros, 50'000);
    EXPECT_TRUE(log.At(1).verdict.doubleTrigger);
}

// Clear empties the log and what the rules and gaps knew of it, on the timeline that runs: a
// strike soon after one cleared is no double trigger and has no gap, and an event stamped before
// the start no longer moves it.
TEST(EventLogTest, ClearEmptiesTheLogAndTheRulesOnTheTimelineThatRuns)
{
    const std::uint64_t start = 5'000'000'000;
    EventLog log;
    log.SetWindowMs(100);
    log.Restart(start);
    log.Append(start + 1'000, NoteOn(0, 60, 100));
    log.Append(start + 2'000, NoteOn(0, 62, 20));
    log.Append(start + 11'000, NoteOn(0, 60, 100));
    ASSERT_EQ(log.Rules().DoubleTriggers(60), 1u);
    ASSERT_EQ(log.Rules().MostFrequentCrosstalk().size(), 1u);

    log.Clear();
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(log.Appended(), 0u);
    EXPECT_EQ(log.Evicted(), 0u);
    EXPECT_EQ(log.StartMicros(), start);
    EXPECT_EQ(log.Rules().DoubleTriggers(60), 0u);
    EXPECT_TRUE(log.Rules().MostFrequentCrosstalk().empty());
    EXPECT_EQ(log.Rules().WindowMs(), 100u);

    const std::size_t before = AllocationsSoFar().count;
    log.Append(start - 3'000, NoteOn(0, 64, 20));
    log.Append(start + 20'000, NoteOn(0, 60, 100));
    EXPECT_EQ(AllocationsSoFar().count, before) << "allocations";
    ASSERT_EQ(log.Size(), 2u);
    EXPECT_EQ(log.StartMicros(), start);
    EXPECT_EQ(log.At(0).micros, start + 11'000) << "time never runs back";
    EXPECT_FALSE(log.At(0).verdict.possibleCrosstalk);
    EXPECT_EQ(log.At(1).gapMicros, -1);
    EXPECT_FALSE(log.At(1).verdict.doubleTrigger);
}

}  // namespace
