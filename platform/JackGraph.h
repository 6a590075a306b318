// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <jack/types.h>

namespace platform {

// The port of exactly this full name; null when none has it. JACK also finds a port by either
// of its aliases, which any client may set to any name: never follow a port through one.
jack_port_t* PortNamed(jack_client_t* client, const std::string& fullName);
// The names of a list that libjack made, which this frees; empty for none.
std::vector<std::string> TakePortNames(const char** names);

// A plain libjack client of our own for looking at and connecting ports by their full names
// ("client:port"), which is exact where an index into a list is not. It never starts a server,
// is never activated and prints nothing. One thread at a time, except where noted.
//
// Once a client of a process has lost its server, libjack's next jack_client_open in that
// process closes and frees every client the process still has. So a client that lost its
// server is never closed here (libjack frees it at that next open), and whoever keeps clients
// open opens no other one meanwhile.
class JackGraph {
public:
    // A client of the server named by JACK_DEFAULT_SERVER (or the default one); null when none runs.
    static std::unique_ptr<JackGraph> Open(const std::string& clientName);
    ~JackGraph();
    JackGraph(const JackGraph&) = delete;
    JackGraph& operator=(const JackGraph&) = delete;

    // Full names of the ports that MIDI can be read from, in the server's order.
    std::vector<std::string> MidiSources() const;
    // Full names of the ports that MIDI can be written to, in the server's order.
    std::vector<std::string> MidiDestinations() const;
    // Whether a port of this full name exists now.
    bool HasPort(const std::string& name) const;
    // Whether a port of this full name exists and belongs to a sound card or a USB device.
    bool IsPhysical(const std::string& name) const;
    // Full names of the ports connected to this one; empty when there is no such port.
    std::vector<std::string> ConnectionsOf(const std::string& name) const;
    // Connects source to destination; true when they are connected afterwards.
    bool Connect(const std::string& source, const std::string& destination);
    // The server's estimate of the current time, in frames; any thread.
    jack_nframes_t FrameTime() const;
    // Frames per period of the server.
    jack_nframes_t PeriodFrames() const;
    // Whether the server has gone (it stopped or died); any thread.
    bool Lost() const { return lost_.load(std::memory_order_acquire); }

private:
    explicit JackGraph(jack_client_t* client) : client_(client) {}
    // libjack's notification thread, when the server goes.
    static void MarkLost(void* graph);

    jack_client_t* client_;
    std::atomic<bool> lost_{false};
};

}  // namespace platform
