// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of building the report of a full tally, against writing 139 ready-made lines of the same length.
#include <cstdio>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "results/ResultsReport.h"

namespace {

constexpr const char* Label = "MIDI In: Keystation 88 MK3 MIDI 1";

void FillTally()
{
    // The remainder keeps each counter within 0..10000 and varies the number of digits: velocity 1
    // gets 79, 126 gets 9954, and 127 wraps from 10033 to 32.
    for (int v = 0; v < 128; ++v)
        velocityTally.velocityHits[v] = static_cast<std::uint32_t>(v * 79 % 10001);
    // The totals are set on their own, not summed from the hits above.
    velocityTally.totalNotesOn = MaxHitsPerCounter;
    velocityTally.totalNotesOff = 5000;
}

void BM_BuildResultsReport(benchmark::State& state)
{
    FillTally();
    for (auto _ : state) {
        std::string report = BuildResultsReport(velocityTally, Label);
        benchmark::DoNotOptimize(report.data());
    }
}
BENCHMARK(BM_BuildResultsReport)->Unit(benchmark::kMicrosecond);

void BM_WriteLinesBaseline(benchmark::State& state)
{
    FillTally();
    const std::string model = BuildResultsReport(velocityTally, Label);
    std::vector<std::string> lines;
    // Each line keeps its CRLF, so that joining the lines gives the report back up to its last
    // line end.
    for (std::size_t start = 0, end; (end = model.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(model.substr(start, end - start + 2));
    for (auto _ : state) {
        std::string report;
        // Room up front, so that lines of up to 4096 bytes together are appended without a
        // reallocation.
        report.reserve(4096);
        for (const auto& line : lines)
            report += line;
        benchmark::DoNotOptimize(report.data());
    }
}
BENCHMARK(BM_WriteLinesBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, {{"BM_BuildResultsReport", "BM_WriteLinesBaseline"}});
}
