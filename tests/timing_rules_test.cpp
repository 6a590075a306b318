// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TallyMessages.h"
#include "events/TimingRules.h"

namespace {

// Feeds timed MIDI messages to TimingRules and checks which notes it reports as double triggers or
// as crosstalk from another key. Most tests are tables: a Step pairs a message with the verdict it
// must get, and Judge plays a case's steps in order, because each verdict depends on the strikes
// before it. RunEach gives every case new rules, while the tests of counts, window changes and
// Reset keep one object across several calls. Times are in microseconds, so windows in
// milliseconds are multiplied by this constant.
constexpr std::uint64_t Ms = 1000;

// One message and what the rules must find in it.
struct Step {
    // A point on the case's own clock, not the gap since the previous step: strikes at 20, 45 and
    // 80 ms are 25 and 35 ms apart.
    std::uint64_t micros;
    std::uint32_t message;
    bool doubleTrigger = false;
    // The key of the louder strike. Judge derives the expected flag from it (0 or above means
    // crosstalk) and also requires the verdict itself to hold -1 when there is none.
    int crosstalkFrom = -1;  // -1: no crosstalk
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// The rules come in by reference, so strikes and counts from an earlier call still matter in the
// next. The checks do not stop at a failure, so the later steps are still played, and the trace
// names the case.
void Judge(TimingRules& rules, const Case& c)
{
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        const TimingVerdict verdict = rules.Judge(step.micros, step.message);
        EXPECT_EQ(verdict.doubleTrigger, step.doubleTrigger) << "step " << i;
        EXPECT_EQ(verdict.possibleCrosstalk, step.crosstalkFrom >= 0) << "step " << i;
        EXPECT_EQ(verdict.crosstalkFrom, step.crosstalkFrom) << "step " << i;
    }
}

void RunEach(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // New for each case: most cases start again at time 0, where strikes left by the case
        // before would spoil the verdicts.
        TimingRules rules;
        Judge(rules, c);
    }
}

// The default window of 30 ms excludes its end: a gap of 29,999 microseconds is a double trigger,
// 30,000 is not. In the last case the strike at 0 is taken as at 50 ms, so the one at 79 ms comes
// 29 ms after it and still counts.
TEST(TimingRulesTest, DoubleTriggers)
{
    RunEach({
        {"just under the window", {{0, NoteOn(0, 60, 90)}, {30 * Ms - 1, NoteOn(0, 60, 90), true}}},
        {"at the window", {{0, NoteOn(0, 60, 90)}, {30 * Ms, NoteOn(0, 60, 90)}}},
        {"over the window", {{0, NoteOn(0, 60, 90)}, {30 * Ms + 1, NoteOn(0, 60, 90)}}},
        {"same time", {{5 * Ms, NoteOn(0, 60, 90)}, {5 * Ms, NoteOn(0, 60, 90), true}}},
        {"another channel, same key", {{0, NoteOn(2, 60, 90)}, {10 * Ms, NoteOn(9, 60, 90), true}}},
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
        {"a time that runs back counts as the latest",
         {{50 * Ms, NoteOn(0, 60, 90)}, {0, NoteOn(0, 60, 90), true}, {79 * Ms, NoteOn(0, 60, 90), true}}},
    });
}

// A note is crosstalk when four times its velocity is at most the source's: 25 against 100 is, 26
// (104) is not. Ties are tried with the later source on the lower and on the higher key, so that
// the order of keys cannot decide. In the last case 7 is judged against 30 (28 is enough), as the
// 120 is already 50 ms old.
TEST(TimingRulesTest, Crosstalk)
{
    RunEach({
        {"a quarter as loud", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 41, 25), false, 40}}},
        {"just over a quarter", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 41, 26)}}},
        {"smallest velocities", {{0, NoteOn(0, 40, 4)}, {1 * Ms, NoteOn(0, 41, 1), false, 40}}},
        {"smallest velocities, too soft a source", {{0, NoteOn(0, 40, 3)}, {1 * Ms, NoteOn(0, 41, 1)}}},
        {"just under the window", {{0, NoteOn(0, 40, 100)}, {30 * Ms - 1, NoteOn(0, 41, 20), false, 40}}},
        {"at the window", {{0, NoteOn(0, 40, 100)}, {30 * Ms, NoteOn(0, 41, 20)}}},
        {"other channels", {{0, NoteOn(3, 40, 100)}, {10 * Ms, NoteOn(12, 41, 20), false, 40}}},
        {"same key is a double trigger, not crosstalk", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(1, 40, 20), true}}},
        {"velocity 0 is not judged", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 41, 0)}}},
        {"the loudest of several sources",
         {{0, NoteOn(0, 40, 90)}, {2 * Ms, NoteOn(0, 50, 120)}, {4 * Ms, NoteOn(0, 60, 100)},
          {10 * Ms, NoteOn(0, 41, 20), false, 50}}},
        {"the latest of equally loud sources",
         {{0, NoteOn(0, 70, 100)}, {5 * Ms, NoteOn(0, 30, 100)}, {10 * Ms, NoteOn(0, 41, 20), false, 30}}},
        {"the latest of equally loud sources, on the higher key",
         {{0, NoteOn(0, 30, 100)}, {5 * Ms, NoteOn(0, 70, 100)}, {10 * Ms, NoteOn(0, 41, 20), false, 70}}},
        {"a source's latest strike decides which is latest",
         {{0, NoteOn(0, 70, 100)}, {5 * Ms, NoteOn(0, 30, 100)}, {8 * Ms, NoteOn(0, 70, 100), true},
          {10 * Ms, NoteOn(0, 41, 20), false, 70}}},
        {"a loud strike still in the window outweighs a softer one after it on that key",
         {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 40, 30), true}, {20 * Ms, NoteOn(0, 41, 25), false, 40}}},
        {"a loud strike that has left the window does not",
         {{0, NoteOn(0, 40, 100)}, {25 * Ms, NoteOn(0, 40, 50), true}, {35 * Ms, NoteOn(0, 41, 20)}}},
        {"a soft note after a soft one is not judged against an old loud one",
         {{0, NoteOn(0, 40, 120)}, {40 * Ms, NoteOn(0, 41, 30)}, {50 * Ms, NoteOn(0, 42, 7), false, 41}}},
    });
}

TEST(TimingRulesTest, CountsPerKeyAndMostFrequentPairs)
{
    TimingRules rules;
    // Each group a second apart from the next, so that groups do not meet.
    std::uint64_t at = 0;
    // Plays a loud note and, 5 ms later, one a tenth as loud, which makes one crosstalk each time;
    // it moves the shared clock on by a second per round.
    const auto pair = [&](int from, int to, int times) {
        for (int i = 0; i < times; ++i, at += 1000 * Ms) {
            rules.Judge(at, NoteOn(0, from, 100));
            rules.Judge(at + 5 * Ms, NoteOn(0, to, 10));
        }
    };
    pair(50, 51, 1);
    pair(10, 11, 3);
    pair(20, 21, 1);
    pair(30, 31, 2);
    pair(5, 6, 1);
    pair(40, 41, 1);
    // The second and third strikes make two double triggers on key 70. Key 71 is just as loud, so
    // it adds no crosstalk pair to the six above.
    rules.Judge(at, NoteOn(0, 70, 60));
    rules.Judge(at + 1 * Ms, NoteOn(0, 70, 60));
    rules.Judge(at + 2 * Ms, NoteOn(0, 70, 60));
    rules.Judge(at + 3 * Ms, NoteOn(0, 71, 60));

    EXPECT_EQ(rules.DoubleTriggers(70), 2u);
    EXPECT_EQ(rules.DoubleTriggers(71), 0u);
    EXPECT_EQ(rules.DoubleTriggers(10), 0u);
    const std::vector<CrosstalkPair> top = rules.MostFrequentCrosstalk();
    // Highest count first, equal counts by ascending key, whatever order they were played in. The
    // default limit is five, so 50 to 51 drops out although it came first.
    const std::vector<std::vector<std::uint32_t>> expected = {{10, 11, 3}, {30, 31, 2}, {5, 6, 1}, {20, 21, 1}, {40, 41, 1}};
    ASSERT_EQ(top.size(), expected.size());
    for (std::size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ((std::vector<std::uint32_t>{static_cast<std::uint32_t>(top[i].from), static_cast<std::uint32_t>(top[i].to),
                                              top[i].count}),
                  expected[i])
            << "rank " << i;
    EXPECT_EQ(rules.MostFrequentCrosstalk(100).size(), 6u);
    EXPECT_EQ(rules.MostFrequentCrosstalk(0).size(), 0u);
}

TEST(TimingRulesTest, WindowIsClampedAndAppliesToTheNotesJudgedFromThen)
{
    TimingRules rules;
    EXPECT_EQ(rules.WindowMs(), 30u);
    rules.SetWindowMs(1);
    EXPECT_EQ(rules.WindowMs(), 5u);
    rules.SetWindowMs(1000);
    EXPECT_EQ(rules.WindowMs(), 200u);

    rules.SetWindowMs(10);
    Judge(rules, {"narrow", {{0, NoteOn(0, 60, 100)}, {15 * Ms, NoteOn(0, 60, 100)}, {26 * Ms, NoteOn(0, 61, 20)}}});
    // Strikes from before a widening count under the new window.
    rules.SetWindowMs(200);
    // 190 ms is 175 ms after the strike at 15 ms, and 380 ms is 190 ms after that: both lie inside
    // 200 ms only.
    Judge(rules, {"wide", {{190 * Ms, NoteOn(0, 60, 100), true}, {380 * Ms, NoteOn(0, 62, 20), false, 60}}});
    rules.SetWindowMs(5);
    // Gaps of 4 and 5 ms: the end of the narrowest window is excluded too.
    Judge(rules, {"narrow again", {{384 * Ms, NoteOn(0, 62, 20), true}, {389 * Ms, NoteOn(0, 62, 20)}}});
}

TEST(TimingRulesTest, ResetForgetsNotesAndCountsAndKeepsTheWindow)
{
    TimingRules rules;
    rules.SetWindowMs(100);
    Judge(rules, {"before", {{0, NoteOn(0, 40, 100)}, {10 * Ms, NoteOn(0, 40, 100), true}, {20 * Ms, NoteOn(0, 41, 10), false, 40}}});
    // The next strike on key 40 must not be a double trigger. The one at 60 ms, 55 ms later, must
    // be, which shows that the window is still 100 ms and not the default 30.
    rules.Reset();
    EXPECT_EQ(rules.WindowMs(), 100u);
    EXPECT_EQ(rules.DoubleTriggers(40), 0u);
    EXPECT_TRUE(rules.MostFrequentCrosstalk().empty());
    // Times start again from anywhere, even earlier ones.
    Judge(rules, {"after", {{5 * Ms, NoteOn(0, 40, 20)}, {60 * Ms, NoteOn(0, 40, 20), true}, {61 * Ms, NoteOn(0, 41, 5), false, 40}}});
    EXPECT_EQ(rules.DoubleTriggers(40), 1u);
    ASSERT_EQ(rules.MostFrequentCrosstalk().size(), 1u);
    EXPECT_EQ(rules.MostFrequentCrosstalk()[0].count, 1u);
}

TEST(TimingRulesTest, AlwaysAtMaximum)
{
    struct Row {
        KeyRecord key;
        bool expected;
    };
    // Hits, minimum, maximum and sum. It takes at least three hits, all at 127: two are too few,
    // and a single 126 among three is enough to fail.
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
