// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "TallyMessages.h"
#include "events/EventLog.h"
#include "events/TimingRules.h"

namespace {

// Checks the rules that flag double triggers and possible crosstalk among MIDI strikes, and the
// counts kept of both. Most tests run tables of timed messages, with the expected verdict beside
// the message, through TimingRules directly or through an EventLog. A verdict depends on the
// strikes judged before it, so the order of steps matters: table cases start from a fresh object,
// while the tests of counts, window changes and reset keep one object across several sequences. A
// second, slower reading of the rules over a plain list of strikes serves as the reference for
// seeded random playing.
constexpr std::uint64_t Ms = 1000;
// Times 33 s and 71 min apart have the same low 25 and 32 bits.
constexpr std::uint64_t Bits25 = std::uint64_t{1} << 25;
// 2^25 microseconds are about 33.6 s and 2^32 about 71.6 min. A strike 10 ms beyond either span
// would look just 10 ms old, well inside a 30 ms window, if times were cut to that many bits.
constexpr std::uint64_t Bits32 = std::uint64_t{1} << 32;

// One message and what the rules must find in it.
struct Step {
    // Time on the sequence's own clock, in microseconds, not the delay since the step before.
    std::uint64_t micros;
    // Packed short message: status and channel in the low byte, note in the second, velocity in
    // the third.
    std::uint32_t message;
    // The defaults here and below mean that a step giving just a time and a message expects no
    // finding at all.
    bool doubleTrigger = false;
    int crosstalkFrom = -1;           // -1: no crosstalk
    // Stays 0 without crosstalk, and is compared then too.
    std::uint64_t crosstalkAfter = 0;  // how long after its source's strike, with crosstalkFrom
};

// The steps run in order through one TimingRules, so a step is judged against those listed before
// it.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Compares the whole verdict, so an unexpected finding fails as surely as a missing one. The step
// index is printed because the table rows carry no line of their own in a failure.
void ExpectVerdict(const TimingVerdict& verdict, const Step& step, std::size_t i)
{
    EXPECT_EQ(verdict.doubleTrigger, step.doubleTrigger) << "step " << i;
    // The flag is derived from the expected source, so a verdict whose flag and source disagree
    // cannot pass. Note 0 is a valid source, hence >= 0.
    EXPECT_EQ(verdict.possibleCrosstalk, step.crosstalkFrom >= 0) << "step " << i;
    EXPECT_EQ(verdict.crosstalkFrom, step.crosstalkFrom) << "step " << i;
    EXPECT_EQ(verdict.crosstalkAfterMicros, step.crosstalkAfter) << "step " << i;
}

// Feeds the steps to the caller's rules without resetting them, so strikes, counts and window
// carry over from one call to the next. Several tests chain calls for that reason.
void Judge(TimingRules& rules, const Case& c)
{
    // Adds the case name to failures reported inside ExpectVerdict.
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < c.steps.size(); ++i)
        ExpectVerdict(rules.Judge(c.steps[i].micros, c.steps[i].message), c.steps[i], i);
}

void RunEach(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Made inside the loop so that no strike leaks into the next case, whose times start near
        // 0 again. The window is the default, 30 ms.
        TimingRules rules;
        Judge(rules, c);
    }
}

// The window excludes its end: a repeat after 29,999 microseconds is flagged, one after 30,000 is
// not.
TEST(TimingRulesTest, DoubleTriggers)
{
    // The gap runs from the latest strike on the key. With strikes at 0, 20, 45 and 80 ms, the
    // third is flagged at 25 ms after the second, and the last is not, 35 ms after the third. When
    // time runs back from 50 ms to 0, the strike is taken as made at 50 ms, so one at 79 ms is
    // still 29 ms away and flagged.
    RunEach({
        {"just under the window", {{0, NoteOn(0, 60, 90)}, {30 * Ms - 1, NoteOn(0, 60, 90), true}}},
        {"at the window", {{0, NoteOn(0, 60, 90)}, {30 * Ms, NoteOn(0, 60, 90)}}},
        {"over the window", {{0, NoteOn(0, 60, 90)}, {30 * Ms + 1, NoteOn(0, 60, 90)}}},
        {"same time", {{5 * Ms, NoteOn(0, 60, 90)}, {5 * Ms, NoteOn(0, 60, 90), true}}},
        {"another channel, same note", {{0, NoteOn(2, 60, 90)}, {10 * Ms, NoteOn(9, 60, 90)}}},
        {"another key", {{0, NoteOn(0, 60, 90)}, {10 * Ms, NoteOn(0, 61, 90)}}},
        {"against the previous strike, not the first",
         {{0, NoteOn(0, 60, 90)}, {20 * Ms, NoteOn(0, 60, 90), true}, {45 * Ms, NoteOn(0, 60, 90), true},
          {80 * Ms, NoteOn(0, 60, 90)}}},
        {"velocity 0 is not a strike",
         {{0, NoteOn(0, 60, 0)}, {10 * Ms, NoteOn(0, 60, 90)}, {15 * Ms, NoteOn(0, 60, 0)},
          {20 * Ms, NoteOn(0, 60, 90), true}}},
        {"note offs and other messages are not strikes",
         {{0, NoteOff(0, 60, 90)}, {1 * Ms, ShortMessage(0xA0, 60, 90)}, {2 * Ms, ShortMessage(0xB0, 60, 90)},
          {3 * Ms, NoteOn(0, 60, 90)}}},
        {"a velocity byte above 127 is not a strike", {{0, ShortMessage(0x90, 60, 0x80)}, {10 * Ms, NoteOn(0, 60, 90)}}},
        {"a little over 33 s later", {{0, NoteOn(0, 60, 90)}, {Bits25 + 10 * Ms, NoteOn(0, 60, 90)}}},
        {"a little over 71 min later", {{0, NoteOn(0, 60, 90)}, {Bits32 + 10 * Ms, NoteOn(0, 60, 90)}}},
        {"a time that runs back counts as the latest",
         {{50 * Ms, NoteOn(0, 60, 90)}, {0, NoteOn(0, 60, 90), true}, {79 * Ms, NoteOn(0, 60, 90), true}}},
    });
}

// A source must be on another key of the same channel, less than a window back, and at least four
// times as loud: 100 can explain a 25, but a 26 would need 104.
TEST(TimingRulesTest, Crosstalk)
{
    // Among several sources the loudest wins, then the latest, then the higher key. Strikes are
    // weighed one by one, not by the key's last: with key 40 struck at 100 and 10 ms later at 30,
    // a 25 on key 41 at 20 ms is traced to the first strike, 20 ms back. Once the loud strike is
    // 35 ms old, the 50 left on the key is too soft for a 20, which needs 80.
    RunEach({
        {"a quarter as loud", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 41, 25), false, 40, 10 * Ms}}},
        {"just over a quarter", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 41, 26)}}},
        {"smallest velocities", {{0, NoteOn(0, 40, 4)}, {1 * Ms, NoteOn(0, 41, 1), false, 40, 1 * Ms}}},
        {"smallest velocities, too soft a source", {{0, NoteOn(0, 40, 3)}, {1 * Ms, NoteOn(0, 41, 1)}}},
        {"just under the window", {{0, NoteOn(0, 40, 100)}, {30 * Ms - 1, NoteOn(0, 41, 20), false, 40, 30 * Ms - 1}}},
        {"at the window", {{0, NoteOn(0, 40, 100)}, {30 * Ms, NoteOn(0, 41, 20)}}},
        {"on a channel other than the first", {{0, NoteOn(12, 40, 100)}, {10 * Ms, NoteOn(12, 41, 20), false, 40, 10 * Ms}}},
        {"another channel", {{0, NoteOn(3, 40, 100)}, {10 * Ms, NoteOn(12, 41, 20)}}},
        {"same key is a double trigger, not crosstalk", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 40, 20), true}}},
        {"velocity 0 is not judged", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 41, 0)}}},
        {"a little over 33 s later", {{0, NoteOn(0, 40, 100)}, {Bits25 + 10 * Ms, NoteOn(0, 41, 20)}}},
        {"the loudest of several sources",
         {{0, NoteOn(0, 40, 90)}, {2 * Ms, NoteOn(0, 50, 120)}, {4 * Ms, NoteOn(0, 60, 100)},
          {10 * Ms, NoteOn(0, 41, 20), false, 50, 8 * Ms}}},
        {"the latest of equally loud sources",
         {{0, NoteOn(0, 70, 100)}, {5 * Ms, NoteOn(0, 30, 100)}, {10 * Ms, NoteOn(0, 41, 20), false, 30, 5 * Ms}}},
        {"the latest of equally loud sources, on the higher key",
         {{0, NoteOn(0, 30, 100)}, {5 * Ms, NoteOn(0, 70, 100)}, {10 * Ms, NoteOn(0, 41, 20), false, 70, 5 * Ms}}},
        {"equally loud sources at one time: the higher key",
         {{0, NoteOn(0, 30, 100)}, {0, NoteOn(0, 70, 100)}, {10 * Ms, NoteOn(0, 41, 20), false, 70, 10 * Ms}}},
        {"a source's latest strike decides which is latest",
         {{0, NoteOn(0, 70, 100)}, {5 * Ms, NoteOn(0, 30, 100)}, {8 * Ms, NoteOn(0, 70, 100), true},
          {10 * Ms, NoteOn(0, 41, 20), false, 70, 2 * Ms}}},
        {"a loud strike still in the window outweighs a softer one after it on that key",
         {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 40, 30), true}, {20 * Ms, NoteOn(0, 41, 25), false, 40, 20 * Ms}}},
        {"a loud strike that has left the window does not",
         {{0, NoteOn(0, 40, 100)}, {25 * Ms, NoteOn(0, 40, 50), true}, {35 * Ms, NoteOn(0, 41, 20)}}},
        {"a soft note after a soft one is not judged against an old loud one",
         {{0, NoteOn(0, 40, 120)}, {40 * Ms, NoteOn(0, 41, 30)}, {50 * Ms, NoteOn(0, 42, 7), false, 41, 10 * Ms}}},
    });
}

// A strike at least twice as loud as every strike before it in the window is struck again on
// purpose, as a flam's main stroke after its grace note: no double trigger.
TEST(TimingRulesTest, ReStrikes)
{
    // A repeat is flagged when twice some earlier strike in the window exceeds it. After a 30, a
    // 60 passes because 60 is not above 60, while a 59 is flagged. After 100 and then 30, a 70 is
    // flagged because of the 100; once the 100 is 35 ms old, just the 30 counts and 70 passes.
    RunEach({
        {"a flam: grace note, then the main stroke", {{0, NoteOn(9, 38, 30)}, {25 * Ms, NoteOn(9, 38, 110)}}},
        {"twice as loud", {{0, NoteOn(0, 60, 30)}, {10 * Ms, NoteOn(0, 60, 60)}}},
        {"just under twice as loud", {{0, NoteOn(0, 60, 30)}, {10 * Ms, NoteOn(0, 60, 59), true}}},
        {"louder, not twice as loud", {{0, NoteOn(0, 60, 64)}, {10 * Ms, NoteOn(0, 60, 100), true}}},
        {"softest strikes", {{0, NoteOn(0, 60, 1)}, {10 * Ms, NoteOn(0, 60, 2)}, {20 * Ms, NoteOn(0, 60, 3), true}}},
        {"the echo after a flam's main stroke",
         {{0, NoteOn(9, 38, 30)}, {25 * Ms, NoteOn(9, 38, 110)}, {35 * Ms, NoteOn(9, 38, 40), true}}},
        {"against the loudest strike in the window, not the last",
         {{0, NoteOn(0, 60, 100)}, {10 * Ms, NoteOn(0, 60, 30), true}, {20 * Ms, NoteOn(0, 60, 70), true}}},
        {"a loud strike that has left the window no longer counts",
         {{0, NoteOn(0, 60, 100)}, {25 * Ms, NoteOn(0, 60, 30), true}, {35 * Ms, NoteOn(0, 60, 70)}}},
        {"a re-strike is remembered as a strike",
         {{0, NoteOn(0, 60, 30)}, {10 * Ms, NoteOn(0, 60, 90)}, {20 * Ms, NoteOn(0, 60, 100), true}}},
        {"a re-strike can be crosstalk",
         {{0, NoteOn(0, 40, 120)}, {2 * Ms, NoteOn(0, 41, 10), false, 40, 2 * Ms}, {6 * Ms, NoteOn(0, 41, 30), false, 40, 6 * Ms}}},
    });
}

// A key is a note on one channel: a layered or split keyboard plays one note on two channels at
// once, and a drum module sends all its pads on one.
TEST(TimingRulesTest, KeysAreNotesOnOneChannel)
{
    // The last case uses the ends of the ranges, channel 15 with notes 127 and 0, where a wrong
    // key index would show. Its velocity 31 is the loudest that a 127 can explain, since 4 * 31 =
    // 124.
    RunEach({
        {"a layered keyboard: one note on two channels", {{0, NoteOn(0, 60, 90)}, {10 * Ms, NoteOn(1, 60, 90)}}},
        {"each channel against its own strikes",
         {{0, NoteOn(0, 60, 90)}, {5 * Ms, NoteOn(1, 60, 90)}, {10 * Ms, NoteOn(0, 60, 90), true}, {40 * Ms, NoteOn(1, 60, 90)}}},
        {"a soft note after a loud one on another channel", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(1, 41, 20)}}},
        {"the same note on another channel is no source", {{0, NoteOn(1, 40, 100)}, {10 * Ms, NoteOn(0, 40, 20)}}},
        {"a drum module: snare, then a tom on channel 10",
         {{0, NoteOn(9, 38, 120)}, {4 * Ms, NoteOn(9, 45, 20), false, 38, 4 * Ms}}},
        {"the loudest source on the note's own channel",
         {{0, NoteOn(0, 40, 120)}, {2 * Ms, NoteOn(1, 50, 100)}, {10 * Ms, NoteOn(1, 41, 20), false, 50, 8 * Ms}}},
        {"the last channel",
         {{0, NoteOn(15, 127, 127)}, {1 * Ms, NoteOn(15, 0, 31), false, 127, 1 * Ms}, {2 * Ms, NoteOn(15, 127, 90), true}}},
    });
}

// The counts shown beside the key tally's hits are by note, all channels together.
TEST(TimingRulesTest, CountsAreByNoteAllChannelsTogether)
{
    // One object for both sequences, so that the counts below cover them together.
    TimingRules rules;
    Judge(rules, {"double triggers", {{0, NoteOn(0, 60, 90)}, {5 * Ms, NoteOn(0, 60, 90), true},
                                      {6 * Ms, NoteOn(3, 60, 90)}, {7 * Ms, NoteOn(3, 60, 90), true}}});
    // Starts 93 ms after the last strike above, well past the 30 ms window, so the two groups
    // cannot affect each other.
    Judge(rules, {"crosstalk", {{100 * Ms, NoteOn(0, 40, 100)}, {101 * Ms, NoteOn(0, 41, 20), false, 40, 1 * Ms},
                                {102 * Ms, NoteOn(9, 40, 100)}, {104 * Ms, NoteOn(9, 41, 20), false, 40, 2 * Ms}}});
    // One repeat on channel 0 and one on channel 3 add up under note 60. Likewise the pairs on
    // channels 0 and 9 merge into a single entry, 40 to 41, counted twice.
    EXPECT_EQ(rules.DoubleTriggers(60), 2u);
    const std::vector<CrosstalkPair> pairs = rules.MostFrequentCrosstalk();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].from, 40);
    EXPECT_EQ(pairs[0].to, 41);
    EXPECT_EQ(pairs[0].count, 2u);
}

TEST(TimingRulesTest, CountsPerKeyAndMostFrequentPairs)
{
    TimingRules rules;
    // Each group a second apart from the next, so that groups do not meet.
    std::uint64_t at = 0;
    // Makes one crosstalk finding per round: a 10 struck 5 ms after a 100 is far below a quarter
    // of it. Advances the shared time, so calls can follow one another in any order of notes.
    const auto pair = [&](int from, int to, int times) {
        for (int i = 0; i < times; ++i, at += 1000 * Ms) {
            rules.Judge(at, NoteOn(0, from, 100));
            rules.Judge(at + 5 * Ms, NoteOn(0, to, 10));
        }
    };
    // The pairs are played out of order, in both count and note, so that the ranking below cannot
    // come from the order of arrival.
    pair(50, 51, 1);
    pair(10, 11, 3);
    pair(20, 21, 1);
    pair(30, 31, 2);
    pair(5, 6, 1);
    pair(40, 41, 1);
    // Three equal strikes 1 ms apart give two double triggers, as the first has nothing before it.
    // The strike on key 71 is as loud as its neighbours, so it is neither a repeat nor crosstalk.
    rules.Judge(at, NoteOn(0, 70, 60));
    rules.Judge(at + 1 * Ms, NoteOn(0, 70, 60));
    rules.Judge(at + 2 * Ms, NoteOn(0, 70, 60));
    rules.Judge(at + 3 * Ms, NoteOn(0, 71, 60));

    EXPECT_EQ(rules.DoubleTriggers(70), 2u);
    EXPECT_EQ(rules.DoubleTriggers(71), 0u);
    EXPECT_EQ(rules.DoubleTriggers(10), 0u);
    const std::vector<CrosstalkPair> top = rules.MostFrequentCrosstalk();
    // Ordered by falling count, and among equal counts by rising source note. Six pairs were
    // played and the default limit is five, so 50 to 51, the last of the pairs counted once, drops
    // out.
    const std::vector<std::vector<std::uint32_t>> expected = {{10, 11, 3}, {30, 31, 2}, {5, 6, 1}, {20, 21, 1}, {40, 41, 1}};
    ASSERT_EQ(top.size(), expected.size());
    for (std::size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ((std::vector<std::uint32_t>{static_cast<std::uint32_t>(top[i].from), static_cast<std::uint32_t>(top[i].to),
                                              top[i].count}),
                  expected[i])
            << "rank " << i;
    // A limit above the number of pairs returns just those that occurred, without padding; 0
    // returns none.
    EXPECT_EQ(rules.MostFrequentCrosstalk(100).size(), 6u);
    EXPECT_EQ(rules.MostFrequentCrosstalk(0).size(), 0u);
}

TEST(TimingRulesTest, WindowIsClampedAndAppliesToTheNotesJudgedFromThen)
{
    TimingRules rules;
    // The default is 30 ms, and settings are held between 5 and 200 ms rather than refused.
    EXPECT_EQ(rules.WindowMs(), 30u);
    rules.SetWindowMs(1);
    EXPECT_EQ(rules.WindowMs(), 5u);
    rules.SetWindowMs(1000);
    EXPECT_EQ(rules.WindowMs(), 200u);

    rules.SetWindowMs(10);
    // With a 10 ms window the repeat 15 ms later passes, and the soft note at 26 ms is 11 ms from
    // the loud one, too late for crosstalk.
    Judge(rules, {"narrow", {{0, NoteOn(0, 60, 100)}, {15 * Ms, NoteOn(0, 60, 100)}, {26 * Ms, NoteOn(0, 61, 20)}}});
    // Strikes from before a widening count under the new window.
    rules.SetWindowMs(200);
    // The strike at 15 ms was judged under the 10 ms window, yet it now makes the one at 190 ms a
    // double trigger, 175 ms later. So strikes must be remembered as far back as the widest
    // window, whatever window is set.
    Judge(rules, {"wide", {{190 * Ms, NoteOn(0, 60, 100), true}, {380 * Ms, NoteOn(0, 62, 20), false, 60, 190 * Ms}}});
    rules.SetWindowMs(5);
    // 384 ms is 4 ms after the last strike on key 62 and is flagged; 389 ms is exactly 5 ms after
    // the next one and is not.
    Judge(rules, {"narrow again", {{384 * Ms, NoteOn(0, 62, 20), true}, {389 * Ms, NoteOn(0, 62, 20)}}});
}

// A message, and the gap the log must give it.
struct GapStep {
    std::uint64_t micros;
    std::uint32_t message;
    // Microseconds since the last strike on the same note and channel. It is also -1 for messages
    // other than Note On and Note Off, even when a strike came before.
    std::int32_t gap;  // -1: none
};

struct GapCase {
    const char* name;
    std::vector<GapStep> steps;
};

// A Note On's gap is from the last strike on its key and channel, as a drummer sets a mask time;
// a Note Off's from the strike it ends.
TEST(TimingRulesTest, GapsRunFromTheLastStrikeOnTheKey)
{
    // A Note Off does not move the starting point: after a strike at 1 ms, Note Offs at 7 and 10
    // ms get 6 and 9 ms. The message with velocity byte 0x80 gets a gap, but the strike after it
    // is still measured from the one at 0.
    const std::vector<GapCase> cases = {
        {"strike, its Note Off 6 ms later, a strike 10 ms after the first",
         {{0, NoteOn(9, 38, 100), -1}, {6 * Ms, NoteOff(9, 38, 0), 6 * Ms}, {10 * Ms, NoteOn(9, 38, 100), 10 * Ms}}},
        {"a Note On of velocity 0 is a Note Off",
         {{0, NoteOn(0, 60, 100), -1}, {6 * Ms, NoteOn(0, 60, 0), 6 * Ms}, {10 * Ms, NoteOn(0, 60, 90), 10 * Ms}}},
        {"Note Offs after one strike",
         {{1 * Ms, NoteOn(0, 60, 100), -1}, {7 * Ms, NoteOff(0, 60, 0), 6 * Ms}, {10 * Ms, NoteOff(0, 60, 64), 9 * Ms}}},
        {"a Note Off before any strike", {{0, NoteOff(0, 60, 0), -1}, {5 * Ms, NoteOn(0, 60, 90), -1}}},
        {"each channel from its own strikes",
         {{0, NoteOn(0, 60, 90), -1}, {4 * Ms, NoteOn(1, 60, 90), -1}, {6 * Ms, NoteOff(0, 60, 0), 6 * Ms},
          {7 * Ms, NoteOff(1, 60, 0), 3 * Ms}, {10 * Ms, NoteOn(1, 60, 90), 6 * Ms}}},
        {"other notes and messages on the key move nothing",
         {{0, NoteOn(0, 60, 90), -1}, {1 * Ms, NoteOn(0, 61, 90), -1}, {2 * Ms, ShortMessage(0xA0, 60, 40), -1},
          {3 * Ms, ShortMessage(0xB0, 60, 40), -1}, {5 * Ms, NoteOn(0, 60, 90), 5 * Ms}}},
        {"a velocity byte above 127 is no strike",
         {{0, NoteOn(0, 60, 90), -1}, {2 * Ms, ShortMessage(0x90, 60, 0x80), 2 * Ms}, {5 * Ms, NoteOn(0, 60, 90), 5 * Ms}}},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A log for each case, as strikes kept from the last one would give the first step a gap.
        EventLog log;
        log.Restart(0);
        for (const GapStep& step : c.steps)
            log.Append(step.micros, step.message);
        // Messages that are not notes take an entry too, so log index and step index match. The
        // assertion stops the test before At could be asked for an entry that is not there.
        ASSERT_EQ(log.Size(), c.steps.size());
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(log.At(i).gapMicros, c.steps[i].gap) << "step " << i;
    }
}

// Events logged at the first window, each step with the flags it must have once judged again at
// another.
struct WindowChange {
    const char* name;
    std::uint32_t windowMs;
    std::vector<Step> steps;
};

// A new window judges every event held again: flags and counts follow it, and going back to the
// first window gives back the first flags.
TEST(TimingRulesTest, ChangingTheWindowJudgesTheLogAgain)
{
    // A new window can change the source as well as the flag. At 30 ms the 4 on key 42 is traced
    // to the 100 on key 40; at 5 ms that strike is out of reach and the 20 on key 41, 2 ms back,
    // takes its place. In the widest case the 110 passes at first against the 30 before it, then
    // is flagged because the 120 comes into the window and 240 exceeds 110.
    const std::vector<WindowChange> cases = {
        {"wider: strikes 40 ms apart", 50,
         {{0, NoteOn(0, 60, 90)}, {40 * Ms, NoteOn(0, 60, 90), true}, {80 * Ms, NoteOn(0, 60, 90), true}}},
        {"narrower: strikes 10 ms apart", 5, {{0, NoteOn(0, 60, 90)}, {10 * Ms, NoteOn(0, 60, 90)}}},
        {"wider: crosstalk 40 ms after its source", 50,
         {{0, NoteOn(0, 40, 100)}, {40 * Ms, NoteOn(0, 41, 20), false, 40, 40 * Ms},
          {45 * Ms, NoteOn(0, 42, 10), false, 40, 45 * Ms}}},
        {"narrower: crosstalk 10 ms after its source", 5,
         {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 41, 20)}, {12 * Ms, NoteOn(0, 42, 4), false, 41, 2 * Ms}}},
        {"wider: the echo after a flam's main stroke", 50,
         {{0, NoteOn(9, 38, 30)}, {40 * Ms, NoteOn(9, 38, 110)}, {75 * Ms, NoteOn(9, 38, 40), true}}},
        {"widest: a flam's main stroke within the window of a louder strike", 200,
         {{0, NoteOn(9, 38, 120)}, {100 * Ms, NoteOn(9, 38, 30), true}, {150 * Ms, NoteOn(9, 38, 110), true}}},
        {"narrowest, other messages among the strikes", 5,
         {{0, NoteOn(0, 60, 90)}, {1 * Ms, NoteOff(0, 60, 0)}, {2 * Ms, ShortMessage(0xB0, 7, 100)},
          {6 * Ms, NoteOn(0, 60, 90)}, {8 * Ms, NoteOn(0, 60, 90), true}}},
    };
    for (const WindowChange& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        log.Restart(0);
        for (const Step& step : c.steps)
            log.Append(step.micros, step.message);
        // Verdicts under the window the log starts with, copied before the change so that the way
        // back can be compared with them.
        std::vector<TimingVerdict> first;
        for (std::size_t i = 0; i < log.Size(); ++i)
            first.push_back(log.At(i).verdict);

        log.SetWindowMs(c.windowMs);
        EXPECT_EQ(log.Rules().WindowMs(), c.windowMs);
        ASSERT_EQ(log.Size(), c.steps.size());
        // The expected counts are rebuilt from the steps' flags. Counts that were added to,
        // instead of started afresh, when the log is judged again would come out too high.
        std::uint32_t doubleTriggers[128] = {};
        // A 128 by 128 table laid flat, source note times 128 plus the note struck: 40 to 41 is at
        // 5161.
        std::vector<std::uint32_t> pairs(128 * 128, 0);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            ExpectVerdict(log.At(i).verdict, step, i);
            const auto note = static_cast<std::size_t>((step.message >> 8) & 0x7F);
            doubleTriggers[note] += step.doubleTrigger ? 1 : 0;
            if (step.crosstalkFrom >= 0)
                ++pairs[static_cast<std::size_t>(step.crosstalkFrom) * 128 + note];
        }
        for (int note = 0; note < 128; ++note)
            EXPECT_EQ(log.Rules().DoubleTriggers(note), doubleTriggers[note]) << "note " << note;
        // The limit is the number of possible pairs, so the list cannot be cut short.
        const std::vector<CrosstalkPair> linked = log.Rules().MostFrequentCrosstalk(128 * 128);
        std::size_t linkedPairs = 0;
        for (std::uint32_t count : pairs)
            linkedPairs += count != 0 ? 1 : 0;
        // Needed beside the loop below, which looks just at pairs the rules returned: a pair
        // missing from the list shows up here.
        EXPECT_EQ(linked.size(), linkedPairs);
        for (const CrosstalkPair& pair : linked)
            EXPECT_EQ(pair.count, pairs[static_cast<std::size_t>(pair.from) * 128 + static_cast<std::size_t>(pair.to)])
                << pair.from << " to " << pair.to;

        // The verdicts must be worked out again from the messages held; flags dropped by a
        // narrower window have to reappear.
        log.SetWindowMs(TimingRules::DefaultWindowMs);
        for (std::size_t i = 0; i < log.Size(); ++i) {
            EXPECT_EQ(log.At(i).verdict.doubleTrigger, first[i].doubleTrigger) << "back, step " << i;
            EXPECT_EQ(log.At(i).verdict.crosstalkFrom, first[i].crosstalkFrom) << "back, step " << i;
            EXPECT_EQ(log.At(i).verdict.crosstalkAfterMicros, first[i].crosstalkAfterMicros) << "back, step " << i;
        }
    }
}

TEST(TimingRulesTest, ResetForgetsNotesAndCountsAndKeepsTheWindow)
{
    TimingRules rules;
    // Any value other than the default, so that a reset which also restored the window would be
    // noticed.
    rules.SetWindowMs(100);
    Judge(rules, {"before",
                  {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 40, 100), true}, {20 * Ms, NoteOn(0, 41, 10), false, 40, 10 * Ms}}});
    // The next times start at 5 ms, before the last strike above. If old strikes were kept, the 20
    // on key 40 would be flagged against the 100s.
    rules.Reset();
    EXPECT_EQ(rules.WindowMs(), 100u);
    EXPECT_EQ(rules.DoubleTriggers(40), 0u);
    EXPECT_TRUE(rules.MostFrequentCrosstalk().empty());
    // Times start again from anywhere, even earlier ones.
    Judge(rules, {"after",
                  {{5 * Ms, NoteOn(0, 40, 20)}, {60 * Ms, NoteOn(0, 40, 20), true}, {61 * Ms, NoteOn(0, 41, 5), false, 40, 1 * Ms}}});
    // One and not two: the double trigger from before the reset is gone. The new one has a gap of
    // 55 ms, which is flagged at 100 ms but would not be at the default 30.
    EXPECT_EQ(rules.DoubleTriggers(40), 1u);
    ASSERT_EQ(rules.MostFrequentCrosstalk().size(), 1u);
    EXPECT_EQ(rules.MostFrequentCrosstalk()[0].count, 1u);
}

// The rules read plainly, over the strikes of the widest window: what they must find in a strike
// at micros.
TimingVerdict PlainVerdict(const std::vector<Step>& strikes, std::uint64_t micros, std::uint32_t message, std::uint64_t window)
{
    // The strikes must be in time order and none later than micros: the differences are unsigned,
    // and a later strike would wrap to a huge age and end the walk at once.
    const std::uint32_t channel = message & 0x0F;
    const int note = static_cast<int>(message >> 8 & 0x7F);
    const std::uint32_t velocity = message >> 16 & 0x7F;
    TimingVerdict verdict;
    // Velocity of the best source so far, 0 until one is found.
    std::uint32_t sourceVelocity = 0;
    // Newest first, back to the widest window.
    for (auto strike = strikes.rbegin(); strike != strikes.rend() && micros - strike->micros < TimingRules::MaxWindowMs * Ms; ++strike) {
        const std::uint32_t velocityThere = strike->message >> 16 & 0x7F;
        const int noteThere = static_cast<int>(strike->message >> 8 & 0x7F);
        // Skips instead of stopping, since strikes of other channels are interleaved in the list.
        if ((strike->message & 0x0F) != channel || micros - strike->micros >= window)
            continue;
        if (noteThere == note) {
            // One strike more than half as loud is enough, and the || keeps that finding when
            // softer ones follow in the walk. A 110 after a 30 is not flagged, as 60 is not above
            // 110.
            verdict.doubleTrigger = verdict.doubleTrigger || 2 * velocityThere > velocity;
        } else if (velocityThere >= 4 * velocity && velocityThere >= sourceVelocity) {
            // In time order: of equally loud strikes the latest, and of those at one time the higher note.
            const auto after = static_cast<std::uint32_t>(micros - strike->micros);
            // The first source found is louder than 0 and gets in by the first test, so the other
            // two compare against a real source. Going back in time, an equally loud older strike
            // has a larger age and loses; with 30 and 70 struck at one time, 70 is kept whichever
            // comes first.
            if (velocityThere > sourceVelocity || after < verdict.crosstalkAfterMicros
                || (after == verdict.crosstalkAfterMicros && noteThere > verdict.crosstalkFrom)) {
                sourceVelocity = velocityThere;
                verdict.possibleCrosstalk = true;
                verdict.crosstalkFrom = static_cast<std::int16_t>(noteThere);
                verdict.crosstalkAfterMicros = after;
            }
        }
    }
    return verdict;
}

// Random playing on a few pads of three channels, with Note Offs, times that stand still, long
// pauses and window changes, against the rules read plainly; the counts too.
TEST(TimingRulesTest, AgreeWithThePlainReadingOnRandomPlaying)
{
    // The fixed seed lets a failing event number be found again with the same build.
    std::mt19937 random(20240611);
    const auto below = [&random](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    TimingRules rules;
    std::vector<Step> strikes;
    std::uint32_t doubleTriggers[128] = {};
    std::vector<std::uint32_t> pairs(128 * 128, 0);
    std::uint64_t micros = 0;
    for (int i = 0; i < 20000; ++i) {
        // About once in 500 events. The + 1 lets the widest window itself be drawn.
        if (below(500) == 0)
            rules.SetWindowMs(TimingRules::MinWindowMs + below(TimingRules::MaxWindowMs - TimingRules::MinWindowMs + 1));
        // Time never runs back here, as PlainVerdict requires. One step in a hundred is 2^25
        // microseconds, or 20 ms less, which a time cut to 25 bits would take for no pause or a
        // step back. The others are 0 to 14,997 microseconds, and at least a quarter of them are
        // 0, giving strikes at one time.
        micros += below(100) == 0 ? Bits25 - below(2) * 20 * Ms : below(4) * below(5000);
        const int channels[] = {0, 1, 9};
        const int channel = channels[below(3)];
        // Six notes, 36 to 41, on three channels, few enough that repeats and neighbours often
        // fall within a window.
        const int note = 36 + static_cast<int>(below(6));
        // Three Note Ons in four have a velocity of 1 to 40 and the rest anything from 0 to 127,
        // so loud strikes stand among soft ones. A velocity of 0 is no strike and must get the
        // empty verdict.
        const std::uint32_t message = below(5) == 0 ? NoteOff(channel, note, 64)
                                                    : NoteOn(channel, note, static_cast<int>(below(4) == 0 ? below(128) : 1 + below(40)));
        // Worked out before the strike joins the list, or it would count as its own double
        // trigger. It reads the window from the rules, so window changes apply to both sides.
        const TimingVerdict expected =
            IsStrike(message) ? PlainVerdict(strikes, micros, message, rules.WindowMs() * Ms) : TimingVerdict{};
        const TimingVerdict verdict = rules.Judge(micros, message);
        // Assertions that end the test, so the event reported is the first on which the two
        // readings differ.
        ASSERT_EQ(verdict.doubleTrigger, expected.doubleTrigger) << "event " << i;
        ASSERT_EQ(verdict.possibleCrosstalk, expected.possibleCrosstalk) << "event " << i;
        ASSERT_EQ(verdict.crosstalkFrom, expected.crosstalkFrom) << "event " << i;
        ASSERT_EQ(verdict.crosstalkAfterMicros, expected.crosstalkAfterMicros) << "event " << i;
        // Just strikes are kept, since PlainVerdict reads whatever is in the list as one.
        if (IsStrike(message))
            strikes.push_back({micros, message});
        doubleTriggers[note] += verdict.doubleTrigger ? 1 : 0;
        if (verdict.possibleCrosstalk)
            ++pairs[static_cast<std::size_t>(verdict.crosstalkFrom) * 128 + static_cast<std::size_t>(note)];
    }
    std::size_t flagged = 0;
    for (int note = 0; note < 128; ++note) {
        EXPECT_EQ(rules.DoubleTriggers(note), doubleTriggers[note]) << "note " << note;
        flagged += doubleTriggers[note];
    }
    // Guards against a run in which nothing was flagged, where zero counts would agree without
    // testing much. The check that the pairs are not empty does the same for crosstalk.
    EXPECT_GT(flagged, 0u);
    const std::vector<CrosstalkPair> linked = rules.MostFrequentCrosstalk(128 * 128);
    EXPECT_FALSE(linked.empty());
    for (const CrosstalkPair& pair : linked)
        EXPECT_EQ(pair.count, pairs[static_cast<std::size_t>(pair.from) * 128 + static_cast<std::size_t>(pair.to)])
            << pair.from << " to " << pair.to;
}

TEST(TimingRulesTest, AlwaysAtMaximum)
{
    struct Row {
        KeyRecord key;
        bool expected;
    };
    // The key must have at least three hits with its least velocity at 127: two hits at 127 are
    // too few, and a single 126 among three is enough to fail. 10,000 hits sum to 1,270,000, which
    // fits in the 21 bits of the mask and so is unchanged by it.
    const Row rows[] = {
        {{3, 127, 127, 381}, true},
        {{10000, 127, 127, 1270000 & 0x1FFFFF}, true},
        {{2, 127, 127, 254}, false},
        {{3, 126, 127, 380}, false},
        {{0, 0, 0, 0}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AlwaysAtMaximum(row.key), row.expected) << row.key.hits << " hits, least " << row.key.minimum;
}

}  // namespace
