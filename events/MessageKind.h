// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// What a logged channel message is: its kind, its value and its bytes. Plain C++. Messages are
// packed as captured: status in bits 0-7, data bytes in 8-15 and 16-23.

enum class MessageKind : std::uint8_t {
    NoteOn,
    NoteOff,
    PolyPressure,
    ControlChange,
    ProgramChange,
    ChannelPressure,
    PitchBend,
};
inline constexpr int MessageKindCount = 7;

// The kind of a channel message (status 0x80..0xEF); a Note On at velocity 0 is a Note Off.
MessageKind KindOf(std::uint32_t message);

// Whether it names a key: the notes and Poly Pressure.
bool HasKey(std::uint32_t message);

// The velocity of a note; of the others, their data: controller and value ("7: 100"), program,
// pressure, or the 14-bit bend (8192 at rest).
std::string ValueText(std::uint32_t message);

// Its bytes in hexadecimal, apart by spaces: "90 3C 64"; two of a Program Change or Channel
// Pressure.
std::string BytesText(std::uint32_t message);
