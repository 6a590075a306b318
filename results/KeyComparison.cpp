// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/KeyComparison.h"

#include <vector>

#include "results/HolmCorrection.h"
#include "results/MannWhitneyU.h"

// Goes over the 128 notes once for strikes, medians and raw p, then adjusts the p values in a
// second pass, because Holm's factors depend on how many keys were compared. The lists compared
// and p grow in step, so adjusted value i belongs to note compared[i]. Keys with too few strikes
// enter neither list and so do not make the correction stricter for the others.
std::array<KeyComparison, 128> CompareKeyVelocities(std::span<const VelocityCounts, 128> first,
                                                    std::span<const VelocityCounts, 128> second)
{
    // The zeroed entries give medianShift 0 and differs false to the keys that never reach those
    // assignments.
    std::array<KeyComparison, 128> keys{};
    std::vector<std::size_t> compared;
    std::vector<double> p;
    for (std::size_t note = 0; note < keys.size(); ++note) {
        const VelocityStatistics inFirst = ComputeVelocityStatistics(first[note]);
        const VelocityStatistics inSecond = ComputeVelocityStatistics(second[note]);
        KeyComparison& key = keys[note];
        key.firstStrikes = inFirst.count;
        key.secondStrikes = inSecond.count;
        key.firstMedian = inFirst.median;
        key.secondMedian = inSecond.median;
        if (inFirst.count > 0 && inSecond.count > 0)
            key.medianShift = inSecond.median - inFirst.median;
        key.p = 1;
        key.adjustedP = 1;
        key.compared = inFirst.count >= LeastStrikesCompared && inSecond.count >= LeastStrikesCompared;
        if (!key.compared)
            continue;
        // Both tests struck the key, so the test has strikes to rank.
        key.p = MannWhitneyUTest(first[note], second[note])->p;
        compared.push_back(note);
        p.push_back(key.p);
    }
    const std::vector<double> adjusted = HolmAdjusted(p);
    for (std::size_t i = 0; i < compared.size(); ++i) {
        KeyComparison& key = keys[compared[i]];
        key.adjustedP = adjusted[i];
        // With 88 keys compared, the smallest raw p must be below 0.01 / 88, about 0.000114, to
        // pass.
        key.differs = adjusted[i] < DifferenceLevel;
    }
    return keys;
}
