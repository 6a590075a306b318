// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <thread>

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

    // PipeWire has a link carry events a period or more after it reports the link made, jackd at
    // once; no client can tell when. A note sent sooner never reaches the input.
    void AwaitLinksLive() const
    {
        if (server.IsPipeWire())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    JackServer server{QUORVATH_JACK_SERVER};
    std::unique_ptr<platform::JackGraph> graph;
};
