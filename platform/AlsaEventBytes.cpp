// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AlsaEventBytes.h"

#include <algorithm>

namespace platform {
namespace {

// The most bytes the decoder writes for an event that is not system exclusive: a (non-)registered
// parameter is four controller messages of three bytes.
constexpr std::size_t LongestShortEvent = 12;

bool InRange(long value, long lowest, long highest) { return value >= lowest && value <= highest; }

// Whether every field the decoder reads fits the data bytes it writes it to.
bool FitsMidiBytes(const snd_seq_event_t& event)
{
    const snd_seq_ev_note_t& note = event.data.note;
    const snd_seq_ev_ctrl_t& control = event.data.control;
    switch (event.type) {
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
    case SND_SEQ_EVENT_KEYPRESS:
        return note.channel <= 15 && note.note <= 127 && note.velocity <= 127;
    case SND_SEQ_EVENT_CONTROLLER:
        return control.channel <= 15 && control.param <= 127 && InRange(control.value, 0, 127);
    case SND_SEQ_EVENT_PGMCHANGE:
    case SND_SEQ_EVENT_CHANPRESS:
        return control.channel <= 15 && InRange(control.value, 0, 127);
    case SND_SEQ_EVENT_PITCHBEND:
        return control.channel <= 15 && InRange(control.value, -8192, 8191);
    case SND_SEQ_EVENT_CONTROL14:
        // A controller below 32 is sent as its coarse and fine halves; one above as it is.
        return control.channel <= 15 && control.param <= 127
               && InRange(control.value, 0, control.param < 32 ? 16383 : 127);
    case SND_SEQ_EVENT_NONREGPARAM:
    case SND_SEQ_EVENT_REGPARAM:
        return control.channel <= 15 && control.param <= 16383 && InRange(control.value, 0, 16383);
    case SND_SEQ_EVENT_QFRAME:
    case SND_SEQ_EVENT_SONGSEL:
        return InRange(control.value, 0, 127);
    case SND_SEQ_EVENT_SONGPOS:
        return InRange(control.value, 0, 16383);
    case SND_SEQ_EVENT_TUNE_REQUEST:
    case SND_SEQ_EVENT_CLOCK:
    case SND_SEQ_EVENT_START:
    case SND_SEQ_EVENT_CONTINUE:
    case SND_SEQ_EVENT_STOP:
    case SND_SEQ_EVENT_SENSING:
    case SND_SEQ_EVENT_RESET:
        return true;
    case SND_SEQ_EVENT_SYSEX:
        // alsa-lib points a variable event read from the sequencer at its data; any other
        // length kind's pointer is the sender's own and means nothing here.
        return snd_seq_ev_is_variable(&event);
    default:
        return false;
    }
}

}  // namespace

AlsaEventBytes::AlsaEventBytes(std::size_t largest) : bytes_(std::max(largest, LongestShortEvent))
{
    snd_midi_event_t* decoder = nullptr;
    // No room to encode: this one only decodes.
    if (snd_midi_event_new(0, &decoder) < 0)
        return;
    decoder_.reset(decoder);
    snd_midi_event_no_status(decoder, 1);
}

std::span<const std::uint8_t> AlsaEventBytes::Of(const snd_seq_event_t& event)
{
    if (!FitsMidiBytes(event))
        return {};
    // Without running status the decoder keeps nothing from one event to the next that its bytes
    // depend on, so it is never reset.
    const long written =
        snd_midi_event_decode(decoder_.get(), bytes_.data(), static_cast<long>(bytes_.size()), &event);
    if (written <= 0)
        return {};
    return {bytes_.data(), static_cast<std::size_t>(written)};
}

}  // namespace platform
