// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/jack.h>

// A MIDI output port of the test's own on the JACK server of JACK_DEFAULT_SERVER, under any
// client and port name that libjack accepts, which sends a Note On when asked. Unlike the test
// instrument, its names may hold any byte, line ends included.
class JackSource {
public:
    // With an alias, the port also answers to that name (set before the client is active).
    JackSource(const std::string& client, const std::string& port, const std::string& alias = "");
    ~JackSource();
    JackSource(const JackSource&) = delete;
    JackSource& operator=(const JackSource&) = delete;

    // Whether the client and its port exist under exactly these names.
    bool Ready() const { return active_; }
    // The port's full name as the server keeps it (it cuts long ones).
    std::string FullName() const;
    // Sends a Note On of this velocity (1..127) on this key in the server's next process cycle.
    void SendNoteOn(int velocity, int key = 60);
    // Sends these events, each of any bytes, in one process cycle, and waits until it has run:
    // false when they did not fit in the port's buffer or the cycle did not come within a second.
    bool SendEvents(const std::vector<std::vector<std::uint8_t>>& events);
    // Sends these events as a sender that loses nothing does: as many as fit in each process
    // cycle, and the first that did not fit again in the next one. Waits until all have gone:
    // the number of writes that did not fit, or -1 when they had not all gone within seconds.
    int SendEventsRetrying(const std::vector<std::vector<std::uint8_t>>& events);
    // An event due at a frame counted from the first frame of the process cycle that takes it up.
    struct TimedEvent {
        jack_nframes_t frame;
        std::vector<std::uint8_t> bytes;
    };
    // Sends each event at its frame, in the cycle that holds it (frames in increasing order), and
    // waits until all have gone: false when one did not fit, its cycle went by unprocessed, or
    // they had not all gone within a second more than they span.
    bool SendEventsAtFrames(const std::vector<TimedEvent>& events);
    // Sends these events, each of any bytes, in the first process cycle in which the port is
    // connected to anything, as a device that plays the moment it is plugged in; returns at once.
    void SendWhenConnected(std::vector<std::vector<std::uint8_t>> events);
    // Makes the process call of the cycle this many cycles on take this long, as a client that a
    // busy machine makes late: on jackd in its synchronous mode, that period comes late for every
    // client, though its frames follow on.
    void StallCycle(int cyclesOn, std::chrono::microseconds length);
    // Of the events of the last send, those that went out: not those whose cycle went by
    // unprocessed (a late process call of ours), nor those that did not fit, nor those not yet due
    // when the send gave up.
    std::size_t EventsSent() const { return eventsSent_ - static_cast<std::size_t>(writesRefused_); }
    // Waits until the server has run this many more process cycles of ours: every client has then
    // processed the cycles before them (on jackd in its synchronous mode, which the tests run).
    // False when they did not come within a few seconds.
    bool Cycles(int count);
    // The server's sample rate, and the frames of one process cycle.
    jack_nframes_t SampleRate() const { return jack_get_sample_rate(client_); }
    jack_nframes_t PeriodFrames() const { return jack_get_buffer_size(client_); }

private:
    static int Process(jack_nframes_t frames, void* source);
    // Hands events to the process thread and waits until it has sent them all, at most this long.
    // With frames, each event goes at its own; without, all at the start of one cycle.
    bool Hand(const std::vector<std::vector<std::uint8_t>>& events, const std::vector<jack_nframes_t>& frames,
              bool retry, std::chrono::milliseconds bound);

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    bool active_ = false;
    std::atomic<int> pending_{0};
    // Events handed to the process thread, and how they went: written while eventsPending_ is
    // false, used by the process thread while it is true.
    std::vector<std::vector<std::uint8_t>> events_;
    std::vector<jack_nframes_t> frames_;
    jack_nframes_t firstFrame_ = 0;  // the first frame of the cycle that took the events up
    bool takenUp_ = false;
    bool retry_ = false;
    std::size_t eventsSent_ = 0;
    int writesRefused_ = 0;
    std::atomic<bool> eventsPending_{false};
    std::atomic<std::uint64_t> cycles_{0};
    std::vector<std::vector<std::uint8_t>> onConnection_;  // written while onConnectionArmed_ is false
    std::atomic<bool> onConnectionArmed_{false};
    std::atomic<std::uint64_t> stallAt_{0};           // the cycle to stall; 0 for none
    std::atomic<std::int64_t> stallNanos_{0};
};
