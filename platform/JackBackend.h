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
// with one MIDI input port connected to the source by full name, and to nothing else: a
// connection another client makes to it is cut, and nothing is read from it while one stands.
// When the source port goes the input waits for a port of the same full name (its real name,
// never one a port has only as an alias) and connects to it as soon as it appears. When the
// server goes the input waits, as long as it is open, for a server of the same name, and opens
// its client there again. JACK tells of no event lost to the input, so none is reported. A
// message's time is its event's frame (the period's first frame plus the event's offset) as the
// server's frame timer places it on the server's clock, moved onto the steady clock.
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
