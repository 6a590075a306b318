// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MidiInService.h"
#include "platform/PortName.h"
#include "platform/ShortMessageParser.h"

// One MIDI service (the ALSA sequencer, JACK) as the system's input service sees it. Both back
// ends have this one shape: they list sources by full name and open an input for one source,
// which hands on only complete, well-formed short messages, and tells what it lost.
//
// Every member runs on the service's worker thread (see ServiceWorker), never on the interface
// thread, because a stalled service may block any call into its library. Delivery runs on the
// back end's input thread.
namespace platform {

// Sources are listed in this order, each kind in the service's own order: a keyboard plugged in
// last must not fall off the end of a short list behind software ports.
enum class SourceKind {
    Hardware,     // a port of a sound card or a USB device
    Software,     // a port of another program
    PassThrough,  // a port that only passes on what others send it (ALSA's Midi Through)
};

struct MidiSource {
    std::string identity;  // the full name the service knows the port by; open finds it again by it
    PortNameStyle style;   // how that name is spelled, for fitting it to a short name
    SourceKind kind;
    // A port of the system's own (on ALSA, a kernel client's: a card's, Midi Through), which no
    // program can pose as.
    bool kernel = false;
};

// What an input could not hand on, as it tells the sink.
enum class Loss : std::uint8_t {
    Messages,  // messages the service dropped before we could read them (an ALSA overrun)
    Periods,   // periods whose events the input did not read (JACK: late, an xrun, a foreign
               // connection standing)
    MessagesAtLeast,  // as Messages, where the service did not tell how many: at least the count
    MessagesRest,     // the rest of what was told as at least before: with it that is exact
};

// Where an input hands its messages: a packed short message (status in bits 0-7, data bytes
// in bits 8-15 and 16-23), complete and well formed, and the time the service received it in
// microseconds of the steady clock (std::chrono::steady_clock, CLOCK_MONOTONIC), taken from the
// service's own stamp, never from when the input thread read it. Whatever the input could not
// hand on it tells lost, with how many and when, in the same stream, so that the loss stands
// where it happened. Input thread; no lock, no allocation.
struct MessageSink {
    void (*deliver)(void* context, std::uint32_t packed, std::uint64_t micros);
    void (*lost)(void* context, Loss kind, std::uint64_t count, std::uint64_t micros);
    void* context;
};

// Hands each short message that one event's bytes hold to the sink, all at the event's time: the
// one way every back end delivers, so that what reaches the sink does not depend on the service
// it came through (see ForEachShortMessage).
inline void DeliverShortMessages(const MessageSink& sink, const std::uint8_t* bytes, std::size_t size,
                                 std::uint64_t micros) noexcept
{
    ForEachShortMessage(bytes, size, [&sink, micros](std::uint32_t packed) { sink.deliver(sink.context, packed, micros); });
}

// What an open input knows beyond its messages. Written by the back end on any of its threads,
// read by the interface thread at any time.
struct InputHealth {
    // The source has gone (unplugged, its program ended); false again once it is back and
    // connected anew.
    std::atomic<bool> sourceGone{false};
};

// An open input. Opening finds the source; Start connects to it, and from then on the input
// delivers to its sink. Destroying it disconnects and closes it; once the destructor has
// returned, the sink is never called again.
class BackendInput {
public:
    virtual ~BackendInput() = default;
    const InputHealth& Health() const { return health_; }
    // Connects to the source, or waits for it as for a source that has gone. Worker thread,
    // once, after a successful open.
    virtual void Start() = 0;
    // Has the input thread hand on everything the service received up to untilMicros (steady
    // clock) before it returns, waiting at most bound; returns how many messages received by
    // then it knows it could not hand on in time (0 when it cannot know). What arrived later may
    // be handed on too, until the caller stops taking it. Any thread but the input thread; it
    // calls nothing in the MIDI library there.
    virtual std::uint64_t Settle(std::uint64_t untilMicros, std::chrono::milliseconds bound) = 0;

protected:
    InputHealth health_;
};

class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    // The sources there are now, in the service's order; empty when the service is not there.
    // Our own ports are never listed.
    virtual std::vector<MidiSource> Sources() = 0;
    // Opens an input for the source of this full name, delivering to sink once started.
    // MidiBadDevice when no such source exists now, MidiNotAvailable when the service fails.
    virtual MidiResult Open(const std::string& identity, MessageSink sink, std::unique_ptr<BackendInput>& input) = 0;
};

}  // namespace platform
