// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

// Holm's step-down correction of p values tested together, as statsmodels'
// multipletests(p, method="holm") adjusts them: of m values sorted ascending, the k-th smallest
// (k from 1) is multiplied by m - k + 1, raised to the adjusted value before it where that is
// larger, and capped at 1. Calling those whose adjusted p is below α significant then flags any
// of the m by chance alone with a probability of at most α, where the raw p would flag α·m of
// them on average.
//
// Returns the adjusted values in the order given; tied p values get the same adjusted value.
std::vector<double> HolmAdjusted(std::span<const double> p);
