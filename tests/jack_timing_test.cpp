// SPDX-License-Identifier: GPL-3.0-or-later
// Times on a real JACK server: notes sent at chosen frames are captured as far apart as their
// frames at the server's rate, at each rate and period size, on a loaded machine and across late
// periods, and a note exactly a double-trigger window after another is not a double trigger.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BusyLoad.h"
#include "JackPortChecks.h"
#include "JackServer.h"
#include "JackSource.h"
#include "TallyFixture.h"
#include "capture/EventRing.h"
#include "capture/LossTally.h"
#include "capture/MidiIn.h"
#include "capture/SteadyClock.h"
#include "events/TimingRules.h"

namespace {

using namespace std::chrono_literals;

struct Captured {
    jack_nframes_t frame;  // where it was sent
    std::uint32_t message;
    std::int64_t micros;   // when the capture says it came
};

class JackTimingTest : public TallyTest, public testing::WithParamInterface<JackServer::Periods> {
protected:
    // The input closes while its server still runs: libjack may hang closing a client whose
    // server has just gone.
    void TearDown() override
    {
        CloseMidiIn();
        server.reset();
    }

    std::optional<JackServer> server;
};

std::uint32_t NoteOn(int key, int velocity) { return 0x90u | static_cast<std::uint32_t>(key) << 8 | static_cast<std::uint32_t>(velocity) << 16; }

TEST_P(JackTimingTest, NotesAreTheirFramesApartOnALoadedMachineAndAcrossLatePeriods)
{
    const JackServer::Periods periods = GetParam();
    server.emplace(QUORVATH_JACK_SERVER, JackServer::Mode::Synchronous, periods);
    ASSERT_TRUE(server->Ready()) << "jackd did not start:\n" << server->Output();
    platform::UseMidiInService(nullptr);
    JackSource source("timed", "out");
    ASSERT_TRUE(source.Ready());
    const auto rate = static_cast<jack_nframes_t>(periods.rate);
    const auto period = static_cast<jack_nframes_t>(periods.frames);
    ASSERT_EQ(source.SampleRate(), rate);
    ASSERT_EQ(source.PeriodFrames(), period);

    selectedMidiIn = FindMidiInDevice(source.FullName());
    ASSERT_GE(selectedMidiIn, 0);
    const std::int64_t opened = SteadyMicros();
    ASSERT_EQ(OpenMidiIn(), 0);
    ASSERT_TRUE(OurInputConnectedTo(source.FullName()));
    BusyLoad load;

    // Single notes within a period and periods apart; a note every 37 ms or so at an odd offset,
    // over most of a second; and on key 60, strikes exactly a double-trigger window apart, and
    // a millisecond less.
    const jack_nframes_t window = rate * TimingRules::DefaultWindowMs / 1000;
    std::vector<JackSource::TimedEvent> events;
    std::vector<std::uint32_t> messages;
    const auto add = [&](jack_nframes_t frame, std::uint32_t message) {
        events.push_back({frame, {static_cast<std::uint8_t>(message), static_cast<std::uint8_t>(message >> 8),
                                  static_cast<std::uint8_t>(message >> 16)}});
        messages.push_back(message);
    };
    for (const jack_nframes_t frame : {0u, 1u, 17u, period - 1, period + 5, 3 * period + 100})
        add(frame, NoteOn(40 + static_cast<int>(events.size()), 100));
    jack_nframes_t frame = 4 * period;
    for (int i = 0; frame < rate * 9 / 10; ++i) {
        frame += rate * 37 / 1000 + static_cast<jack_nframes_t>(i * 97) % period;
        if (i % 5 == 2) {
            add(frame, NoteOn(60, 100));
            frame += i % 10 == 2 ? window : window - rate / 1000;
            add(frame, NoteOn(60, 100));
        } else {
            add(frame, NoteOn(50 + i % 8, 100));
        }
    }
    // Two periods come late by a few periods each, while the notes are on their way.
    source.StallCycle(20, std::chrono::microseconds(4 * period * 1'000'000 / rate));
    source.StallCycle(60, std::chrono::microseconds(4 * period * 1'000'000 / rate));
    const std::int64_t sent = SteadyMicros();
    ASSERT_TRUE(source.SendEventsAtFrames(events));
    ASSERT_TRUE(WaitForNotes(events.size()));
    const std::int64_t received = SteadyMicros();

    std::vector<Captured> captured;
    CapturedEventReader().Take([&](const CapturedEvent& event) {
        captured.push_back({events[std::min(captured.size(), events.size() - 1)].frame, event.message,
                            static_cast<std::int64_t>(event.micros)});
    });
    ASSERT_EQ(captured.size(), events.size());
    EXPECT_EQ(lossTally.periodsMissed.load(), 0u) << "the server waits for every client in its synchronous mode";

    TimingRules rules;
    double worst = 0;
    for (std::size_t i = 0; i < captured.size(); ++i) {
        ASSERT_EQ(captured[i].message, messages[i]) << "event " << i;
        for (std::size_t j = 0; j < i; ++j) {
            if (captured[i].frame - captured[j].frame >= rate)
                continue;
            const double error = static_cast<double>(captured[i].micros - captured[j].micros)
                                 - (captured[i].frame - captured[j].frame) * 1e6 / rate;
            worst = std::max(worst, std::abs(error));
            ASSERT_LE(std::abs(error), 1.0) << "frames " << captured[j].frame << " and " << captured[i].frame;
        }
        const TimingVerdict verdict = rules.Judge(static_cast<std::uint64_t>(captured[i].micros), captured[i].message);
        const bool strikeAgain = i > 0 && captured[i].message == NoteOn(60, 100) && captured[i - 1].message == NoteOn(60, 100)
                                 && captured[i].frame - captured[i - 1].frame <= window;
        EXPECT_EQ(verdict.doubleTrigger, strikeAgain && captured[i].frame - captured[i - 1].frame < window)
            << "strike at frame " << captured[i].frame << ", " << captured[i].frame - captured[i - 1].frame << " frames after the one before";
    }
    RecordProperty("worst_error_us", std::to_string(worst));

    // On the steady clock: the first note within a few periods of when it was sent, and the last
    // of when it was counted; a dummy driver's frames run slower than the steady clock, on a
    // loaded machine with short periods by some percent, so the timeline lags it by as much
    // since the input opened.
    const double drift = 0.1 * static_cast<double>(received - opened);
    const double room = 3.0 * period * 1e6 / rate + drift;
    EXPECT_GE(captured.front().micros - sent, -room) << "opened " << sent - opened << " us before sending";
    EXPECT_LE(captured.back().micros - received, room) << "opened " << received - opened << " us before all came";
}

INSTANTIATE_TEST_SUITE_P(Periods, JackTimingTest,
                         testing::Values(JackServer::Periods{44100, 64}, JackServer::Periods{44100, 128},
                                         JackServer::Periods{44100, 1024}, JackServer::Periods{48000, 64},
                                         JackServer::Periods{48000, 256}, JackServer::Periods{48000, 1024}),
                         [](const testing::TestParamInfo<JackServer::Periods>& info) {
                             return std::to_string(info.param.rate) + "Hz" + std::to_string(info.param.frames) + "frames";
                         });

}  // namespace
