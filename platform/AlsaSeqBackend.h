// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/MidiBackend.h"

// The ALSA sequencer as a MIDI back end, on libasound directly.
//
// A source's identity is "Client Name:Port Name client:port", the client's and the port's names
// as the sequencer holds them (any bytes but NUL) and the port's address in decimal, as RtMidi
// spells ALSA ports (PortNameStyle::Alsa).
//
// An open input is a sequencer client of its own ("Oxtarel Quorvath") with one input port,
// subscribed to the source and to the sequencer's announcements. Its thread sleeps until an
// event or the close arrives. When the source's port ends, the input reports the source gone;
// when a port of the same client and port names starts again, at any address, the input
// subscribes to it and counts on. Should another port of those names have been there when the
// source ended, nothing tells which of them was the source: the input stays gone until closed,
// and never takes a port that was there before.
//
// A message's time is the sequencer's own stamp: a queue of the input's, started when it opens,
// stamps each event with its real time as the sequencer delivers it to our port. The kernel keeps
// that time from the queue's start by its timer's ticks and CLOCK_MONOTONIC between them, so it
// is placed on the steady clock by reading the queue's time once as it starts; it lags by as long
// as the timer's last tick was handled late. The queue is freed when the input closes.
namespace platform {

class AlsaSeqBackend final : public MidiBackend {
public:
    // Silences alsa-lib's own messages; opens nothing yet. Any thread.
    AlsaSeqBackend();
    // Every port that MIDI can be read from, other than the system's and ours: hardware first,
    // then other programs' ports, then Midi Through. Empty when there is no sequencer.
    std::vector<MidiSource> Sources() override;
    // Opens an input connected to the port of this identity, delivering NOTEON and NOTEOFF as
    // packed short messages to sink on the input's thread. MidiBadDevice when no port has this
    // identity now, MidiNotAvailable when the sequencer is missing or refuses.
    MidiResult Open(const std::string& identity, MessageSink sink, std::unique_ptr<BackendInput>& input) override;
};

}  // namespace platform
