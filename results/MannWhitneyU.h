// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "results/VelocityStatistics.h"

// The two-sided Mann–Whitney U test of two velocity distributions: whether the strikes of one test
// tend to be louder or softer than those of the other. Normal approximation with the tie
// correction and the continuity correction, as SciPy's mannwhitneyu(first, second,
// alternative="two-sided", method="asymptotic", use_continuity=True) computes it from the same
// strikes as raw samples.
//
// Only the sounding velocities 1..127 count; index 0 (the note-offs) is left out. Each count may
// be up to MaxHitsPerCounter. The counts make the ranks a sum over the 127 velocities, with no
// sort: every strike of one velocity takes the mean rank of all strikes of that velocity in both
// tests. U and the tie term are summed exactly in whole numbers; only the standard deviation and
// the normal tail are doubles.
struct MannWhitneyU {
    // U of the first test (SciPy's statistic): of all pairs of a strike of the first test and one
    // of the second, those where the first is louder, each tie counted half. 0..n1·n2.
    double u;
    // U minus its mean n1·n2/2, moved 0.5 towards 0 (the continuity correction) and 0 if that
    // crosses it, over U's tie-corrected standard deviation: positive when the first test plays
    // louder. 0 when every strike of both tests has the one velocity, where U's variance is 0.
    double z;
    // The two-sided p: twice the normal tail beyond |z|; 1 when z is 0.
    double p;
};

// Nothing when either test has no strike: there is nothing to rank (SciPy refuses an empty sample).
std::optional<MannWhitneyU> MannWhitneyUTest(const VelocityCounts& first, const VelocityCounts& second);
