// SPDX-License-Identifier: GPL-3.0-or-later
// Any input label, with any tally, appears verbatim in its place in the report, and nothing
// else in the report depends on it. Input: a count byte (hits to set), then pairs of bytes
// (velocity, count), then the label.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "results/ResultsReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearVelocityData();
    ApplyRequestedClear();  // the fuzzer sets the counts itself, as the input thread would
    std::size_t at = 0;
    const std::size_t pairs = size > 0 ? data[at++] % 32 : 0;
    for (std::size_t i = 0; i < pairs && at + 2 <= size; ++i, at += 2)
        velocityTally.velocityHits[data[at] % 128] = data[at + 1] * 40u;
    const std::string_view label(reinterpret_cast<const char*>(data + at), size - at);

    const std::string report = BuildResultsReport(velocityTally, label);
    const std::string unlabelled = BuildResultsReport(velocityTally, "");
    const std::string_view header = "Oxtarel Quorvath Results:\r\n\r\n";
    if (report.size() != unlabelled.size() + label.size() || report.compare(0, header.size(), header) != 0
        || report.compare(header.size(), label.size(), label) != 0
        || report.compare(header.size() + label.size(), std::string::npos, unlabelled, header.size(), std::string::npos) != 0)
        std::abort();
    return 0;
}
