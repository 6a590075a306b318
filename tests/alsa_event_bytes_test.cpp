// SPDX-License-Identifier: GPL-3.0-or-later
// What the ALSA back end makes of a sequencer event, before the sequencer: alsa-lib's decoder
// needs none. Each event's bytes go through the parser the JACK back end uses too.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "platform/AlsaEventBytes.h"
#include "platform/ShortMessageParser.h"

namespace {

using Messages = std::vector<std::uint32_t>;

// Builds sequencer events by hand, turns them into MIDI bytes with the decoder under test and
// compares either the bytes or the messages parsed from them. A table pairs each event with its
// packed messages; an empty list means the event must yield nothing. One decoder serves a whole
// test, so state left behind by one event would show in the next. Two further tests look at the
// raw bytes, for status bytes and for room and allocations. Expected words hold the status in the
// low byte, then the data bytes: 0x95, 60, 100 gives 0x643C95.
std::uint32_t Packed(unsigned status, unsigned first = 0, unsigned second = 0) { return status | first << 8 | second << 16; }

// The fields are single bytes, so a test value must stay within 0..255: key 188 or channel 255
// reaches the decoder as given, while 256 would wrap to 0 and look valid.
snd_seq_event_t Note(snd_seq_event_type_t type, unsigned channel, unsigned note, unsigned velocity)
{
    snd_seq_event_t event;
    // Zeroes the whole event, flags included, so that the fields not set below are not stack
    // garbage.
    snd_seq_ev_clear(&event);
    event.type = type;
    event.data.note.channel = static_cast<unsigned char>(channel);
    event.data.note.note = static_cast<unsigned char>(note);
    event.data.note.velocity = static_cast<unsigned char>(velocity);
    return event;
}

// Unlike a note's fields, param and value are full integers here: 16384 or -8193 arrives
// unchanged, and rejecting it is left to the decoder. Only the channel is narrowed to a byte.
snd_seq_event_t Control(snd_seq_event_type_t type, unsigned channel, unsigned param, int value)
{
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    event.type = type;
    event.data.control.channel = static_cast<unsigned char>(channel);
    event.data.control.param = param;
    event.data.control.value = value;
    return event;
}

snd_seq_event_t Plain(snd_seq_event_type_t type) { return Control(type, 0, 0, 0); }

// The event is made by a function so that it is built only when its case runs; the name identifies
// the case in a failure message.
struct Case {
    const char* name;
    std::function<snd_seq_event_t()> event;
    Messages expected;
};

// Parses the bytes before the decoder is asked for another event. Messages are kept in the order
// they come, so an event that becomes several is checked for their order too.
Messages MessagesOf(platform::AlsaEventBytes& decoder, const snd_seq_event_t& event)
{
    Messages messages;
    const auto bytes = decoder.Of(event);
    platform::ForEachShortMessage(bytes.data(), bytes.size(), [&](std::uint32_t packed) { messages.push_back(packed); });
    return messages;
}

// These live at namespace scope because an event carries only a pointer to its system-exclusive
// bytes. The second has no closing 0xF7: the 0x90 ends the exclusive by itself. In the third, 0xF8
// is a real-time byte, which may stand inside an exclusive without ending it.
std::vector<std::uint8_t> exclusive{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
std::vector<std::uint8_t> noteInExclusive{0xF0, 0x01, 0x90, 0x3C, 0x40};
std::vector<std::uint8_t> clockInExclusive{0xF0, 0x01, 0xF8, 0x02, 0xF7};

// The event points into the vector, which must outlive it and must not be resized while it is in
// use.
snd_seq_event_t Exclusive(std::vector<std::uint8_t>& bytes)
{
    snd_seq_event_t event = Plain(SND_SEQ_EVENT_SYSEX);
    // Also marks the event as one of variable length, the flag that tells where its data is.
    snd_seq_ev_set_sysex(&event, static_cast<unsigned>(bytes.size()), bytes.data());
    return event;
}

TEST(AlsaEventBytes, EveryMessageOfAnEventAndNothingOfAFieldThatDoesNotFit)
{
    // Pitch bend is centred on 0 and sent with 8192 added: 1 becomes 8193, which is 64 * 128 + 1,
    // so low byte 1 and high byte 64. A 14-bit value splits the same way: 0x1234 >> 2 is 1165,
    // sent as 9 on controller 1 and 13 on controller 33.
    const std::vector<Case> cases = {
        {"note on", [] { return Note(SND_SEQ_EVENT_NOTEON, 5, 60, 100); }, {Packed(0x95, 60, 100)}},
        {"note off", [] { return Note(SND_SEQ_EVENT_NOTEOFF, 0, 60, 64); }, {Packed(0x80, 60, 64)}},
        {"note on of velocity 0 stays a note on", [] { return Note(SND_SEQ_EVENT_NOTEON, 15, 127, 0); }, {Packed(0x9F, 127, 0)}},
        {"poly pressure", [] { return Note(SND_SEQ_EVENT_KEYPRESS, 1, 61, 45); }, {Packed(0xA1, 61, 45)}},
        {"controller", [] { return Control(SND_SEQ_EVENT_CONTROLLER, 2, 7, 100); }, {Packed(0xB2, 7, 100)}},
        {"program change", [] { return Control(SND_SEQ_EVENT_PGMCHANGE, 3, 0, 5); }, {Packed(0xC3, 5)}},
        {"channel pressure", [] { return Control(SND_SEQ_EVENT_CHANPRESS, 4, 0, 33); }, {Packed(0xD4, 33)}},
        {"pitch bend up", [] { return Control(SND_SEQ_EVENT_PITCHBEND, 5, 0, 1); }, {Packed(0xE5, 1, 64)}},
        {"pitch bend lowest", [] { return Control(SND_SEQ_EVENT_PITCHBEND, 6, 0, -8192); }, {Packed(0xE6, 0, 0)}},
        {"pitch bend highest", [] { return Control(SND_SEQ_EVENT_PITCHBEND, 6, 0, 8191); }, {Packed(0xE6, 127, 127)}},
        {"14-bit controller as its two halves", [] { return Control(SND_SEQ_EVENT_CONTROL14, 7, 1, 0x1234 >> 2); },
         {Packed(0xB7, 1, 0x1234 >> 9), Packed(0xB7, 33, (0x1234 >> 2) & 0x7F)}},
        {"14-bit event of a 7-bit controller", [] { return Control(SND_SEQ_EVENT_CONTROL14, 7, 64, 127); }, {Packed(0xB7, 64, 127)}},
        {"registered parameter", [] { return Control(SND_SEQ_EVENT_REGPARAM, 8, 0, 2 << 7 | 3); },
         {Packed(0xB8, 101, 0), Packed(0xB8, 100, 0), Packed(0xB8, 6, 2), Packed(0xB8, 38, 3)}},
        {"non-registered parameter", [] { return Control(SND_SEQ_EVENT_NONREGPARAM, 9, 5 << 7 | 1, 16383); },
         {Packed(0xB9, 99, 5), Packed(0xB9, 98, 1), Packed(0xB9, 6, 127), Packed(0xB9, 38, 127)}},
        {"song position", [] { return Control(SND_SEQ_EVENT_SONGPOS, 0, 0, 2 << 7 | 1); }, {Packed(0xF2, 1, 2)}},
        {"song select", [] { return Control(SND_SEQ_EVENT_SONGSEL, 0, 0, 9); }, {Packed(0xF3, 9)}},
        {"time code quarter frame", [] { return Control(SND_SEQ_EVENT_QFRAME, 0, 0, 0x25); }, {Packed(0xF1, 0x25)}},
        {"tune request", [] { return Plain(SND_SEQ_EVENT_TUNE_REQUEST); }, {0xF6}},
        {"clock", [] { return Plain(SND_SEQ_EVENT_CLOCK); }, {0xF8}},
        {"start", [] { return Plain(SND_SEQ_EVENT_START); }, {0xFA}},
        {"continue", [] { return Plain(SND_SEQ_EVENT_CONTINUE); }, {0xFB}},
        {"stop", [] { return Plain(SND_SEQ_EVENT_STOP); }, {0xFC}},
        {"active sensing", [] { return Plain(SND_SEQ_EVENT_SENSING); }, {0xFE}},
        {"reset", [] { return Plain(SND_SEQ_EVENT_RESET); }, {0xFF}},
        {"system exclusive is read and dropped", [] { return Exclusive(exclusive); }, {}},
        {"a note in a sender's system-exclusive bytes is its note",
         [] { return Exclusive(noteInExclusive); }, {Packed(0x90, 0x3C, 0x40)}},
        {"a clock inside system exclusive", [] { return Exclusive(clockInExclusive); }, {0xF8}},
        {"system exclusive whose data is not in the event",
         [] {
             snd_seq_event_t event = Exclusive(exclusive);
             // Only the length bits change: the event is still system exclusive but now claims to
             // hold its data inline, so the pointer and length must not be followed.
             event.flags = (event.flags & ~SND_SEQ_EVENT_LENGTH_MASK) | SND_SEQ_EVENT_LENGTH_FIXED;
             return event;
         },
         {}},
        {"note on channel 16", [] { return Note(SND_SEQ_EVENT_NOTEON, 16, 60, 100); }, {}},
        {"note on key 128", [] { return Note(SND_SEQ_EVENT_NOTEON, 0, 128 + 60, 100); }, {}},
        {"note on velocity 200", [] { return Note(SND_SEQ_EVENT_NOTEON, 0, 60, 200); }, {}},
        {"note off channel 255", [] { return Note(SND_SEQ_EVENT_NOTEOFF, 255, 60, 0); }, {}},
        {"poly pressure 128", [] { return Note(SND_SEQ_EVENT_KEYPRESS, 0, 60, 128); }, {}},
        {"controller number 128", [] { return Control(SND_SEQ_EVENT_CONTROLLER, 0, 128, 1); }, {}},
        {"controller value 128", [] { return Control(SND_SEQ_EVENT_CONTROLLER, 0, 7, 128); }, {}},
        {"controller value -1", [] { return Control(SND_SEQ_EVENT_CONTROLLER, 0, 7, -1); }, {}},
        {"program 128", [] { return Control(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 128); }, {}},
        {"channel pressure on channel 16", [] { return Control(SND_SEQ_EVENT_CHANPRESS, 16, 0, 1); }, {}},
        {"pitch bend 8192", [] { return Control(SND_SEQ_EVENT_PITCHBEND, 0, 0, 8192); }, {}},
        {"pitch bend -8193", [] { return Control(SND_SEQ_EVENT_PITCHBEND, 0, 0, -8193); }, {}},
        {"14-bit value 16384", [] { return Control(SND_SEQ_EVENT_CONTROL14, 0, 1, 16384); }, {}},
        {"14-bit event of a 7-bit controller above 127", [] { return Control(SND_SEQ_EVENT_CONTROL14, 0, 64, 128); }, {}},
        {"14-bit controller number 128", [] { return Control(SND_SEQ_EVENT_CONTROL14, 0, 128, 1); }, {}},
        {"parameter number 16384", [] { return Control(SND_SEQ_EVENT_REGPARAM, 0, 16384, 0); }, {}},
        {"parameter value 16384", [] { return Control(SND_SEQ_EVENT_NONREGPARAM, 0, 0, 16384); }, {}},
        {"song position 16384", [] { return Control(SND_SEQ_EVENT_SONGPOS, 0, 0, 16384); }, {}},
        {"song 128", [] { return Control(SND_SEQ_EVENT_SONGSEL, 0, 0, 128); }, {}},
        {"quarter frame 128", [] { return Control(SND_SEQ_EVENT_QFRAME, 0, 0, 128); }, {}},
        {"a queue's tempo", [] { return Control(SND_SEQ_EVENT_TEMPO, 0, 0, 500000); }, {}},
        {"an announcement", [] { return Plain(SND_SEQ_EVENT_PORT_START); }, {}},
        {"an event of no kind", [] { return Plain(SND_SEQ_EVENT_NONE); }, {}},
        {"a program's own kind", [] { return Plain(SND_SEQ_EVENT_USR0); }, {}},
    };
    // The longest results in the table are the parameter events, four messages of three bytes, so
    // 64 bytes leave room to spare.
    platform::AlsaEventBytes decoder(64);
    ASSERT_TRUE(decoder.Ready());
    for (const Case& c : cases)
        EXPECT_EQ(MessagesOf(decoder, c.event()), c.expected) << c.name;
}

// A message's status byte is never left out: the event after one of the same status stands
// alone, whatever came before it, a field that did not fit included.
TEST(AlsaEventBytes, EachEventsBytesStandAlone)
{
    platform::AlsaEventBytes decoder(64);
    ASSERT_TRUE(decoder.Ready());
    // All four share status 0x90, and key 200 makes the second one invalid.
    const snd_seq_event_t events[] = {Note(SND_SEQ_EVENT_NOTEON, 0, 60, 100), Note(SND_SEQ_EVENT_NOTEON, 0, 200, 100),
                                      Note(SND_SEQ_EVENT_NOTEON, 0, 61, 101), Note(SND_SEQ_EVENT_NOTEON, 0, 62, 102)};
    // With running status the third would be just 61, 101; the full three bytes show that neither
    // the first event nor the rejected one is remembered.
    const std::vector<std::vector<std::uint8_t>> expected = {{0x90, 60, 100}, {}, {0x90, 61, 101}, {0x90, 62, 102}};
    for (std::size_t i = 0; i < std::size(events); ++i) {
        const auto bytes = decoder.Of(events[i]);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected[i]) << "event " << i;
    }
}

// System exclusive as long as the room asked for fits; the decoder's room is taken once, when it
// is made: decoding asks operator new for nothing.
TEST(AlsaEventBytes, RoomForTheLargestEventAndNoAllocationPerEvent)
{
    constexpr std::size_t Largest = 56000;
    // The filler 0x11 is below 0x80, so it counts as data and does not end the exclusive.
    std::vector<std::uint8_t> longest(Largest, 0x11);
    longest.front() = 0xF0;
    longest[Largest / 2] = 0xF8;
    longest.back() = 0xF7;
    // One byte more than the room; it must give no bytes at all, not a truncated beginning.
    std::vector<std::uint8_t> tooLong(Largest + 1, 0x11);
    tooLong.front() = 0xF0;
    tooLong[Largest / 2] = 0xF8;
    platform::AlsaEventBytes decoder(Largest);
    ASSERT_TRUE(decoder.Ready());
    const snd_seq_event_t fits = Exclusive(longest), overflows = Exclusive(tooLong);
    const snd_seq_event_t note = Note(SND_SEQ_EVENT_NOTEON, 1, 2, 3);

    // Taken after the vectors, the decoder and the events exist, since making those may allocate.
    const std::size_t allocationsBefore = AllocationsSoFar().count;
    std::size_t fitting = 0, overflowing = 0, noteBytes = 0;
    // The oversized event comes between two that fit, so each round also shows that it does not
    // spoil the next. The loop only adds up sizes, leaving the assertions, which may allocate
    // themselves, until after it.
    for (int round = 0; round < 100; ++round) {
        fitting += decoder.Of(fits).size();
        overflowing += decoder.Of(overflows).size();
        noteBytes += decoder.Of(note).size();
    }
    EXPECT_EQ(AllocationsSoFar().count, allocationsBefore);
    EXPECT_EQ(fitting, 100 * Largest);
    EXPECT_EQ(overflowing, 0u);
    // Three bytes for each of the 100 notes.
    EXPECT_EQ(noteBytes, 300u);
}

}  // namespace
