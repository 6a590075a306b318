// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program against baselines measured in the same run, for the performance report.
//
// Start-up: from fork to the first painted main window, and peak resident memory, of the program
// (its own main, with a probe that quits after the first paint) against a bare Qt main window of
// the same size started the same way; headless (offscreen platform), medians of alternate runs
// after one discarded run of each.
//
// CPU: on a JACK server of its own (dummy driver, JACK's default asynchronous mode), the program
// opens the test instrument from its menu; its CPU time is read from the kernel's per-thread
// accounts while the port is open and idle, and while the instrument plays at the 1,042 messages
// a second of a MIDI cable. JACK wakes every client each period, so an idle open port cannot cost
// nothing: its baseline is the cheapest JACK MIDI client (jack_idle_client: one input port, an
// empty process callback) on the same port. Measured at the same time, for reference:
// jack_midi_dump listening to the same instrument, and the bare window idle.
//
// Prints one tab-separated row per measure: measure, result, baseline, baseline's result, ratio,
// goal, verdict.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "JackServer.h"
#include "TestInstrument.h"
#include "platform/JackGraph.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int StartupRuns = 11;
constexpr auto CpuWindow = 10s;
constexpr double MessagesPerSecond = 1042;

struct Startup {
    double milliseconds = 0;
    double peakMiB = 0;
};

// One start of a probe up to its first paint; nothing when it failed.
std::optional<Startup> StartOnce(const std::vector<std::string>& probe)
{
    const auto start = Clock::now();
    ChildProcess child(probe);
    const auto line = child.ReadLine(30s);
    const auto painted = Clock::now();
    const auto status = child.Wait(30s);
    if (!line || *line != "painted" || !status)
        return std::nullopt;
    return Startup{std::chrono::duration<double, std::milli>(painted - start).count(), child.PeakResidentKiB() / 1024.0};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// CPU time a process has used so far, in seconds: the sum over its threads, in nanoseconds.
double CpuSeconds(pid_t pid)
{
    std::uint64_t nanoseconds = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        std::uint64_t onCpu = 0;
        if (schedstat >> onCpu)
            nanoseconds += onCpu;
    }
    return nanoseconds / 1e9;
}

// Percent of one core that each process used over the window.
std::vector<double> CpuPercent(const std::vector<pid_t>& pids, std::chrono::seconds window)
{
    std::vector<double> before;
    for (pid_t pid : pids)
        before.push_back(CpuSeconds(pid));
    std::this_thread::sleep_for(window);
    std::vector<double> percent;
    for (std::size_t i = 0; i < pids.size(); ++i)
        percent.push_back(100 * (CpuSeconds(pids[i]) - before[i]) / window.count());
    return percent;
}

std::string Fixed(double value, int decimals, const char* unit)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

std::string Ratio(double value, double baseline)
{
    char text[32];
    if (baseline <= 0)
        return "-";
    std::snprintf(text, sizeof text, "%.2fx", value / baseline);
    return text;
}

// A row without a goal ("-") has no verdict either.
void Row(const std::string& measure, const std::string& result, const std::string& baseline,
         const std::string& baselineResult, const std::string& ratio, const std::string& goal, bool met)
{
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", measure.c_str(), result.c_str(), baseline.c_str(),
                baselineResult.c_str(), ratio.c_str(), goal.c_str(), goal == "-" ? "-" : met ? "met" : "MISSED");
    std::fflush(stdout);
}

bool MeasureStartup()
{
    setenv("QUORVATH_PROBE", "startup", 1);
    const std::vector<std::vector<std::string>> probes = {
        {QUORVATH_PROGRAM_PROBE}, {QUORVATH_BARE_WINDOW}, {QUORVATH_BARE_WINDOW, "--label"}};
    std::vector<std::vector<double>> times(probes.size()), peaks(probes.size());
    for (int run = 0; run <= StartupRuns; ++run) {
        for (std::size_t p = 0; p < probes.size(); ++p) {
            const auto started = StartOnce(probes[p]);
            if (!started) {
                std::fprintf(stderr, "program_bench: %s did not paint\n", probes[p].front().c_str());
                return false;
            }
            if (run == 0)
                continue;  // fills the caches of the file system and fontconfig
            times[p].push_back(started->milliseconds);
            peaks[p].push_back(started->peakMiB);
        }
    }
    const double time = Median(times[0]), bareTime = Median(times[1]), labelTime = Median(times[2]);
    const double peak = Median(peaks[0]), barePeak = Median(peaks[1]), labelPeak = Median(peaks[2]);
    const std::string bare = "bare QMainWindow 666x343", label = "the same with one QLabel (for reference)";
    const std::string startup = "start-up to first painted main window";
    Row(startup, Fixed(time, 1, "ms"), bare, Fixed(bareTime, 1, "ms"), Ratio(time, bareTime), "within 1.3x",
        time <= 1.3 * bareTime);
    Row(startup, Fixed(time, 1, "ms"), label, Fixed(labelTime, 1, "ms"), Ratio(time, labelTime), "-", true);
    Row("peak memory (resident)", Fixed(peak, 1, "MiB"), bare, Fixed(barePeak, 1, "MiB"), Ratio(peak, barePeak),
        "within 1.2x", peak <= 1.2 * barePeak);
    Row("peak memory (resident)", Fixed(peak, 1, "MiB"), label, Fixed(labelPeak, 1, "MiB"), Ratio(peak, labelPeak),
        "-", true);
    return true;
}

bool MeasureCpu()
{
    JackServer server(QUORVATH_JACK_SERVER, JackServer::Mode::Asynchronous);
    auto graph = server.Ready() ? platform::JackGraph::Open("quorvath-bench") : nullptr;
    if (!graph) {
        std::fprintf(stderr, "program_bench: jackd did not start:\n%s\n", server.Output().c_str());
        return false;
    }
    const unsigned notesPerPlay = static_cast<unsigned>(MessagesPerSecond / 2);  // a Note On and a Note Off each
    TestInstrument keys("quorvath-bench-keys", {"--pattern", "sweep", "--count", std::to_string(notesPerPlay),
                                                "--rate", std::to_string(MessagesPerSecond)});
    ChildProcess dump({"/bin/sh", "-c", "exec /usr/bin/jack_midi_dump quorvath-bench-dump >/dev/null"});
    ChildProcess cheapest(std::vector<std::string>{QUORVATH_JACK_IDLE_CLIENT, "quorvath-bench-idle"});
    setenv("QUORVATH_PROBE", "open", 1);
    ChildProcess program(std::vector<std::string>{QUORVATH_PROGRAM_PROBE});
    setenv("QUORVATH_PROBE", "stay", 1);
    ChildProcess bare(std::vector<std::string>{QUORVATH_BARE_WINDOW});

    const auto opened = program.ReadLine(30s), paintedBare = bare.ReadLine(30s), cheapestReady = cheapest.ReadLine(30s);
    for (int tries = 0; !graph->HasPort("quorvath-bench-dump:input") && tries < 500; ++tries)
        std::this_thread::sleep_for(10ms);
    if (!keys.Ready() || !paintedBare || !opened || opened->find("opened") == std::string::npos ||
        opened->find(keys.Port()) == std::string::npos || cheapestReady != "ready" ||
        !graph->Connect(keys.Port(), "quorvath-bench-dump:input") ||
        !graph->Connect(keys.Port(), "quorvath-bench-idle:input")) {
        std::fprintf(stderr, "program_bench: could not set up the CPU measures (%s)\n", opened ? opened->c_str() : "");
        return false;
    }
    std::this_thread::sleep_for(1s);  // the program's first ticks and paints settle

    const auto idle = CpuPercent({program.Pid(), dump.Pid(), bare.Pid(), cheapest.Pid()}, CpuWindow);
    for (int second = 0; second < CpuWindow.count() + 1; ++second)
        keys.Request();
    std::this_thread::sleep_for(500ms);
    const auto playing = CpuPercent({program.Pid(), dump.Pid()}, CpuWindow);

    program.Signal(SIGTERM);
    bare.Signal(SIGTERM);
    cheapest.Signal(SIGTERM);
    program.Wait(10s);
    bare.Wait(10s);
    cheapest.Wait(10s);

    const std::string idleResult = Fixed(idle[0], 3, "% of a core");
    Row("CPU, JACK port open, idle", idleResult, "JACK client with one MIDI port and an empty process callback",
        Fixed(idle[3], 3, "%"), Ratio(idle[0], idle[3]), "within 1.2x", idle[0] <= 1.2 * idle[3]);
    Row("CPU, JACK port open, idle", idleResult, "jack_midi_dump, same port, idle", Fixed(idle[1], 3, "%"),
        Ratio(idle[0], idle[1]), "-", true);
    Row("CPU, JACK port open, idle", idleResult, "bare QMainWindow idle", Fixed(idle[2], 3, "%"),
        Ratio(idle[0], idle[2]), "-", true);
    Row("CPU at 1,042 messages/s", Fixed(playing[0], 3, "% of a core"), "jack_midi_dump, same notes",
        Fixed(playing[1], 3, "%"), Ratio(playing[0], playing[1]), "under 1% of a core", playing[0] < 1);
    return true;
}

}  // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const bool startup = MeasureStartup();
    const bool cpu = MeasureCpu();
    return startup && cpu ? 0 : 1;
}
