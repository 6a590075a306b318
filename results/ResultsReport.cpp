// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultsReport.h"

#include <cstdio>

namespace {

// Assembles the text report in a single string, with the velocity table first and the totals after
// it. The table loop also counts the distinct velocities, so that total comes from the same loads
// as the rows, while the note-on and note-off totals are separate counters read later and may be
// slightly ahead of the table during capture.
void AppendNumber(std::string& text, std::uint32_t value)
{
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%u", value);
    text.append(digits, static_cast<std::size_t>(length));
}

}  // namespace

std::string BuildResultsReport(const VelocityTally& tally, std::string_view inputLabel)
{
    std::string report;
    report.reserve(4096 + inputLabel.size());

    report += "Oxtarel Quorvath Results:\r\n\r\n";
    report += inputLabel;
    report += "\r\n\r\n";
    report += "Velocity  Hits\r\n";
    report += "Dec(Hex)   ## \r\n";
    report += "--------  ----\r\n";

    std::uint32_t uniqueVelocities = 0;
    for (int velocity = 0; velocity < 128; ++velocity) {
        const std::uint32_t hits = tally.velocityHits[velocity].load(std::memory_order_relaxed);
        // Index 0 holds note-offs, so it gets a row but is no distinct velocity.
        if (velocity != 0 && hits != 0)
            ++uniqueVelocities;
        char line[40];
        // Velocity 100 with 7 hits becomes "100(64) = 7 ", trailing space included.
        const int length = std::snprintf(line, sizeof line, "%3d(%02X) = %u \r\n", velocity, velocity, hits);
        report.append(line, static_cast<std::size_t>(length));
    }

    report += "\r\nTotal Notes Off   : ";
    AppendNumber(report, tally.totalNotesOff.load(std::memory_order_relaxed));
    report += "\r\nTotal Notes On    : ";
    AppendNumber(report, tally.totalNotesOn.load(std::memory_order_relaxed));
    report += "\r\nUnique Velocities : ";
    AppendNumber(report, uniqueVelocities);
    report += "\r\n";
    return report;
}
