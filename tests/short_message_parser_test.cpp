// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ShortMessageParser.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<std::uint32_t>;

// Checks how ForEachShortMessage splits the bytes of one event into packed short messages. Parse
// collects what the callback receives, in order, and the tests compare that list with the expected
// one. The status is the lowest byte and the data bytes follow above it, so 90 40 50 becomes
// 0x504090 and a one-data-byte message such as C0 40 becomes 0x40C0.
Messages Parse(const Bytes& event)
{
    Messages messages;
    platform::ForEachShortMessage(event.data(), event.size(),
                                  [&messages](std::uint32_t packed) { messages.push_back(packed); });
    return messages;
}

struct Case {
    const char* name;
    Bytes event;
    Messages expected;
};

TEST(ShortMessageParser, TableOfEvents)
{
    // Messages that lack data bytes are dropped, never padded. A real-time byte comes out at once,
    // ahead of the message it interrupts: 90 F8 40 50 gives 0xF8, then 0x504090. Running status
    // repeats a channel status for further data, so 90 40 50 41 51 holds two notes; sysex and
    // system common end it, and data after them is ignored until a new status. A note on with
    // velocity 0 keeps its status here and is not turned into a note off.
    const std::vector<Case> cases = {
        {"note on", {0x90, 0x40, 0x50}, {0x504090}},
        {"note off", {0x83, 0x40, 0x00}, {0x004083}},
        {"note on with velocity 0", {0x9F, 0x40, 0x00}, {0x00409F}},
        {"empty event", {}, {}},
        {"status alone", {0x90}, {}},
        {"note on with one data byte", {0x90, 0x40}, {}},
        {"note off alone", {0x80}, {}},
        {"note off with one data byte", {0x80, 0x40}, {}},
        {"note on cut by a program change", {0x90, 0xC0, 0x40}, {0x40C0}},
        {"note on cut after its key", {0x90, 0x40, 0x91, 0x41, 0x51}, {0x514191}},
        {"clock inside a note on", {0x90, 0xF8, 0x40, 0x50}, {0xF8, 0x504090}},
        {"active sensing between the data bytes", {0x90, 0x40, 0xFE, 0x50}, {0xFE, 0x504090}},
        {"undefined real-time bytes are dropped", {0x90, 0xF9, 0x40, 0xFD, 0x50}, {0x504090}},
        {"running status", {0x90, 0x40, 0x50, 0x41, 0x51, 0x42, 0x52}, {0x504090, 0x514190, 0x524290}},
        {"running status ending short", {0x90, 0x40, 0x50, 0x41}, {0x504090}},
        {"running status of program changes", {0xC2, 0x01, 0x02}, {0x01C2, 0x02C2}},
        {"channel pressure has one data byte", {0xD0, 0x40, 0x90, 0x40, 0x50}, {0x40D0, 0x504090}},
        {"data bytes with no status", {0x40, 0x50, 0x90, 0x40, 0x50}, {0x504090}},
        {"sysex then a note", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0x90, 0x40, 0x50}, {0x504090}},
        {"data after sysex end has no status", {0xF0, 0x01, 0xF7, 0x40, 0x50}, {}},
        {"unterminated sysex ended by a note", {0xF0, 0x01, 0x02, 0x90, 0x40, 0x50}, {0x504090}},
        {"unterminated sysex alone", {0xF0, 0x01, 0x02, 0x03}, {}},
        {"sysex continuation with no start", {0x01, 0x02, 0xF7}, {}},
        {"stray sysex end", {0xF7, 0x90, 0x40, 0x50}, {0x504090}},
        {"real-time inside sysex", {0xF0, 0x01, 0xF8, 0x02, 0xF7}, {0xF8}},
        {"sysex ends running status", {0x90, 0x40, 0x50, 0xF0, 0xF7, 0x41, 0x51}, {0x504090}},
        {"song position", {0xF2, 0x01, 0x02}, {0x0201F2}},
        {"song select and time code", {0xF3, 0x05, 0xF1, 0x10}, {0x05F3, 0x10F1}},
        {"system common does not run on", {0xF3, 0x05, 0x06}, {0x05F3}},
        {"tune request", {0xF6}, {0xF6}},
        {"undefined system common", {0xF4, 0x40, 0xF5, 0x50}, {}},
        {"system common ends running status", {0x90, 0x40, 0x50, 0xF6, 0x41, 0x51}, {0x504090, 0xF6}},
        {"a note cut short by system common", {0x90, 0x40, 0xF3, 0x01}, {0x01F3}},
        {"every channel status", {0xA1, 1, 2, 0xB2, 3, 4, 0xE3, 5, 6}, {0x0201A1, 0x0403B2, 0x0605E3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.event), c.expected) << c.name;
}

TEST(ShortMessageParser, LongSysExHidesNoNote)
{
    // The event is a sysex start and 20480 data bytes (0x55 is below 0x80) with no F7 to end it.
    Bytes event{0xF0};
    event.insert(event.end(), 20 * 1024, 0x55);
    // The status 0x90 must end the sysex by itself, and both the note on and the note off after it
    // must come out.
    event.insert(event.end(), {0x90, 0x40, 0x50, 0x80, 0x40, 0x00});
    EXPECT_EQ(Parse(event), (Messages{0x504090, 0x004080}));
}

}  // namespace
