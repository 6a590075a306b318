// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "RankTestReference.h"
#include "SkewedStrikes.h"
#include "results/MannWhitneyU.h"

namespace {

// Checks MannWhitneyUTest, which compares two sets of strikes given as counts per velocity, in
// three ways: against SciPy's answers, against one result worked by hand, and against itself with
// the two sides swapped. Cases builds the table that the SciPy and the swap tests both run, from
// hand-written counts, seeded random strikes and counters at their cap. The SciPy test sends all
// its questions in one call and matches the answers to the cases by index, so the order of the
// table must hold throughout.
VelocityCounts Counts(const std::vector<std::pair<int, std::uint32_t>>& hits)
{
    // Velocities not listed stay at zero; one listed twice keeps its last count, not the sum.
    VelocityCounts counts{};
    for (auto [velocity, count] : hits)
        counts[static_cast<std::size_t>(velocity)] = count;
    return counts;
}

// Each call seeds its own generator, so a row of the table doesn't depend on the rows built before
// it.
VelocityCounts Skewed(std::uint64_t seed, std::uint64_t strikes, int shift = 0)
{
    return SkewedStrikes(seed).Counts(strikes, shift);
}

// Every velocity from `first` on at the counter's cap.
VelocityCounts FullFrom(int first)
{
    VelocityCounts counts{};
    for (int velocity = first; velocity < 128; ++velocity)
        counts[static_cast<std::size_t>(velocity)] = MaxHitsPerCounter;
    return counts;
}

struct Case {
    const char* name;
    VelocityCounts first;
    VelocityCounts second;
};

// A row added here must suit both tests that run the table: where its p is below 0.01, its means
// must lie the same way round as its ranks.
std::vector<Case> Cases()
{
    VelocityCounts fewerSoftest = FullFrom(1);
    fewerSoftest[1] = 7000;
    return {
        {"ties on a few velocities", Counts({{60, 5}, {64, 12}, {70, 3}}), Counts({{64, 9}, {70, 8}, {72, 2}})},
        {"identical tests", Skewed(1, 300), Skewed(1, 300)},
        {"the same instrument twice", Skewed(2, 400), Skewed(3, 350)},
        {"a little softer, few strikes", Skewed(4, 20, -8), Skewed(5, 25)},
        {"one strike against many", Counts({{40, 1}}), Skewed(6, 500)},
        {"many against one loud strike", Skewed(7, 500), Counts({{120, 1}})},
        {"one strike each, apart", Counts({{30, 1}}), Counts({{31, 1}})},
        {"one strike each, tied", Counts({{30, 1}}), Counts({{30, 1}})},
        {"every strike on one velocity", Counts({{64, 10}}), Counts({{64, 25}})},
        {"every first strike softer", Counts({{10, 3}, {20, 4}}), Counts({{90, 5}})},
        {"one velocity each, a step apart, 10,000 a side", Counts({{50, 10000}}), Counts({{51, 10000}})},
        {"two velocities, 10,000 a side", Counts({{50, 5000}, {51, 5000}}), Counts({{50, 4800}, {51, 5200}})},
        {"10,000 strikes a side, the same instrument", Skewed(8, 10000), Skewed(9, 10000)},
        {"10,000 strikes a side, one step softer", Skewed(10, 10000, -1), Skewed(11, 10000)},
        {"10,000 strikes a side, twelve steps softer", Skewed(12, 10000, -12), Skewed(13, 10000)},
        {"every velocity at the counter's cap against the loud half at it", FullFrom(1), FullFrom(64)},
        {"every velocity at the counter's cap in both", FullFrom(1), FullFrom(1)},
        {"every velocity at the counter's cap against 3,000 fewer of the softest", FullFrom(1), fewerSoftest},
        {"note-offs are left out", Counts({{0, 500}, {60, 4}, {61, 6}}), Counts({{0, 7}, {61, 3}, {65, 9}})},
        {"no strike in the first", Counts({{0, 12}}), Skewed(14, 50)},
        {"no strike in the second", Skewed(15, 50), Counts({})},
        {"no strike in either", Counts({}), Counts({})},
    };
}

// SciPy's U and p for the same strikes as raw samples, within 1e-9 of p, and as close relative
// to a p far below 1e-9: the largest samples test the sums, the smallest and the tied ones the
// corrections.
TEST(MannWhitneyUTest, AgreesWithScipy)
{
    const std::vector<Case> cases = Cases();
    std::vector<std::string> questions;
    for (const auto& c : cases)
        questions.push_back(MannWhitneyQuestion(c.first, c.second));
    const std::vector<std::string> answers = AskReference(questions);
    // Stops here on a short list, before answers is indexed by case.
    ASSERT_EQ(answers.size(), cases.size()) << (answers.empty() ? "no answer" : answers.front());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        SCOPED_TRACE("SciPy: " + answers[i]);
        const std::optional<MannWhitneyU> ours = MannWhitneyUTest(cases[i].first, cases[i].second);
        // The answer where a side has no strike above velocity 0: there is no U to compare, so
        // ours must be empty too.
        if (answers[i] == "refused") {
            EXPECT_FALSE(ours.has_value());
            continue;
        }
        ASSERT_TRUE(ours.has_value());
        std::istringstream answer(answers[i]);
        double u = 0;
        double p = 0;
        ASSERT_TRUE(answer >> u >> p);
        // U counts pairs, a tie as one half, so a double holds it exactly at these sizes and no
        // tolerance is needed.
        EXPECT_EQ(ours->u, u);
        EXPECT_NEAR(ours->p, p, 1e-9);
        // The absolute bound above would let 0 pass for a p of 1e-50; this one scales with p.
        EXPECT_LE(std::abs(ours->p - p), 1e-9 * p);
        EXPECT_EQ(ours->p, std::erfc(std::abs(ours->z) / std::sqrt(2.0)));
    }
}

// U = 0 of first 10 20 30 against second 40 50: mean 3, variance 2·3/12·6 = 3, no ties;
// z = (0 - 3 + 0.5)/√3, p = erfc(|z|/√2).
TEST(MannWhitneyUTest, WorkedByHand)
{
    const auto result = MannWhitneyUTest(Counts({{10, 1}, {20, 1}, {30, 1}}), Counts({{40, 1}, {50, 1}}));
    ASSERT_TRUE(result.has_value());
    // None of the 3 · 2 = 6 pairs has the first side louder.
    EXPECT_EQ(result->u, 0);
    EXPECT_DOUBLE_EQ(result->z, -2.5 / std::sqrt(3.0));
    EXPECT_NEAR(result->p, 0.14891467317876567, 1e-15);
}

// The tests' order turns U into n1·n2 - U and z into -z and keeps p; z is positive when the first
// test plays louder.
TEST(MannWhitneyUTest, SwappedTestsMirrorTheResult)
{
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto forward = MannWhitneyUTest(c.first, c.second);
        const auto backward = MannWhitneyUTest(c.second, c.first);
        ASSERT_EQ(forward.has_value(), backward.has_value());
        if (!forward)
            continue;
        const VelocityStatistics first = ComputeVelocityStatistics(c.first);
        const VelocityStatistics second = ComputeVelocityStatistics(c.second);
        // Each pair goes to one side or is halved: the hand-worked samples give 0 + 6 = 6, two
        // tied single strikes 0.5 + 0.5 = 1.
        EXPECT_EQ(forward->u + backward->u, static_cast<double>(first.count * second.count));
        // Holds only if the 0.5 correction moves U towards its mean from either side: 0 - 3 + 0.5
        // = -2.5 and 6 - 3 - 0.5 = 2.5.
        EXPECT_EQ(forward->z, -backward->z);
        EXPECT_EQ(forward->p, backward->p);
        // Ranks and means can disagree when the difference is weak: 1 1 100 against 2 2 2 has the
        // higher mean, yet wins 3 of 9 pairs, below the expected 4.5.
        if (forward->p < 0.01) {
            EXPECT_EQ(forward->z > 0, first.mean > second.mean);
        }
    }
}

}  // namespace
