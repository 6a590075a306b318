// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/VelocityStatistics.h"

#include <cmath>

// Copies the live atomic counters into a plain array, then derives the statistics from that copy
// alone, so its several passes all see the same numbers. The counts act as a sorted list of notes
// in compressed form, which lets the median be found without expanding or sorting anything. Index
// 0 is skipped throughout.
VelocityCounts ReadVelocityCounts(const VelocityTally& tally)
{
    VelocityCounts counts;
    for (std::size_t velocity = 0; velocity < counts.size(); ++velocity)
        counts[velocity] = tally.velocityHits[velocity].load(std::memory_order_relaxed);
    return counts;
}

namespace {

// The velocity of the note at a 0-based rank in the sorted notes.
int VelocityAtRank(const VelocityCounts& counts, std::uint64_t rank)
{
    // Running total of notes up to this velocity. With two hits at 10 and one at 20, rank 1 is
    // below 2 and gives 10, while rank 2 needs the total of 3 and gives 20.
    std::uint64_t below = 0;
    for (int velocity = 1; velocity < 128; ++velocity) {
        below += counts[static_cast<std::size_t>(velocity)];
        if (rank < below)
            return velocity;
    }
    return 0;
}

}  // namespace

VelocityStatistics ComputeVelocityStatistics(const VelocityCounts& counts)
{
    VelocityStatistics statistics{};
    std::uint64_t sum = 0;
    std::uint32_t mostHits = 0;
    for (int velocity = 1; velocity < 128; ++velocity) {
        const std::uint32_t hits = counts[static_cast<std::size_t>(velocity)];
        if (hits == 0)
            continue;
        if (statistics.count == 0)
            statistics.minimum = velocity;
        // Velocities are visited in ascending order, so the last one with hits remains as the
        // maximum.
        statistics.maximum = velocity;
        statistics.count += hits;
        sum += static_cast<std::uint64_t>(velocity) * hits;
        ++statistics.uniqueVelocities;
        if (hits > mostHits) {
            mostHits = hits;
            statistics.mostFrequent = velocity;
        }
    }
    // Returning here keeps the divisions below from dividing by zero.
    if (statistics.count == 0)
        return statistics;

    const double count = static_cast<double>(statistics.count);
    statistics.mean = static_cast<double>(sum) / count;
    double squares = 0;
    for (int velocity = 1; velocity < 128; ++velocity) {
        const double deviation = velocity - statistics.mean;
        squares += deviation * deviation * counts[static_cast<std::size_t>(velocity)];
    }
    statistics.standardDeviation = std::sqrt(squares / count);
    // For 4 notes middle is 2, so ranks 1 and 2 are averaged; for 5 it is rank 2 alone. Dividing
    // by 2.0 keeps a half.
    const std::uint64_t middle = statistics.count / 2;
    statistics.median = statistics.count % 2 == 1
                            ? VelocityAtRank(counts, middle)
                            : (VelocityAtRank(counts, middle - 1) + VelocityAtRank(counts, middle)) / 2.0;
    return statistics;
}
