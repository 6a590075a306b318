// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "results/VelocityStatistics.h"

// Two velocity tests of one instrument (before and after a repair, say) compared key by key: each
// key's strikes in the first against those in the second by the Mann–Whitney U test
// (MannWhitneyU.h), the p values of all keys compared adjusted together by Holm's correction
// (HolmCorrection.h). Without the correction, two tests of one unchanged 88-key instrument would
// show about one key below a p of 0.01 in every comparison, by chance alone; with it, a key in
// one comparison out of a hundred.

// A key is compared when both tests struck it at least this often.
inline constexpr std::uint64_t LeastStrikesCompared = 8;
// A compared key differs when its adjusted p is below this.
inline constexpr double DifferenceLevel = 0.01;

struct KeyComparison {
    std::uint64_t firstStrikes;
    std::uint64_t secondStrikes;
    // Each test's median velocity on the key as ComputeVelocityStatistics gives it: the middle
    // strike, or of an even count the midpoint of the two middle ones; 0 when it has no strike.
    double firstMedian;
    double secondMedian;
    // secondMedian - firstMedian, negative when the key plays softer in the second test; 0 unless
    // both tests struck the key.
    double medianShift;
    bool compared;
    // The U test's two-sided p, and the same adjusted among all keys compared; both 1 for a key
    // not compared.
    double p;
    double adjustedP;
    // Compared, with adjustedP below DifferenceLevel.
    bool differs;
};

// Each test gives one distribution per note number 0..127; so does the result.
std::array<KeyComparison, 128> CompareKeyVelocities(std::span<const VelocityCounts, 128> first,
                                                    std::span<const VelocityCounts, 128> second);
