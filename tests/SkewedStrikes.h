// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Strikes of one fixed, skewed velocity distribution drawn by a seeded generator, for the tests
// and the benchmark of the key comparison: the weight of velocity v is (v - 30)²(115 - v) between
// 30 and 115, so most strikes are fairly loud (the most frequent is 87) with a long tail to the
// soft ones. The same seed
// draws the same strikes on every machine: the engine's sequence is fixed by the C++ standard,
// and the draw is integer arithmetic.

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "results/VelocityStatistics.h"

class SkewedStrikes {
public:
    explicit SkewedStrikes(std::uint64_t seed) : engine_(seed)
    {
        std::uint64_t total = 0;
        for (std::uint64_t velocity = 1; velocity < 128; ++velocity) {
            if (velocity > 30 && velocity < 115)
                total += (velocity - 30) * (velocity - 30) * (115 - velocity);
            cumulative_[velocity - 1] = total;
        }
    }

    // A whole number in first..last.
    std::uint64_t Between(std::uint64_t first, std::uint64_t last) { return first + engine_() % (last - first + 1); }

    // One strike, played `shift` velocity steps louder (or softer, when negative), within 1..127.
    int Velocity(int shift = 0)
    {
        const std::uint64_t drawn = engine_() % cumulative_.back();
        const auto velocity = 1 + (std::upper_bound(cumulative_.begin(), cumulative_.end(), drawn) - cumulative_.begin());
        return std::clamp(static_cast<int>(velocity) + shift, 1, 127);
    }

    VelocityCounts Counts(std::uint64_t strikes, int shift = 0)
    {
        VelocityCounts counts{};
        for (std::uint64_t i = 0; i < strikes; ++i)
            ++counts[static_cast<std::size_t>(Velocity(shift))];
        return counts;
    }

private:
    std::mt19937_64 engine_;
    // The weights of velocities 1 .. i + 1 summed.
    std::array<std::uint64_t, 127> cumulative_{};
};
