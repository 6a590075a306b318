// SPDX-License-Identifier: GPL-3.0-or-later
// What an input on a JACK server cannot prevent losing, it tells: periods its process thread was
// too late for, and periods in which another client's connection to it stood. Every count is
// exact, or short by no more than the periods told could hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BusyLoad.h"
#include "ChildProcess.h"
#include "JackPortChecks.h"
#include "JackServer.h"
#include "JackSource.h"
#include "ProgramRuns.h"
#include "TallyFixture.h"
#include "capture/LossTally.h"
#include "capture/MidiIn.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int ExitInputLost = 4;

// Notes on key 60 at every velocity in turn, one every spacing frames, first at frame 0.
std::vector<JackSource::TimedEvent> Stream(int notes, jack_nframes_t spacing)
{
    std::vector<JackSource::TimedEvent> events;
    for (int i = 0; i < notes; ++i)
        events.push_back({static_cast<jack_nframes_t>(i) * spacing, {0x90, 60, static_cast<std::uint8_t>(2 + i % 126)}});
    return events;
}

// How many of the stream's notes a period can hold.
std::uint64_t NotesPerPeriod(jack_nframes_t period, jack_nframes_t spacing) { return (period + spacing - 1) / spacing; }

// Plays the stream from a thread of its own while the test goes on. On a server in its
// asynchronous mode the source itself may be too late for a period now and then, and what it
// had for that period never goes out.
class Playing {
public:
    Playing(JackSource& source, std::vector<JackSource::TimedEvent> events)
        : source_(source), thread_([&source, events = std::move(events)] { source.SendEventsAtFrames(events); })
    {
    }
    // How many notes went out, once all were due.
    std::size_t Sent()
    {
        thread_.join();
        return source_.EventsSent();
    }

private:
    JackSource& source_;
    std::thread thread_;
};

class JackLossTest : public TallyTest {
protected:
    void SetUp() override
    {
        TallyTest::SetUp();
        platform::UseMidiInService(nullptr);
    }
    // The input closes while its server still runs: libjack may hang closing a client whose
    // server has just gone.
    void TearDown() override
    {
        CloseMidiIn();
        server.reset();
    }

    // Opens the input of this source, connected and counting.
    void OpenInputOf(const JackSource& source)
    {
        selectedMidiIn = FindMidiInDevice(source.FullName());
        ASSERT_GE(selectedMidiIn, 0);
        ASSERT_EQ(OpenMidiIn(), 0);
        ASSERT_TRUE(OurInputConnectedTo(source.FullName()));
    }

    std::optional<JackServer> server;
};

// The program, stopped now and then for some periods while a source plays into it on a server
// that, as JACK's default asynchronous mode does, goes on without it: it tells the periods it
// missed, in the exit code and on standard error, and its report is short by no more than
// those periods held.
TEST_F(JackLossTest, AProgramStoppedWhileASourcePlaysTellsThePeriodsItMissed)
{
    server.emplace(QUORVATH_JACK_SERVER, JackServer::Mode::Asynchronous);
    ASSERT_TRUE(server->Ready()) << server->Output();
    JackSource source("played", "out");
    ASSERT_TRUE(source.Ready());
    std::string folder = testing::TempDir() + "jack-loss-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const fs::path report = fs::path(folder) / "report.txt";
    ChildProcess program(ProgramCommand({"--headless", "--device", source.FullName(), "--output", report}),
                         ChildProcess::Errors::WithOutput);
    const auto graph = platform::JackGraph::Open("quorvath-test-look");
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(Eventually([&] { return graph->ConnectionsOf(source.FullName()).size() == 1; }, 10s));
    ASSERT_TRUE(server->AwaitLinksLive());

    const jack_nframes_t period = source.PeriodFrames();
    const jack_nframes_t spacing = period / 4;
    const auto events = Stream(8 * static_cast<int>(source.SampleRate() / spacing) / 4, spacing);  // two seconds
    Playing playing(source, events);
    // Five times, the program stands still for ten periods, while the server goes on.
    for (int stop = 0; stop < 5; ++stop) {
        ASSERT_TRUE(source.Cycles(15));
        program.Signal(SIGSTOP);
        ASSERT_TRUE(source.Cycles(10));
        program.Signal(SIGCONT);
    }
    const std::size_t sent = playing.Sent();
    ASSERT_TRUE(source.Cycles(5));
    const auto [code, errors] = Stopped(program, SIGTERM);
    const std::string text = ReadFile(report);
    fs::remove_all(folder);

    EXPECT_EQ(code, ExitInputLost);
    // "... the input missed N period(s)" ends the line told.
    const std::string phrase = "the input missed ";
    const std::size_t told = errors.find(phrase);
    ASSERT_NE(told, std::string::npos) << errors;
    std::size_t digits = 0;
    const std::uint64_t missed = std::stoull(errors.substr(told + phrase.size()), &digits);
    const std::string rest = errors.substr(told + phrase.size() + digits);
    ASSERT_TRUE(rest == " period\n" || rest == " periods\n") << errors;
    const long counted = ReportedCount(text, "Total Notes On");
    ASSERT_GE(counted, 0) << text;
    EXPECT_LE(static_cast<std::uint64_t>(counted), sent);
    EXPECT_GE(static_cast<std::uint64_t>(counted) + missed * NotesPerPeriod(period, spacing), sent)
        << counted << " counted and " << missed << " periods told missed of " << sent << " notes sent";
}

// Another client connects its port to our input twenty times while the source plays: each
// foreign connection is cut alone, the source's stays, nothing the other client sends is counted,
// and the source's notes are counted but for those of the periods told missed while one stood.
TEST_F(JackLossTest, ForeignConnectionsCostAtMostThePeriodsTold)
{
    server.emplace(QUORVATH_JACK_SERVER);
    ASSERT_TRUE(server->Ready()) << server->Output();
    JackSource source("chosen", "out");
    JackSource intruder("intruder", "out");
    ASSERT_TRUE(source.Ready());
    ASSERT_TRUE(intruder.Ready());
    OpenInputOf(source);
    ASSERT_TRUE(server->AwaitLinksLive());
    const auto graph = platform::JackGraph::Open("quorvath-test-look");
    ASSERT_NE(graph, nullptr);
    const std::string input = OurInput();

    const jack_nframes_t period = source.PeriodFrames();
    const jack_nframes_t spacing = period / 4;
    // Velocity 1 is the intruder's alone.
    const auto events = Stream(static_cast<int>(3 * source.SampleRate() / spacing), spacing);  // three seconds
    Playing playing(source, events);
    int connects = 0;
    for (; connects < 20; ++connects) {
        ASSERT_TRUE(graph->Connect("intruder:out", input));
        intruder.SendNoteOn(1);
        EXPECT_EQ(SettledConnections(*graph, input, {"chosen:out"}), std::vector<std::string>{"chosen:out"});
        ASSERT_TRUE(source.Cycles(5));
    }
    // PipeWire now and then runs the source too late for a period, whose notes never go out.
    const std::size_t sent = playing.Sent();
    ASSERT_GE(sent, events.size() * 9 / 10);
    ASSERT_TRUE(source.Cycles(3));
    CloseMidiIn();

    const std::uint64_t counted = velocityTally.totalNotesOn.load();
    const std::uint64_t missed = lossTally.periodsMissed.load();
    EXPECT_EQ(velocityTally.velocityHits[1].load(), 0u) << "the intruder's notes were counted";
    EXPECT_LE(counted, sent);
    EXPECT_GE(counted + missed * NotesPerPeriod(period, spacing), sent)
        << counted << " counted and " << missed << " periods told missed of " << sent << " notes sent";
    // A cut takes a few periods, not seconds.
    EXPECT_LE(missed, 20u * connects);
    RecordProperty("periods_missed", std::to_string(missed));
}

// Twenty times, a timed stream plays to our input and to jack_midi_dump at once, on a loaded
// machine and a server in its asynchronous mode: we never count fewer notes than jack_midi_dump
// gets unless periods missed were told, and never a note that was not sent.
TEST_F(JackLossTest, OnALoadedMachineWeCountAtLeastWhatJackMidiDumpGetsOrTellWhyNot)
{
    server.emplace(QUORVATH_JACK_SERVER, JackServer::Mode::Asynchronous, JackServer::Periods{44100, 128});
    ASSERT_TRUE(server->Ready()) << server->Output();
    JackSource source("timed", "out");
    ASSERT_TRUE(source.Ready());
    OpenInputOf(source);
    const auto graph = platform::JackGraph::Open("quorvath-test-look");
    ASSERT_NE(graph, nullptr);
    BusyLoad load;
    // 100 notes 10 ms apart.
    const auto events = Stream(100, 441);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ClearVelocityData();
        ChildProcess dump({"/usr/bin/jack_midi_dump", "quorvath-test-dump"});
        ASSERT_TRUE(Eventually([&] { return graph->Connect("timed:out", "quorvath-test-dump:input"); }));
        ASSERT_TRUE(Eventually([&] { return graph->ConnectionsOf("timed:out").size() == 2; }));
        source.SendEventsAtFrames(events);
        const std::size_t sent = source.EventsSent();
        ASSERT_TRUE(source.Cycles(5));
        dump.Signal(SIGINT);
        const std::string dumped = dump.ReadAll(5s);
        ASSERT_TRUE(dump.Wait(5s)) << "jack_midi_dump did not end, and its name stays taken";
        std::uint64_t theirs = 0;
        for (auto at = dumped.find("note on"); at != std::string::npos; at = dumped.find("note on", at + 1))
            ++theirs;
        const std::uint64_t ours = velocityTally.totalNotesOn.load();
        const std::uint64_t missed = lossTally.periodsMissed.load();
        EXPECT_LE(ours, sent);
        for (int v = 0; v < 128; ++v)
            EXPECT_LE(velocityTally.velocityHits[v].load(), v >= 2 ? 1u : 0u) << "velocity " << v;
        EXPECT_TRUE(ours >= theirs || missed > 0) << ours << " counted, jack_midi_dump got " << theirs;
        RecordProperty("run_" + std::to_string(run) + "_ours_dump_missed",
                       std::to_string(ours) + " " + std::to_string(theirs) + " " + std::to_string(missed));
    }
}

}  // namespace
