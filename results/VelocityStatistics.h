// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "capture/VelocityTally.h"

// Hit counts per velocity as read at one moment: index 0 note-offs, 1..127 sounding note-ons.
using VelocityCounts = std::array<std::uint32_t, 128>;

// Reads the tally's 128 counters.
VelocityCounts ReadVelocityCounts(const VelocityTally& tally);

// Statistics of the sounding note-ons (velocities 1..127, each counted as often as it was hit).
// With no note, count is 0 and every other field is 0.
struct VelocityStatistics {
    std::uint64_t count;
    int minimum;
    int maximum;
    double mean;
    // The middle velocity; of an even count, the mean of the two middle ones.
    double median;
    // Of the counted notes as a whole population.
    double standardDeviation;
    // The velocity hit most often; the lowest of those tied.
    int mostFrequent;
    int uniqueVelocities;
};

VelocityStatistics ComputeVelocityStatistics(const VelocityCounts& counts);
