// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>

#include "JackClock.h"
#include "JackServer.h"
#include "TallyFixture.h"
#include "capture/MidiIn.h"
#include "platform/JackGraph.h"

// A test of the system's MIDI service on a JACK server of the test's own, with a client of the
// test's own to look at the server's ports; the port is closed after each test.
class JackTallyTest : public TallyTest {
protected:
    void SetUp() override
    {
        TallyTest::SetUp();
        platform::UseMidiInService(nullptr);
        ASSERT_TRUE(server.Ready()) << "jackd did not start:\n" << server.Output();
        graph = platform::JackGraph::Open("quorvath-test-look");
        ASSERT_NE(graph, nullptr);
    }
    void TearDown() override { CloseMidiIn(); }

    void AwaitLinksLive() { EXPECT_TRUE(server.AwaitLinksLive()); }

    // Waits until the server has run this many more periods, and every client has processed the
    // ones before them: a note sent before it would have come.
    bool PeriodsPass(int periods)
    {
        if (!clock)
            clock = std::make_unique<JackClock>("quorvath-test-clock");
        return clock->Ready() && clock->Cycles(periods);
    }

    JackServer server{QUORVATH_JACK_SERVER};
    std::unique_ptr<platform::JackGraph> graph;
    // A client of the test's own whose periods PeriodsPass counts: made at first use, never on a
    // server that has since gone.
    std::unique_ptr<JackClock> clock;
};
