// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "SkewedStrikes.h"
#include "results/HolmCorrection.h"
#include "results/KeyComparison.h"
#include "results/MannWhitneyU.h"

namespace {

using KeyCounts = std::array<VelocityCounts, 128>;

constexpr int LowestKey = 21;   // A0
constexpr int HighestKey = 108;  // C8
constexpr int Seeds = 20;

VelocityCounts Counts(const std::vector<std::pair<int, std::uint32_t>>& hits)
{
    VelocityCounts counts{};
    for (auto [velocity, count] : hits)
        counts[static_cast<std::size_t>(velocity)] = count;
    return counts;
}

// One test of an 88-key instrument: a few hundred strikes on every key, all of one distribution;
// key 60 played `shift` steps louder.
std::unique_ptr<KeyCounts> PlayedTest(SkewedStrikes& strikes, int shift = 0)
{
    auto keys = std::make_unique<KeyCounts>();
    for (int key = LowestKey; key <= HighestKey; ++key)
        (*keys)[key] = strikes.Counts(strikes.Between(200, 600), key == 60 ? shift : 0);
    return keys;
}

std::vector<int> KeysThatDiffer(const std::array<KeyComparison, 128>& keys)
{
    std::vector<int> differing;
    for (int key = 0; key < 128; ++key)
        if (keys[key].differs)
            differing.push_back(key);
    return differing;
}

// Two tests of one unchanged instrument: with the correction, a comparison flags some key by chance
// about once in a hundred, so at most one of twenty seeds may. The raw p values, tested alone at the
// same level, flag about one key in a hundred: some keys over the 20 · 88 compared.
TEST(KeyComparisonTest, TheSameInstrumentTwiceFlagsNoKeyInNineteenOfTwentySeeds)
{
    int seedsWithAFlag = 0;
    int rawBelowLevel = 0;
    for (int seed = 1; seed <= Seeds; ++seed) {
        SCOPED_TRACE(seed);
        SkewedStrikes strikes(static_cast<std::uint64_t>(seed));
        const auto first = PlayedTest(strikes);
        const auto second = PlayedTest(strikes);
        const auto keys = CompareKeyVelocities(*first, *second);
        for (int key = 0; key < 128; ++key) {
            EXPECT_EQ(keys[key].compared, key >= LowestKey && key <= HighestKey) << "key " << key;
            rawBelowLevel += keys[key].p < DifferenceLevel;
        }
        seedsWithAFlag += !KeysThatDiffer(keys).empty();
    }
    EXPECT_LE(seedsWithAFlag, 1);
    EXPECT_GE(rawBelowLevel, 4);
    EXPECT_LE(rawBelowLevel, 40);
}

// Key 60 played 12 steps softer in the second test is flagged, with its medians 12 apart or near,
// in every seed; no other key is, in at least nineteen of twenty.
TEST(KeyComparisonTest, AKeyPlayedTwelveStepsSofterIsTheOneFlagged)
{
    int seedsWithAnotherFlag = 0;
    for (int seed = 1; seed <= Seeds; ++seed) {
        SCOPED_TRACE(seed);
        SkewedStrikes strikes(static_cast<std::uint64_t>(seed));
        const auto first = PlayedTest(strikes);
        const auto second = PlayedTest(strikes, -12);
        const auto keys = CompareKeyVelocities(*first, *second);
        EXPECT_TRUE(keys[60].differs);
        EXPECT_GE(keys[60].medianShift, -19);
        EXPECT_LE(keys[60].medianShift, -5);
        seedsWithAnotherFlag += KeysThatDiffer(keys) != std::vector<int>{60};
    }
    EXPECT_LE(seedsWithAnotherFlag, 1);
}

struct KeyCase {
    const char* name;
    VelocityCounts first;
    VelocityCounts second;
    bool compared;
    double firstMedian;
    double secondMedian;
    double medianShift;
};

// Keys of one comparison, each its own case. The compared keys' p is the U test's, adjusted among
// them alone as HolmAdjusted adjusts them; the others hold 1 and never differ.
TEST(KeyComparisonTest, EachKeyItsStrikesMediansAndAdjustedP)
{
    const std::vector<KeyCase> cases = {
        {"no strike in either", Counts({}), Counts({}), false, 0, 0, 0},
        {"struck in the second alone", Counts({}), Counts({{70, 20}}), false, 0, 70, 0},
        {"seven strikes against many", Counts({{50, 7}}), Counts({{90, 300}}), false, 50, 90, 40},
        // 60 60 60 60 70 70 70 70: midpoint 65; 50 x4, 80 x5: the fifth of nine, 80
        {"eight strikes, even and odd counts", Counts({{60, 4}, {70, 4}}), Counts({{50, 4}, {80, 5}}), true, 65, 80, 15},
        {"a key far softer in the second", Counts({{90, 40}, {100, 40}}), Counts({{40, 40}, {50, 41}}), true, 95, 50, -45},
        {"a key alike in both", Counts({{64, 30}, {65, 30}}), Counts({{64, 31}, {65, 30}}), true, 64.5, 64, -0.5},
        {"every strike tied", Counts({{64, 30}}), Counts({{64, 30}}), true, 64, 64, 0},
        {"the note-offs are no strikes", Counts({{0, 9000}, {30, 7}}), Counts({{30, 100}}), false, 30, 30, 0},
    };
    KeyCounts first{};
    KeyCounts second{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        first[i * 10] = cases[i].first;
        second[i * 10] = cases[i].second;
    }
    const auto keys = CompareKeyVelocities(first, second);

    std::vector<double> rawP;
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].compared)
            rawP.push_back(MannWhitneyUTest(cases[i].first, cases[i].second)->p);
    const std::vector<double> adjusted = HolmAdjusted(rawP);
    std::size_t nextCompared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const KeyComparison& key = keys[i * 10];
        EXPECT_EQ(key.firstStrikes, ComputeVelocityStatistics(cases[i].first).count);
        EXPECT_EQ(key.secondStrikes, ComputeVelocityStatistics(cases[i].second).count);
        EXPECT_EQ(key.compared, cases[i].compared);
        EXPECT_EQ(key.firstMedian, cases[i].firstMedian);
        EXPECT_EQ(key.secondMedian, cases[i].secondMedian);
        EXPECT_EQ(key.medianShift, cases[i].medianShift);
        if (!cases[i].compared) {
            EXPECT_EQ(key.p, 1);
            EXPECT_EQ(key.adjustedP, 1);
            EXPECT_FALSE(key.differs);
            continue;
        }
        EXPECT_EQ(key.p, rawP[nextCompared]);
        EXPECT_EQ(key.adjustedP, adjusted[nextCompared]);
        EXPECT_EQ(key.differs, adjusted[nextCompared] < DifferenceLevel);
        ++nextCompared;
    }
    EXPECT_EQ(KeysThatDiffer(keys), std::vector<int>{40});
    for (std::size_t key = 0; key < 128; ++key) {
        if (key % 10 != 0 || key / 10 >= cases.size()) {
            EXPECT_FALSE(keys[key].compared) << "key " << key;
        }
    }
}

}  // namespace
