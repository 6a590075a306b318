// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/HeadlessTest.h"

#include <signal.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <ostream>

#include "capture/MidiIn.h"
#include "files/WriteFile.h"
#include "results/CsvExport.h"
#include "results/ResultsReport.h"

namespace {

// Counts velocities without a window: finds and opens the named input, waits for a deadline or a
// stop signal, closes the input, then builds the optional CSV and the report from the shared
// tallies. BlockStopSignals has to run before other threads start, because the waits collect
// SIGINT and SIGTERM synchronously and a thread with them unblocked could take the signal instead.
// The outcome is returned as an exit code.
sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// Waits until the time is up (never when seconds is 0) or a stop signal arrives.
void WaitForEnd(double seconds)
{
    const sigset_t signals = StopSignals();
    if (seconds <= 0) {
        int received = 0;
        while (sigwait(&signals, &received) != 0) {
        }
        return;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // The fraction becomes nanoseconds, and a carry keeps tv_nsec below one second: 2.75 s added
    // to 10.5 s gives 12 s and 1,250,000,000 ns, so 13 s and 250,000,000 ns.
    const double whole = std::floor(seconds);
    deadline.tv_sec += static_cast<time_t>(whole);
    deadline.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
    if (deadline.tv_nsec >= 1'000'000'000) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1'000'000'000;
    }
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Recomputed from the fixed deadline on each pass, so an interrupted wait does not
        // lengthen the run.
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            --left.tv_sec;
            left.tv_nsec += 1'000'000'000;
        }
        if (left.tv_sec < 0)
            return;
        // EAGAIN means the time ran out; another error, such as EINTR, goes round again.
        if (sigtimedwait(&signals, nullptr, &left) >= 0 || errno == EAGAIN)
            return;
    }
}

}  // namespace

void BlockStopSignals()
{
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

int RunHeadlessTest(const HeadlessTest& test, std::ostream& output, std::ostream& errors)
{
    selectedMidiIn = FindMidiInDevice(test.device);
    if (selectedMidiIn < 0) {
        errors << "oxtarel-quorvath: no MIDI input named '" << test.device << "'\n";
        return 1;
    }
    // Emptied before the input opens, so that no event of this run is wiped.
    ClearVelocityData();
    if (OpenMidiIn() != 0) {
        errors << "oxtarel-quorvath: unable to open MIDI In '" << test.device << "'\n";
        return 1;
    }
    WaitForEnd(test.seconds);
    // Closed before the tallies are read, so that the CSV and the report describe the same counts.
    CloseMidiIn();

    const auto write = [&errors](const std::string& path, const std::string& bytes) {
        std::string problem;
        if (WriteFileWhole(path, bytes, problem))
            return true;
        errors << "oxtarel-quorvath: cannot write '" << path << "': " << problem << '\n';
        return false;
    };
    // A CSV that cannot be written ends the run here, before the report is built.
    if (!test.csvPath.empty() && !write(test.csvPath, BuildCsvExport(velocityTally, keyTally)))
        return ExitCannotWrite;
    const std::string report = BuildResultsReport(velocityTally, "MIDI In: " + test.device);
    if (test.outputPath.empty()) {
        output << report;
        output.flush();
        return output ? 0 : ExitCannotWrite;
    }
    return write(test.outputPath, report) ? 0 : ExitCannotWrite;
}

int ListInputs(std::ostream& output, std::ostream& errors)
{
    const std::vector<std::string> names = ListMidiInDevices() > 0 ? MidiInDeviceFullNames() : std::vector<std::string>{};
    if (names.empty()) {
        errors << "No MIDI interfaces found\n";
        return 1;
    }
    for (const std::string& name : names)
        output << name << '\n';
    return 0;
}
