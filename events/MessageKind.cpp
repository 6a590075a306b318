// SPDX-License-Identifier: GPL-3.0-or-later
#include "events/MessageKind.h"

namespace {

// The channel in the low four bits is dropped, so one case per kind serves all sixteen channels.
std::uint32_t Status(std::uint32_t message) { return message & 0xF0; }
std::uint32_t FirstData(std::uint32_t message) { return (message >> 8) & 0x7F; }
std::uint32_t SecondData(std::uint32_t message) { return (message >> 16) & 0x7F; }

}  // namespace

MessageKind KindOf(std::uint32_t message)
{
    switch (Status(message)) {
    case 0x80:
        return MessageKind::NoteOff;
    case 0x90:
        // Only the kind changes: BytesText still shows the status as captured, "90 3C 00".
        return SecondData(message) == 0 ? MessageKind::NoteOff : MessageKind::NoteOn;
    case 0xA0:
        return MessageKind::PolyPressure;
    case 0xB0:
        return MessageKind::ControlChange;
    case 0xC0:
        return MessageKind::ProgramChange;
    case 0xD0:
        return MessageKind::ChannelPressure;
    // 0xE0 lands here, as would a status outside the channel messages, so callers must sort those
    // out first.
    default:
        return MessageKind::PitchBend;
    }
}

bool HasKey(std::uint32_t message) { return Status(message) >= 0x80 && Status(message) <= 0xA0; }

std::string ValueText(std::uint32_t message)
{
    switch (Status(message)) {
    case 0xB0:
        return std::to_string(FirstData(message)) + ": " + std::to_string(SecondData(message));
    case 0xC0:
    case 0xD0:
        return std::to_string(FirstData(message));
    case 0xE0:
        // The first data byte holds the low seven bits: bytes 00 and 40 give 0 | 64 << 7 = 8192.
        return std::to_string(FirstData(message) | SecondData(message) << 7);
    default:
        return std::to_string(SecondData(message));
    }
}

std::string BytesText(std::uint32_t message)
{
    static const char digits[] = "0123456789ABCDEF";
    // These two kinds carry a single data byte, so the third byte of the packed word is not part
    // of the message.
    const int count = (Status(message) == 0xC0 || Status(message) == 0xD0) ? 2 : 3;
    std::string text;
    for (int byte = 0; byte < count; ++byte) {
        // The status sits lowest, so rising shifts give the bytes in message order: 0x643C90
        // becomes "90 3C 64".
        const std::uint32_t value = (message >> (8 * byte)) & 0xFF;
        if (byte != 0)
            text += ' ';
        text += digits[value >> 4];
        text += digits[value & 0x0F];
    }
    return text;
}
