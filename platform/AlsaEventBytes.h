// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <alsa/asoundlib.h>

// The MIDI bytes an event of the ALSA sequencer stands for, as alsa-lib's own decoder
// (snd_midi_event_decode) writes them: each message with its status byte, never running status,
// so that an event's bytes stand alone. What they hold is then read by ForEachShortMessage, as
// every back end's bytes are.
//
// An event that has a field no MIDI data byte can carry (a channel above 15, a note or a value
// above 127, a pitch bend beyond 14 bits) stands for nothing: the decoder would cut the field to
// fit and make a message no one sent. So does an event that is no MIDI message at all (a queue's
// control, an announcement) and a system-exclusive event whose data is not in the event itself.
//
// One per input, used on its input thread only; decoding allocates nothing.
namespace platform {

class AlsaEventBytes {
public:
    // With room for the bytes of an event of up to `largest` bytes of data (system exclusive).
    // Opens alsa-lib's decoder; Ready() tells whether it could.
    explicit AlsaEventBytes(std::size_t largest);
    bool Ready() const { return decoder_ != nullptr; }
    // The bytes the event stands for; empty when none. Valid until the next call.
    std::span<const std::uint8_t> Of(const snd_seq_event_t& event);

private:
    struct Free {
        void operator()(snd_midi_event_t* decoder) const { snd_midi_event_free(decoder); }
    };
    std::unique_ptr<snd_midi_event_t, Free> decoder_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace platform
