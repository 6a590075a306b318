// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "capture/KeyTally.h"
#include "capture/VelocityTally.h"

// The tallies as one CSV file with CR LF line ends, two tables one after the other:
//
//   velocity,hits            then 128 rows, velocity 0 (the note-offs) to 127
//   (a blank line)
//   note,name,hits,minimum,maximum,mean     then 128 rows, note 0 to 127
//
// A key never struck has empty minimum, maximum and mean; a mean has two decimals.
std::string BuildCsvExport(const VelocityTally& velocities, const KeyTally& keys);
