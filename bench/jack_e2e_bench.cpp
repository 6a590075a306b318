// SPDX-License-Identifier: GPL-3.0-or-later
// End to end through JACK: the test instrument plays bursts of notes into the port on a JACK
// server of our own (dummy driver, 48 kHz, 256-frame periods), with jack_midi_dump listening
// to the same instrument as a peer. Prints, per case, what was sent, counted and lost, what the
// peer received, the delay from send to counted in JACK periods, and the periods the input told
// it missed. With --load, all of it under two busy processes per core.
//
// The delay pairs the instrument's JACK frame time at each send (--stamps) with the frame time
// at which this process saw the count of notes pass that message, polled every 50 us; notes are
// paired in order, so delays mean something only when nothing was lost.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "BusyLoad.h"
#include "ChildProcess.h"
#include "JackServer.h"
#include "capture/LossTally.h"
#include "capture/MidiIn.h"
#include "platform/JackGraph.h"

namespace {

using namespace std::chrono_literals;

struct Case {
    const char* name;
    unsigned notes;
    double rate;  // messages per second; 0: as fast as the instrument can send
};

struct Result {
    std::uint64_t sent = 0;
    std::uint64_t counted = 0;
    std::uint64_t peer = 0;
    std::uint64_t peerSkipped = 0;
    std::uint64_t periodsMissed = 0;
    double medianPeriods = 0;
    double maxPeriods = 0;
    bool ok = false;
    std::string error;
};

std::uint64_t SentNotes(const std::string& line)
{
    const auto at = line.find(" on=");
    return at == std::string::npos ? 0 : std::stoull(line.substr(at + 4));
}

std::uint64_t LinesWith(const std::string& text, const char* part)
{
    std::istringstream lines(text);
    std::uint64_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos;
    return count;
}

Result Run(const Case& c, platform::JackGraph& graph)
{
    Result result;
    const std::string instrumentName = "quorvath-bench-keys";
    const std::string dumpName = "quorvath-bench-dump";
    const std::string stamps = "/tmp/quorvath-bench-stamps-" + std::to_string(getpid());

    ChildProcess dump({"/usr/bin/jack_midi_dump", dumpName}, ChildProcess::Errors::WithOutput);
    std::string dumped;
    std::thread dumpReader([&] { dumped = dump.ReadAll(120s); });

    ChildProcess instrument({QUORVATH_INSTRUMENT, "--name", instrumentName, "--pattern", "burst", "--count",
                             std::to_string(c.notes), "--rate", std::to_string(c.rate), "--peers", "2", "--wait",
                             "10", "--linger", "0.5", "--stamps", stamps});
    const auto ready = instrument.ReadLine(10s);
    const auto finish = [&](std::string error) {
        result.error = std::move(error);
        dump.Signal(SIGTERM);
        dumpReader.join();
        return result;
    };
    if (!ready)
        return finish("the instrument did not start");

    ListMidiInDevices();
    for (int i = 0; i < MaxMidiInDevices; ++i)
        if (instrumentName + ":out" == midiInDevices[i].name)
            selectedMidiIn = i;
    ClearVelocityData();
    if (selectedMidiIn < 0 || OpenMidiIn() != 0)
        return finish("cannot open the instrument");
    for (int tries = 0; !graph.HasPort(dumpName + ":input") && tries < 500; ++tries)
        std::this_thread::sleep_for(10ms);
    graph.Connect(instrumentName + ":out", dumpName + ":input");

    // Stamps each note with the frame time at which the count passed it.
    std::vector<jack_nframes_t> countedAt(c.notes);
    std::atomic<bool> stop{false};
    std::thread poller([&] {
        std::uint32_t seen = 0;
        while (!stop && seen < c.notes) {
            const std::uint32_t now = velocityTally.totalNotesOn.load(std::memory_order_acquire);
            if (now > seen) {
                const jack_nframes_t frame = graph.FrameTime();
                for (; seen < now && seen < c.notes; ++seen)
                    countedAt[seen] = frame;
            }
            std::this_thread::sleep_for(50us);
        }
    });

    const auto report = instrument.ReadLine(120s);
    instrument.Wait(10s);
    std::this_thread::sleep_for(100ms);
    stop = true;
    poller.join();
    CloseMidiIn();
    dump.Signal(SIGTERM);
    dump.Wait(5s);
    dumpReader.join();
    if (!report)
        return finish("the instrument did not report");

    result.sent = SentNotes(*report);
    result.counted = velocityTally.totalNotesOn.load();
    result.periodsMissed = lossTally.periodsMissed.load();
    result.peer = LinesWith(dumped, "note on");
    // jack_midi_dump passes events to its printer through a small ring buffer of its own.
    result.peerSkipped = LinesWith(dumped, "skipping event");

    std::vector<jack_nframes_t> sentAt;
    std::ifstream file(stamps);
    for (jack_nframes_t frame; file >> frame;)
        sentAt.push_back(frame);
    std::remove(stamps.c_str());
    const std::size_t paired = std::min<std::size_t>({sentAt.size(), result.counted, c.notes});
    std::vector<double> delays;
    for (std::size_t i = 0; i < paired; ++i)
        delays.push_back(static_cast<std::int32_t>(countedAt[i] - sentAt[i]) / double(graph.PeriodFrames()));
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        result.medianPeriods = delays[delays.size() / 2];
        result.maxPeriods = delays.back();
    }
    result.ok = true;
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool loaded = argc > 1 && std::string(argv[1]) == "--load";
    // JACK's default asynchronous mode, as users run it: a period that a client misses is lost.
    JackServer server(QUORVATH_JACK_SERVER, JackServer::Mode::Asynchronous);
    if (!server.Ready()) {
        std::fprintf(stderr, "the JACK server did not start:\n%s\n", server.Output().c_str());
        return 1;
    }
    auto graph = platform::JackGraph::Open("quorvath-bench");
    if (!graph) {
        std::fprintf(stderr, "cannot reach the JACK server\n");
        return 1;
    }

    const Case cases[] = {
        {"burst, as fast as possible", 10000, 0},
        {"burst at 100,000 messages/s", 10000, 100000},
        {"burst at 20,000 messages/s", 10000, 20000},
        {"at 1,042 messages/s", 2000, 1042},
    };
    std::printf("JACK%s dummy driver, %u frames per period (%.2f ms)%s\n\n", server.IsPipeWire() ? " on PipeWire," : "",
                graph->PeriodFrames(), graph->PeriodFrames() * 1000.0 / 48000,
                loaded ? ", two busy processes per core" : "");
    std::printf("%-28s %7s %8s %6s %16s %14s %11s %8s\n", "case", "sent", "counted", "lost", "jack_midi_dump",
                "delay median", "delay max", "missed");
    std::printf("%-28s %7s %8s %6s %16s %14s %11s %8s\n", "", "notes", "notes", "", "printed+skipped", "(periods)",
                "(periods)", "(told)");
    const std::unique_ptr<BusyLoad> load = loaded ? std::make_unique<BusyLoad>() : nullptr;
    int failures = 0;
    for (const Case& c : cases) {
        const Result r = Run(c, *graph);
        if (!r.ok) {
            std::printf("%-28s %s\n", c.name, r.error.c_str());
            ++failures;
            continue;
        }
        const std::string peer = std::to_string(r.peer) + "+" + std::to_string(r.peerSkipped);
        std::printf("%-28s %7llu %8llu %6lld %16s %14.2f %11.2f %8llu\n", c.name, (unsigned long long)r.sent,
                    (unsigned long long)r.counted, (long long)r.sent - (long long)r.counted, peer.c_str(),
                    r.medianPeriods, r.maxPeriods, (unsigned long long)r.periodsMissed);
    }
    return failures == 0 ? 0 : 1;
}
