// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "capture/VelocityTally.h"

// The plain-text report of a tally, with CR LF line ends: a header, the input label,
// one line per velocity 0..127 with its hit count, and the note-off, note-on and
// distinct-velocity totals. The label is copied as it stands.
std::string BuildResultsReport(const VelocityTally& tally, std::string_view inputLabel);
