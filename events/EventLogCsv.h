// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/EventLog.h"

// Logged events as a CSV file for other programs, in English whatever the windows speak, with
// CR LF line ends: a header row
//
//   time_ms,gap_ms,channel,kind,note,name,value,bytes,flag
//
// then a row per event: its time since startMicros and its gap in ms with three decimals and a
// point, the channel 1..16, the kind ("Note On"), the note's number and name where it names a
// key, its value as the Event Log shows it ("7: 100" for a controller), its bytes in hex
// ("90 3C 64") and what the rules found (a crosstalk's interval in ms as the times). A loss mark has its time and, as its flag, how much was
// lost. A field with a comma, a quote or a line end is quoted. Plain C++.
std::string BuildEventLogCsv(const std::vector<LoggedEvent>& events, std::uint64_t startMicros);
