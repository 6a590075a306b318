// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/HolmCorrection.h"

#include <algorithm>
#include <numeric>

// Sorts indices instead of values, so each adjusted p goes straight back to its input position; an
// empty span gives an empty vector.
std::vector<double> HolmAdjusted(std::span<const double> p)
{
    std::vector<std::size_t> order(p.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });

    std::vector<double> adjusted(p.size());
    double largest = 0;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        // For 0.01, 0.03 and 0.04 the products are 0.03, 0.06 and 0.04, and the running maximum
        // lifts the last to 0.06.
        largest = std::max(largest, p[order[rank]] * static_cast<double>(order.size() - rank));
        adjusted[order[rank]] = std::min(largest, 1.0);
    }
    return adjusted;
}
