// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/MannWhitneyU.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

// The most strikes of both tests together; n³ of it must fit the untied term below.
constexpr std::uint64_t MostStrikes = 2 * 127 * std::uint64_t{MaxHitsPerCounter};
static_assert(MostStrikes * MostStrikes <= std::numeric_limits<std::uint64_t>::max() / MostStrikes);

}  // namespace

std::optional<MannWhitneyU> MannWhitneyUTest(const VelocityCounts& first, const VelocityCounts& second)
{
    std::uint64_t firstStrikes = 0;
    std::uint64_t secondStrikes = 0;
    std::uint64_t below = 0;
    // Twice the first test's rank sum: a mean rank may be a half.
    std::uint64_t twiceRankSum = 0;
    // The sum over tied groups of t³ - t.
    std::uint64_t tieTerm = 0;
    for (std::size_t velocity = 1; velocity < 128; ++velocity) {
        const std::uint64_t a = first[velocity];
        const std::uint64_t b = second[velocity];
        const std::uint64_t tied = a + b;
        // The tied strikes hold ranks below + 1 .. below + tied, whose mean is below + (tied + 1) / 2.
        twiceRankSum += a * (2 * below + tied + 1);
        tieTerm += tied * tied * tied - tied;
        below += tied;
        firstStrikes += a;
        secondStrikes += b;
    }
    if (firstStrikes == 0 || secondStrikes == 0)
        return std::nullopt;

    const std::uint64_t n = firstStrikes + secondStrikes;
    const std::uint64_t pairs = firstStrikes * secondStrikes;
    const std::uint64_t twiceU = twiceRankSum - firstStrikes * (firstStrikes + 1);
    MannWhitneyU result{static_cast<double>(twiceU) / 2, 0, 1};

    // Var U = n1·n2 / 12 · (n + 1 - tieTerm / (n (n - 1))) = n1·n2 (n³ - n - tieTerm) / (12 n (n - 1)),
    // whose numerator's difference is taken exactly: it is 0 when every strike is tied.
    const std::uint64_t untied = n * n * n - n - tieTerm;
    // Twice U's distance from its mean n1·n2/2, less the continuity correction's 2·0.5.
    const std::int64_t twiceDistance = static_cast<std::int64_t>(twiceU) - static_cast<std::int64_t>(pairs);
    const std::int64_t twiceCorrected = std::abs(twiceDistance) - 1;
    if (untied == 0 || twiceCorrected <= 0)
        return result;
    const double deviation = std::sqrt(static_cast<double>(pairs) * static_cast<double>(untied)
                                       / (12.0 * static_cast<double>(n) * static_cast<double>(n - 1)));
    const double size = static_cast<double>(twiceCorrected) / 2 / deviation;
    result.z = twiceDistance > 0 ? size : -size;
    result.p = std::erfc(size / std::numbers::sqrt2);
    return result;
}
