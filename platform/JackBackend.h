// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/MidiBackend.h"

namespace platform {

class JackInput;

// MIDI from a JACK server (the one JACK_DEFAULT_SERVER names, or the default one; never started
// here). Sources are the MIDI output ports of the server, in its order; a port of a sound card or
// a USB device (JackPortIsPhysical) is Hardware, any other Software. An input is a client of our
// own, named "Oxtarel Quorvath" or, when another client holds that name, what libjack makes of it,
// with one MIDI input port, connected at Start to the source by full name, and to nothing else: a
// connection another client makes to it is cut alone, and nothing is read from the port while one
// stands. When the source port goes the input waits for a port of the same full name (its real
// name, never one a port has only as an alias) and connects to it as soon as it appears. When the
// server goes the input waits, as long as it is open, for a server of the same name, and opens
// its client there again.
//
// JACK keeps no count of what an input lost, so the input counts the periods it did not read
// while its source was connected: periods its process thread was too late for (the frame timer
// jumped past them, or stood still for a second call) and periods in which a foreign connection
// stood. Each is told lost (Loss::Periods) where it happened.
//
// A message's time is its event's frame (the period's first frame plus the event's offset) on a
// timeline of the server's frames (JackTimeline): exactly their frame distance apart within a
// stretch of periods, anchored on the steady clock where the server's clock puts a period's start.
//
// Members run on the service's worker thread (see MidiBackend). libjack prints nothing.
class JackBackend final : public MidiBackend {
public:
    JackBackend();
    ~JackBackend() override;

    // Empty while an open input of ours has lost its server and has no new one yet (see JackGraph
    // on why no client of ours may be opened then).
    std::vector<MidiSource> Sources() override;
    // MidiNotAvailable also while an open input of ours has lost its server.
    MidiResult Open(const std::string& identity, MessageSink sink, std::unique_ptr<BackendInput>& input) override;

private:
    bool AnInputLostItsServer() const;

    // The inputs open now; each takes itself off when it closes.
    std::shared_ptr<std::vector<JackInput*>> inputs_;
};

}  // namespace platform
