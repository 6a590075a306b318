// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes of one MIDI event, as a service delivers them, into complete, well-formed
// short messages. What a broken or hostile sender puts in an event can never reach the tally as
// a note it did not play, nor hide a note that follows:
// - a channel message has exactly its data bytes (two, one for program change and channel
//   pressure), each below 0x80; one cut short by another status byte, or by the end of the
//   event, is dropped;
// - running status: data bytes after a complete channel message make another one of its status;
// - a real-time byte (0xF8..0xFF) is a message of its own wherever it stands, and the message it
//   interrupts goes on; 0xF9 and 0xFD are undefined and dropped;
// - system exclusive runs from 0xF0 to 0xF7, to any other status byte, or to the end of the
//   event, and is dropped; so is a stray 0xF7, and any data byte with no status before it;
// - system common messages (0xF1..0xF6) are handed on when complete; 0xF4 and 0xF5 are undefined.
// Nothing is kept from one event to the next: a message never spans events here.
//
// No allocation, no lock, no exception: callable on a real-time thread.
namespace platform {

// Calls deliver(packed) for each message of the event, in order, packed as the capture callback
// receives it: status in bits 0-7, data bytes in bits 8-15 and 16-23.
template <typename Deliver>
void ForEachShortMessage(const std::uint8_t* bytes, std::size_t size, Deliver&& deliver) noexcept
{
    std::uint32_t status = 0;  // 0: none; otherwise the status of the message being read
    int needed = 0;            // data bytes the status takes
    int have = 0;              // data bytes read so far
    std::uint32_t data = 0;
    bool channel = false;      // whether the status runs on (channel messages only)
    bool inSysEx = false;

    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t byte = bytes[i];
        if (byte >= 0xF8) {
            if (byte != 0xF9 && byte != 0xFD)
                deliver(byte);
            continue;
        }
        if (byte < 0x80) {
            if (inSysEx || status == 0)
                continue;
            data |= byte << (8 * (1 + have));
            if (++have == needed) {
                deliver(status | data);
                data = 0;
                have = 0;
                if (!channel)
                    status = 0;
            }
            continue;
        }
        // A status byte ends whatever came before it.
        inSysEx = false;
        status = 0;
        have = 0;
        data = 0;
        channel = false;
        if (byte < 0xF0) {
            status = byte;
            channel = true;
            const std::uint32_t kind = byte & 0xF0;
            needed = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            continue;
        }
        switch (byte) {
        case 0xF0:
            inSysEx = true;
            break;
        case 0xF1:
        case 0xF3:
            status = byte;
            needed = 1;
            break;
        case 0xF2:
            status = byte;
            needed = 2;
            break;
        case 0xF6:
            deliver(byte);
            break;
        default:  // 0xF4, 0xF5 and a stray 0xF7
            break;
        }
    }
}

}  // namespace platform
