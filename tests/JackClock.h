// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <jack/jack.h>

// A client of the test's own on the JACK server of JACK_DEFAULT_SERVER that counts its process
// cycles. Its one port is a MIDI input, so it is never listed as a source.
class JackClock {
public:
    explicit JackClock(const std::string& client);
    ~JackClock();
    JackClock(const JackClock&) = delete;
    JackClock& operator=(const JackClock&) = delete;

    bool Ready() const { return active_; }
    // Waits until the server has run this many more process cycles of ours: every client has then
    // processed the cycles before them (on jackd in its synchronous mode, which the tests run).
    // False when they did not come within a few seconds.
    bool Cycles(int count);

private:
    static int Process(jack_nframes_t frames, void* clock);

    jack_client_t* client_ = nullptr;
    bool active_ = false;
    std::atomic<std::uint64_t> cycles_{0};
};
