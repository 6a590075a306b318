// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/HeadlessRun.h"

#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <ostream>
#include <vector>

#include "capture/EventRing.h"
#include "capture/LossTally.h"
#include "capture/MidiIn.h"
#include "events/MidiFile.h"
#include "files/WriteFile.h"
#include "platform/PortName.h"
#include "results/CsvExport.h"
#include "results/ResultsReport.h"

namespace {

sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// What the input suffered during the run.
struct InputTrouble {
    std::uint64_t lost = 0;    // messages the service dropped
    bool lostAtLeast = false;  // lost is a lower bound
    std::uint64_t missed = 0;  // periods the input did not read
    bool gone = false;         // whether the source went away at some moment

    bool Any() const { return gone || lost != 0 || missed != 0; }
};

// Notes what the input's health shows now: gone is kept even if the source comes back.
void Watch(InputTrouble& trouble) { trouble.gone = trouble.gone || MidiInHealth().sourceGone; }

// Notes what the input told lost; after the close, when nothing can be told any more.
void CountLosses(InputTrouble& trouble)
{
    trouble.lost = lossTally.messagesLost.load();
    trouble.lostAtLeast = lossTally.lowerBounds.load() != 0;
    trouble.missed = lossTally.periodsMissed.load();
}

// How often the input's health is looked at while the run waits: a source that goes and comes
// back within less time may be missed.
constexpr long WatchNanoseconds = 20'000'000;

timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// Waits until the time is up (never when seconds is 0) or a stop signal arrives, watching the input
// and calling poll every WatchNanoseconds.
template <typename Poll>
void WaitForEnd(double seconds, InputTrouble& trouble, Poll&& poll)
{
    const sigset_t signals = StopSignals();
    timespec deadline = Now();
    const double whole = std::floor(seconds);
    deadline.tv_sec += static_cast<time_t>(whole);
    deadline.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
    if (deadline.tv_nsec >= 1'000'000'000) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1'000'000'000;
    }
    for (;;) {
        Watch(trouble);
        poll();
        timespec slice{0, WatchNanoseconds};
        if (seconds > 0) {
            const timespec now = Now();
            timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
            if (left.tv_nsec < 0) {
                --left.tv_sec;
                left.tv_nsec += 1'000'000'000;
            }
            if (left.tv_sec < 0)
                return;
            if (left.tv_sec == 0 && left.tv_nsec < slice.tv_nsec)
                slice = left;
        }
        // EAGAIN: the slice is over; EINTR: some other signal. Either way, watch and wait on.
        if (sigtimedwait(&signals, nullptr, &slice) >= 0)
            return;
    }
}

// A FIFO that no program reads yet, or whose reader takes nothing, is waited on, as a shell's
// redirection waits, until a stop signal says the user has given up on it: the stop signals are
// blocked, so nothing else ends that wait.
bool UntilAStopSignal()
{
    const sigset_t signals = StopSignals();
    const timespec now{};
    return sigtimedwait(&signals, nullptr, &now) < 0;
}

// The list's writes to standard output may wait for ever: no stop signal is blocked while it is
// written, so one ends the program as it comes.
bool AsLongAsItTakes() { return true; }

// A name as it may be printed on one line, as --list would show it.
std::string Printable(const std::string& name)
{
    return platform::FitPortName(name, platform::PortNameStyle::Jack, std::string::npos);
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) >= 0; }

// Follows "No MIDI interfaces found": the services looked at, as the system's back ends try them,
// and how to reach the JACK servers that were not there.
std::string WhereInputsWereLookedFor()
{
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    const std::string jack = server == nullptr ? std::string("the default JACK server")
                                               : "the JACK server '" + Printable(server) + "' (JACK_DEFAULT_SERVER)";
    return "Looked for inputs on the ALSA sequencer and on " + jack + ".\n"
           "To reach JACK or PipeWire, start jackd, or run under PipeWire's JACK: pw-jack oxtarel-quorvath --list\n";
}

// The run's events on their way into the MIDI file, if one was asked for.
class MidiRecording {
public:
    explicit MidiRecording(std::string path) : path_(std::move(path)) {}

    // Creates the file, timed from now; false, with a reason, when it cannot be.
    bool Open(std::string& problem)
    {
        captured_.Restart();
        return path_.empty() || stream_.Open(path_, static_cast<std::uint64_t>(SteadyMicros()), problem);
    }
    // Writes the events captured since the last call, and the track's length with them, so that
    // a run cut short leaves a file that is read to its last event.
    void Take()
    {
        if (path_.empty())
            return;
        captured_.Take([this](const CapturedEvent& event) {
            if (problem_.empty())
                stream_.Add(event.micros, event.message, problem_);
        });
        if (problem_.empty())
            stream_.Checkpoint(problem_);
    }
    // Takes the last events and completes the file; false, with a reason, when it misses any.
    bool Finish(std::string& problem)
    {
        if (path_.empty())
            return true;
        Take();
        if (!problem_.empty() || !stream_.Finish(problem_, UntilAStopSignal)) {
            problem = problem_;
            return false;
        }
        if (const std::uint64_t lost = captured_.Dropped(); lost != 0) {
            problem = std::to_string(lost) + " events came faster than they could be written and are not in it";
            return false;
        }
        return true;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    MidiFileStream stream_;
    CapturedEventReader captured_;
    std::string problem_;  // the first failure to write
};

}  // namespace

void BlockStopSignals()
{
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

int RunHeadless(const HeadlessRun& run, int output, std::ostream& errors)
{
    // Checked first: a report that has nowhere to go is not worth the wait, and once the MIDI
    // service has opened files, a closed descriptor may be one of them.
    if (run.outputPath.empty() && !IsOpen(output)) {
        errors << "oxtarel-quorvath: cannot write the report: standard output is closed\n";
        return ExitCannotWrite;
    }
    const auto cannotWrite = [&errors](const std::string& path, const std::string& problem) {
        errors << "oxtarel-quorvath: cannot write '" << Printable(path) << "': " << problem << '\n';
        return false;
    };
    // Every file the run will write is checked before any is made and before the input is looked
    // for: one that cannot be made ends the run now, not after it, and leaves the others unmade.
    const std::pair<const std::string*, FileWriting> files[] = {
        {&run.outputPath, FileWriting::Whole}, {&run.csvPath, FileWriting::Whole}, {&run.midiPath, FileWriting::InPlace}};
    for (const auto& [path, writing] : files)
        if (std::string problem; !path->empty() && !CanWriteFile(*path, writing, problem)) {
            cannotWrite(*path, problem);
            return ExitCannotWrite;
        }
    selectedMidiIn = FindMidiInDevice(run.device);
    if (selectedMidiIn < 0) {
        const MidiInNameHint hint = MidiInNearestListedName(run.device);
        errors << "oxtarel-quorvath: no MIDI input named '" << hint.asked << "' ("
               << (hint.nearest.empty() ? "none is listed" : "the nearest listed is '" + hint.nearest + "'")
               << "); run 'oxtarel-quorvath --list' to see the inputs\n";
        return 1;
    }
    const std::string label = "MIDI In: " + MidiInDeviceShownName(static_cast<std::uint32_t>(selectedMidiIn));
    ClearVelocityData();
    MidiRecording recording(run.midiPath);
    if (std::string problem; !recording.Open(problem)) {
        cannotWrite(recording.Path(), problem);
        return ExitCannotWrite;
    }
    if (OpenMidiIn() != 0) {
        errors << "oxtarel-quorvath: unable to open MIDI In '" << Printable(run.device) << "'\n";
        return 1;
    }
    InputTrouble trouble;
    WaitForEnd(run.seconds, trouble, [&recording] { recording.Take(); });
    Watch(trouble);
    CloseMidiIn();
    CountLosses(trouble);

    // A MIDI file that failed does not keep the report from being written.
    std::string midiProblem;
    const bool recorded = recording.Finish(midiProblem) || cannotWrite(recording.Path(), midiProblem);
    const auto write = [&cannotWrite](const std::string& path, const std::string& bytes) {
        std::string problem;
        return WriteFileWhole(path, bytes, problem, UntilAStopSignal) || cannotWrite(path, problem);
    };
    bool written = run.csvPath.empty() || write(run.csvPath, BuildCsvExport(velocityTally, keyTally));
    if (written) {
        const std::string report = BuildResultsReport(velocityTally, label);
        std::string problem;
        if (!run.outputPath.empty()) {
            written = write(run.outputPath, report);
        } else if (!WriteToOpenFile(output, report, problem, UntilAStopSignal)) {
            errors << "oxtarel-quorvath: cannot write the report to standard output: " << problem << '\n';
            written = false;
        }
    }
    if (trouble.Any()) {
        std::vector<std::string> troubles;
        if (trouble.gone)
            troubles.push_back("the MIDI input went away during the test");
        if (trouble.lost != 0)
            troubles.push_back("input overrun: " + std::string(trouble.lostAtLeast ? "at least " : "")
                               + std::to_string(trouble.lost) + " messages lost");
        if (trouble.missed != 0)
            troubles.push_back("the input missed " + std::to_string(trouble.missed)
                               + (trouble.missed == 1 ? " period" : " periods"));
        errors << "oxtarel-quorvath: the report misses notes: ";
        for (std::size_t i = 0; i < troubles.size(); ++i)
            errors << (i == 0 ? "" : " and ") << troubles[i];
        errors << '\n';
    }
    if (!written || !recorded)
        return ExitCannotWrite;
    return trouble.Any() ? ExitInputLost : 0;
}

int ListInputs(int output, std::ostream& errors)
{
    // Checked first: once the MIDI service has opened files, a closed descriptor may be one of them.
    if (!IsOpen(output)) {
        errors << "oxtarel-quorvath: cannot write the list: standard output is closed\n";
        return ExitCannotWrite;
    }
    const std::vector<std::string> names =
        ListMidiInDevices() > 0 ? MidiInDeviceListedNames() : std::vector<std::string>{};
    if (names.empty()) {
        errors << "No MIDI interfaces found\n" << WhereInputsWereLookedFor();
        return 1;
    }
    std::string list;
    for (const std::string& name : names)
        list += name + '\n';
    std::string problem;
    if (WriteToOpenFile(output, list, problem, AsLongAsItTakes))
        return 0;
    errors << "oxtarel-quorvath: cannot write the list to standard output: " << problem << '\n';
    return ExitCannotWrite;
}
