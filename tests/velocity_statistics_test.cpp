// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "results/NoteName.h"
#include "results/VelocityStatistics.h"

namespace {

// Starts from an all-zero table, so velocities left out of hits count nothing. A velocity listed
// twice keeps its last count, not the sum, and each one must be a valid index, since it is used as
// it stands.
VelocityCounts Counts(const std::vector<std::pair<int, std::uint32_t>>& hits)
{
    VelocityCounts counts{};
    for (auto [velocity, count] : hits)
        counts[static_cast<std::size_t>(velocity)] = count;
    return counts;
}

// The braces for expected fill VelocityStatistics in member order: count, minimum, maximum, mean,
// median, standard deviation, most frequent, unique velocities. Reordering that struct would
// silently shift the values in the table.
struct Case {
    const char* name;
    VelocityCounts counts;
    VelocityStatistics expected;
};

// Worked by hand from the notes each case lists.
TEST(VelocityStatisticsTest, HandComputedCases)
{
    const std::vector<Case> cases = {
        {"no note", Counts({}), {0, 0, 0, 0, 0, 0, 0, 0}},
        {"note-offs alone are no sounding notes", Counts({{0, 12}}), {0, 0, 0, 0, 0, 0, 0, 0}},
        {"one note", Counts({{100, 1}}), {1, 100, 100, 100, 100, 0, 100, 1}},
        // 10 20 30 40: mean 25, median (20+30)/2, variance (225+25+25+225)/4 = 125
        {"even count, four velocities", Counts({{10, 1}, {20, 1}, {30, 1}, {40, 1}}),
         {4, 10, 40, 25, 25, 11.180339887498949, 10, 4}},
        // 1 1 1 127: mean 32.5, median 1, deviations 31.5 x3 and 94.5: variance (3*992.25+8930.25)/4
        {"odd spread, the note-offs left out", Counts({{0, 5}, {1, 3}, {127, 1}}),
         {4, 1, 127, 32.5, 1, 54.559600438419636, 1, 2}},
        // 64 64 100 100 100: mean 85.6, median 100, variance (2*21.6^2 + 3*14.4^2)/5 = 311.04
        {"odd count", Counts({{64, 2}, {100, 3}}), {5, 64, 100, 85.6, 100, 17.636326148038883, 100, 2}},
        // a tie for the most frequent goes to the lowest
        {"tie for the most frequent", Counts({{90, 2}, {30, 2}}), {4, 30, 90, 60, 60, 30, 30, 2}},
        // the two middle notes of 20,000 are 50 and 51
        {"full counters", Counts({{50, 10000}, {51, 10000}}), {20000, 50, 51, 50.5, 50.5, 0.5, 50, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VelocityStatistics s = ComputeVelocityStatistics(c.counts);
        EXPECT_EQ(s.count, c.expected.count);
        EXPECT_EQ(s.minimum, c.expected.minimum);
        EXPECT_EQ(s.maximum, c.expected.maximum);
        EXPECT_DOUBLE_EQ(s.mean, c.expected.mean);
        EXPECT_DOUBLE_EQ(s.median, c.expected.median);
        // The expected roots are rounded decimals, so they get a fixed tolerance, while mean and
        // median are held to a few units in the last place. The deviation divides by the number of
        // notes, not by one less: the root of 125 is 11.18.
        EXPECT_NEAR(s.standardDeviation, c.expected.standardDeviation, 1e-9);
        EXPECT_EQ(s.mostFrequent, c.expected.mostFrequent);
        EXPECT_EQ(s.uniqueVelocities, c.expected.uniqueVelocities);
    }
}

TEST(NoteNameTest, AsMusiciansWriteThem)
{
    // The octave is note / 12 - 1 and the remainder picks the name: 127 gives 10 - 1 = 9 and
    // remainder 7, hence G9. Black keys are written as sharps.
    const std::vector<std::pair<int, const char*>> names = {
        {0, "C-1"}, {1, "C#-1"}, {11, "B-1"}, {12, "C0"}, {21, "A0"}, {59, "B3"},
        {60, "C4"}, {61, "C#4"}, {69, "A4"}, {70, "A#4"}, {108, "C8"}, {127, "G9"},
    };
    for (auto [note, name] : names)
        EXPECT_EQ(NoteName(note), name) << "note " << note;
}

// Every name NoteName writes reads back as its note; flats, either case, and nothing else.
TEST(NoteNameTest, ReadBackAsTheirNotes)
{
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(NoteNumber(NoteName(note)), note) << NoteName(note);
    // The octave belongs to the letter and the accidental is applied afterwards: Cb4 is 60 - 1 =
    // 59 and B#3 is 59 + 1 = 60. The result must still lie in 0..127, so G#9 (128) and Cb-1 (-1)
    // are refused. A flat sign must be a small b, which is why bb3 reads and CB4 does not.
    const std::vector<std::pair<const char*, std::optional<int>>> names = {
        {"Eb3", 51},          {"eb3", 51},          {"bb3", 58},          {"Cb4", 59},          {"B#3", 60},
        {"d2", 38},           {"H2", std::nullopt}, {"G#9", std::nullopt}, {"Cb-1", std::nullopt}, {"C10", std::nullopt},
        {"C-2", std::nullopt}, {"C", std::nullopt}, {"C#", std::nullopt}, {"C4 ", std::nullopt}, {" C4", std::nullopt},
        {"CB4", std::nullopt}, {"C##4", std::nullopt}, {"60", std::nullopt}, {"", std::nullopt},
    };
    for (auto [name, note] : names)
        EXPECT_EQ(NoteNumber(name), note) << '"' << name << '"';
}

}  // namespace
