// SPDX-License-Identifier: GPL-3.0-or-later
// Two tests compared key by key, 10,000 strikes on each of 128 keys in each, against SciPy's
// mannwhitneyu over the same 128 pairs as raw samples, the way a user of SciPy would test them.
// SciPy runs in a child (bench/scipy_mannwhitneyu.py, Debian's python3-scipy) that times its own
// CPU around the 128 calls alone; that is the baseline's manual time, which the reporters here
// take as its CPU time, the time the ratio compares.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.h"
#include "RatioReporter.h"
#include "SkewedStrikes.h"
#include "results/KeyComparison.h"

namespace {

using KeyCounts = std::array<VelocityCounts, 128>;

struct TwoTests {
    KeyCounts first;
    KeyCounts second;
};

// The second test plays every eighth key a step softer.
const TwoTests& Tests()
{
    static const auto tests = [] {
        auto made = std::make_unique<TwoTests>();
        SkewedStrikes strikes(1);
        for (int key = 0; key < 128; ++key) {
            made->first[key] = strikes.Counts(10000);
            made->second[key] = strikes.Counts(10000, key % 8 == 0 ? -1 : 0);
        }
        return made;
    }();
    return *tests;
}

void BM_CompareKeyVelocities(benchmark::State& state)
{
    const TwoTests& tests = Tests();
    for (auto _ : state) {
        auto keys = CompareKeyVelocities(tests.first, tests.second);
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_CompareKeyVelocities)->Unit(benchmark::kMicrosecond);

// SciPy with both tests' strikes, started at the first run.
ChildProcess& Scipy()
{
    static const auto scipy = [] {
        auto child = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", QUORVATH_SCIPY_MANN_WHITNEY_U}, ChildProcess::Errors::WithOutput);
        for (const KeyCounts* test : {&Tests().first, &Tests().second})
            for (const VelocityCounts& key : *test) {
                std::string line;
                for (std::size_t velocity = 1; velocity < key.size(); ++velocity)
                    line += std::to_string(key[velocity]) + " ";
                child->WriteLine(line);
            }
        return child;
    }();
    return *scipy;
}

void BM_ScipyMannWhitneyU(benchmark::State& state)
{
    using namespace std::chrono_literals;
    const auto ours = CompareKeyVelocities(Tests().first, Tests().second);
    for (auto _ : state) {
        Scipy().WriteLine("run");
        const std::optional<std::string> line = Scipy().ReadLine(300s);
        std::istringstream fields(line.value_or(""));
        double seconds = 0;
        if (!(fields >> seconds)) {
            state.SkipWithError(("SciPy did not run: " + line.value_or("no answer")).c_str());
            break;
        }
        // SciPy computed what ours does.
        const bool agree = std::all_of(ours.begin(), ours.end(), [&](const KeyComparison& key) {
            double p = 0;
            return fields >> p && std::abs(p - key.p) <= 1e-9;
        });
        if (!agree) {
            state.SkipWithError("SciPy's p differs from ours");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ScipyMannWhitneyU)->UseManualTime()->Unit(benchmark::kMillisecond);

// A run timed by the child's own CPU clock, reported with that time as its CPU time.
template <class Reporter>
class ChildCpuTime : public Reporter {
public:
    using Reporter::Reporter;

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        std::vector<benchmark::BenchmarkReporter::Run> adjusted = runs;
        for (auto& run : adjusted)
            if (run.run_name.time_type == "manual_time")
                run.cpu_accumulated_time = run.real_accumulated_time;
        Reporter::ReportRuns(adjusted);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Google Benchmark refuses a file reporter without a file to write.
    const bool toFile = std::any_of(argv + 1, argv + argc,
                                    [](const char* argument) { return std::string_view(argument).starts_with("--benchmark_out="); });
    benchmark::Initialize(&argc, argv);
    ChildCpuTime<RatioReporter> display(
        std::vector<std::pair<std::string, std::string>>{{"BM_CompareKeyVelocities", "BM_ScipyMannWhitneyU"}});
    ChildCpuTime<benchmark::JSONReporter> file;
    benchmark::RunSpecifiedBenchmarks(&display, toFile ? &file : nullptr);
    benchmark::Shutdown();
    return 0;
}
