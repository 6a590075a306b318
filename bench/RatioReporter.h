// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Console output of Google Benchmark, followed by each measured benchmark's time as a ratio
// against its baseline from the same run: these machines are shared, so only ratios compare.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs of (benchmark, baseline) names, as registered.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times_[run.run_name.function_name] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-44s %-36s %8s\n", "benchmark", "baseline", "ratio");
        for (const auto& [name, baseline] : pairs_) {
            if (!times_.count(name) || !times_.count(baseline) || times_[baseline] <= 0)
                continue;
            std::printf("%-44s %-36s %8.3gx\n", name.c_str(), baseline.c_str(), times_[name] / times_[baseline]);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    // CPU time per iteration in seconds: each benchmark prints in its own unit.
    std::map<std::string, double> times_;
};

inline int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
