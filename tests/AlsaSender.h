// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <alsa/asoundlib.h>

// Another program's MIDI output on the ALSA sequencer, for tests and benchmarks: a client of its
// own with readable ports, sending events straight to their subscribers. Output blocks rather
// than dropping: an event a subscriber's full pool refuses is counted and, unless told
// otherwise, sent again once every subscriber has room, until it is taken (for a minute at most).
class AlsaSender {
public:
    // Client and port names are taken as bytes; the ports are of this type (a program's by
    // default). Check Ready() before use.
    AlsaSender(const std::string& clientName, const std::vector<std::string>& portNames = {"out"},
               unsigned portType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ~AlsaSender();
    AlsaSender(const AlsaSender&) = delete;
    AlsaSender& operator=(const AlsaSender&) = delete;

    bool Ready() const { return sequencer_ != nullptr && !ports_.empty(); }
    int Client() const;
    // "Client Name:Port Name client:port", as the sequencer lists the port.
    std::string Identity(std::size_t port = 0) const;
    // Deletes the port and creates it again at once under its name, as a program that resets its
    // output does; the sequencer gives the new port the lowest free number, the old one's.
    bool Recreate(std::size_t port = 0);
    // How many connections read from the port now.
    int Subscribers(std::size_t port = 0) const;
    // Whether every reader of the port has read all that waited in its input pool (its own
    // announcements too), so that the pool holds only what is sent from now on.
    bool SubscribersHaveReadAll(std::size_t port = 0) const;
    // Sends a note event whose fields are taken as they are, however malformed.
    bool Note(snd_seq_event_type_t type, unsigned channel, unsigned note, unsigned velocity, std::size_t port = 0);
    // Sends any other event: a controller change, a clock.
    bool Send(snd_seq_event_t& event, std::size_t port = 0);
    // Events a subscriber refused so far (each attempt counts).
    std::uint64_t Refused() const { return refused_.load(); }
    // Whether a refused event is sent again (the default) or dropped.
    void RetryRefused(bool retry) { retry_ = retry; }
    snd_seq_t* Sequencer() const { return sequencer_; }

private:
    // Whether every reader of the port has room in its input pool now; whether its pool is empty.
    bool SubscribersHaveRoom(std::size_t port) const;
    bool SubscribersPools(std::size_t port, bool empty) const;

    snd_seq_t* sequencer_ = nullptr;
    std::string clientName_;
    std::vector<std::string> portNames_;
    unsigned portType_;
    std::vector<int> ports_;
    std::atomic<std::uint64_t> refused_{0};
    bool retry_ = true;
};
