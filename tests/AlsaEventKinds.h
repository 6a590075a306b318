// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <alsa/asoundlib.h>

// Every kind of event a program can send through the ALSA sequencer that stands for MIDI, each
// with the short messages it must reach the program as, in order; and events with a field that
// no MIDI byte carries, which must reach it as nothing.
struct EventKind {
    std::string name;
    snd_seq_event_t event;  // a system-exclusive event points at data that lives as long as the program
    // Empty when the event must arrive as nothing, system exclusive included; several entries when
    // one ALSA event stands for a run of control changes.
    std::vector<std::uint32_t> messages;
};

// Puts the status in the lowest byte and the data bytes above it: 0x90, 60, 100 becomes 0x643C90.
// The arguments are not masked, so one above 255 would spill into the next byte.
inline std::uint32_t PackedMessage(unsigned status, unsigned first = 0, unsigned second = 0)
{
    return status | first << 8 | second << 16;
}

inline std::vector<EventKind> EventKinds()
{
    // The fields are whole bytes, so channel 16, key 128 and velocity 200 stay in the event as
    // given instead of being cut to MIDI's range; the rows that must arrive as nothing depend on
    // that.
    const auto note = [](snd_seq_event_type_t type, unsigned channel, unsigned key, unsigned velocity) {
        snd_seq_event_t event;
        // Clearing comes first, since the event is an uninitialised local and only some of its
        // fields are set below.
        snd_seq_ev_clear(&event);
        event.type = type;
        event.data.note.channel = static_cast<unsigned char>(channel);
        event.data.note.note = static_cast<unsigned char>(key);
        event.data.note.velocity = static_cast<unsigned char>(velocity);
        return event;
    };
    // Also builds the events that need no parameter or value, which pass 0 for them. The value
    // stays a signed int, so a pitch bend is given around a centre of 0 and 9000 can lie beyond
    // its upper end of 8191.
    const auto control = [](snd_seq_event_type_t type, unsigned channel, unsigned param, int value) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        event.type = type;
        event.data.control.channel = static_cast<unsigned char>(channel);
        event.data.control.param = param;
        event.data.control.value = value;
        return event;
    };
    // Static because the event keeps only a pointer to these bytes: an automatic array would be
    // gone once the list is returned. The lists of all calls point at this one array.
    static unsigned char exclusive[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    snd_seq_event_t sysex = control(SND_SEQ_EVENT_SYSEX, 0, 0, 0);
    // Marks the event as variable in length and stores the size and pointer in the data union,
    // over the control fields set just before.
    snd_seq_ev_set_sysex(&sysex, sizeof exclusive, exclusive);
    // Wide values are split into seven-bit halves. The bend -8191 is sent as -8191 + 8192 = 1, low
    // half first, so 1 then 0. Controller 1 at 300 becomes 2 on controller 1 and 44 on controller
    // 33, as 2 * 128 + 44 = 300. A parameter event becomes four control changes, the parameter
    // number before its value, high half first in both: number 130 gives 1 on 99 and 2 on 98. The
    // song position 3 * 128 + 4 goes low half first, 4 then 3.
    return {
        {"NoteOn", note(SND_SEQ_EVENT_NOTEON, 0, 60, 100), {PackedMessage(0x90, 60, 100)}},
        {"NoteOff", note(SND_SEQ_EVENT_NOTEOFF, 1, 60, 64), {PackedMessage(0x81, 60, 64)}},
        {"NoteOnOfVelocity0", note(SND_SEQ_EVENT_NOTEON, 2, 61, 0), {PackedMessage(0x92, 61, 0)}},
        {"PolyPressure", note(SND_SEQ_EVENT_KEYPRESS, 3, 62, 45), {PackedMessage(0xA3, 62, 45)}},
        {"ControlChange", control(SND_SEQ_EVENT_CONTROLLER, 4, 7, 100), {PackedMessage(0xB4, 7, 100)}},
        {"ProgramChange", control(SND_SEQ_EVENT_PGMCHANGE, 5, 0, 9), {PackedMessage(0xC5, 9)}},
        {"ChannelPressure", control(SND_SEQ_EVENT_CHANPRESS, 6, 0, 33), {PackedMessage(0xD6, 33)}},
        {"PitchBend", control(SND_SEQ_EVENT_PITCHBEND, 7, 0, -8191), {PackedMessage(0xE7, 1, 0)}},
        {"Controller14Bit", control(SND_SEQ_EVENT_CONTROL14, 8, 1, 300),
         {PackedMessage(0xB8, 1, 300 >> 7), PackedMessage(0xB8, 33, 300 & 0x7F)}},
        {"RegisteredParameter", control(SND_SEQ_EVENT_REGPARAM, 9, 0, 2 << 7),
         {PackedMessage(0xB9, 101, 0), PackedMessage(0xB9, 100, 0), PackedMessage(0xB9, 6, 2), PackedMessage(0xB9, 38, 0)}},
        {"NonRegisteredParameter", control(SND_SEQ_EVENT_NONREGPARAM, 10, 1 << 7 | 2, 5),
         {PackedMessage(0xBA, 99, 1), PackedMessage(0xBA, 98, 2), PackedMessage(0xBA, 6, 0), PackedMessage(0xBA, 38, 5)}},
        {"SongPosition", control(SND_SEQ_EVENT_SONGPOS, 0, 0, 3 << 7 | 4), {PackedMessage(0xF2, 4, 3)}},
        {"SongSelect", control(SND_SEQ_EVENT_SONGSEL, 0, 0, 5), {PackedMessage(0xF3, 5)}},
        {"QuarterFrame", control(SND_SEQ_EVENT_QFRAME, 0, 0, 0x31), {PackedMessage(0xF1, 0x31)}},
        {"TuneRequest", control(SND_SEQ_EVENT_TUNE_REQUEST, 0, 0, 0), {0xF6}},
        {"Clock", control(SND_SEQ_EVENT_CLOCK, 0, 0, 0), {0xF8}},
        {"Start", control(SND_SEQ_EVENT_START, 0, 0, 0), {0xFA}},
        {"Continue", control(SND_SEQ_EVENT_CONTINUE, 0, 0, 0), {0xFB}},
        {"Stop", control(SND_SEQ_EVENT_STOP, 0, 0, 0), {0xFC}},
        {"ActiveSensing", control(SND_SEQ_EVENT_SENSING, 0, 0, 0), {0xFE}},
        {"Reset", control(SND_SEQ_EVENT_RESET, 0, 0, 0), {0xFF}},
        {"SystemExclusive", sysex, {}},
        {"NoteOnChannel16", note(SND_SEQ_EVENT_NOTEON, 16, 60, 100), {}},
        {"NoteOnKey128", note(SND_SEQ_EVENT_NOTEON, 0, 128, 100), {}},
        {"NoteOnVelocity200", note(SND_SEQ_EVENT_NOTEON, 0, 60, 200), {}},
        {"ControlValue128", control(SND_SEQ_EVENT_CONTROLLER, 0, 7, 128), {}},
        {"Program200", control(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 200), {}},
        {"PitchBendBeyond14Bits", control(SND_SEQ_EVENT_PITCHBEND, 0, 0, 9000), {}},
        {"LastNoteOn", note(SND_SEQ_EVENT_NOTEON, 15, 127, 127), {PackedMessage(0x9F, 127, 127)}},
    };
}

// The channel messages (status 0x80..0xEF) among these, in order: what the captured events, the
// Event Log and a MIDI file keep.
inline std::vector<std::uint32_t> ChannelMessagesOf(const std::vector<EventKind>& kinds)
{
    // The low byte of a packed message is its status, so the test drops system messages from 0xF0
    // up. A kind with several messages adds each of them, one with none adds nothing.
    std::vector<std::uint32_t> channel;
    for (const EventKind& kind : kinds)
        for (const std::uint32_t message : kind.messages)
            if ((message & 0xFF) >= 0x80 && (message & 0xFF) < 0xF0)
                channel.push_back(message);
    return channel;
}
