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
// subscribed to the sequencer's announcements from the open and to the source from Start. Its
// thread sleeps until an event or the close arrives. When the source's port ends, the input
// reports the source gone; when a port of the same client and port names starts again, at any
// address, the input subscribes to it and counts on. Should another port of those names have been
// there when the source ended, nothing tells which of them was the source: the input stays gone
// until closed, and never takes a port that was there before.
//
// What the source sends is read as MIDI bytes (AlsaEventBytes) and handed on message by message,
// as every back end's bytes are (DeliverShortMessages). Events wait in the input's pool in the
// kernel, the largest it gives (2,000 events). When a sender finds the pool full, the kernel
// refuses the event and drops all that waits at the next read; the input tells both as lost, as
// its figures show them, or at least what it knows of when it cannot read them. Settle waits
// for what waited at its call to be handed on, and what it cannot wait for it counts.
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
    // Opens an input for the port of this identity, delivering every short message it sends to
    // sink on the input's thread once started. MidiBadDevice when no port has this identity now,
    // MidiNotAvailable when the sequencer is missing or refuses.
    MidiResult Open(const std::string& identity, MessageSink sink, std::unique_ptr<BackendInput>& input) override;
};

}  // namespace platform
