// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/CsvExport.h"

#include <cstdint>
#include <cstdio>

#include "results/NoteName.h"

// Builds both tables in one string, formatting each row into a small stack buffer and appending
// it. The counters are read one after another with relaxed loads, so an export made while notes
// arrive can mix slightly different moments.
std::string BuildCsvExport(const VelocityTally& velocities, const KeyTally& keys)
{
    std::string csv;
    csv.reserve(8192);
    // The appends below take snprintf's return value, which is the untruncated length, so this
    // buffer must stay larger than the longest row.
    char line[80];
    csv += "velocity,hits\r\n";
    for (int velocity = 0; velocity < 128; ++velocity) {
        const int length = std::snprintf(line, sizeof line, "%d,%u\r\n", velocity,
                                         velocities.velocityHits[velocity].load(std::memory_order_relaxed));
        csv.append(line, static_cast<std::size_t>(length));
    }
    csv += "\r\nnote,name,hits,minimum,maximum,mean\r\n";
    for (int note = 0; note < 128; ++note) {
        const KeyRecord key = ReadKeyRecord(keys, note);
        const std::string name = NoteName(note);
        // The mean in whole hundredths, rounded: no floating point, so no locale's decimal comma.
        const std::uint64_t hundredths = key.hits == 0 ? 0 : (std::uint64_t{key.sum} * 100 + key.hits / 2) / key.hits;
        // The separate format leaves the last three fields empty at 0 hits. With 3 hits summing to
        // 200, hundredths is (20000 + 1) / 3 = 6667, written as 66.67.
        const int length = key.hits == 0
                               ? std::snprintf(line, sizeof line, "%d,%s,0,,,\r\n", note, name.c_str())
                               : std::snprintf(line, sizeof line, "%d,%s,%u,%u,%u,%u.%02u\r\n", note, name.c_str(), key.hits,
                                               key.minimum, key.maximum, static_cast<unsigned>(hundredths / 100),
                                               static_cast<unsigned>(hundredths % 100));
        csv.append(line, static_cast<std::size_t>(length));
    }
    return csv;
}
