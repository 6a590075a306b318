// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "capture/VelocityTally.h"

// The key tally: for each of the 128 note numbers, how many sounding Note Ons (velocity
// 1..127, all channels together) struck it, and their least, greatest and summed velocity.
//
// It has the velocity tally's one writer and its clear (VelocityTally.h): only the MIDI input
// thread writes a key, and every key reads as empty while a clear is pending. Each key's record
// is one word, so that a reader never sees half of a note.
struct KeyTally {
    // Bits 0-13 count, 14-20 127 minus the minimum (so that both extremes grow by a maximum and
    // an empty record is all zero), 21-27 maximum, 28-48 sum.
    std::atomic<std::uint64_t> keys[128];
};

// One key's record as read: all zero when the key was not struck since the last clear.
struct KeyRecord {
    std::uint32_t hits;
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::uint32_t sum;
};

// The one key tally of the process, zeroed at start.
extern KeyTally keyTally;

// Counts a packed short message if it is a sounding Note On (velocity byte 1..127); a key whose
// count is at MaxHitsPerCounter stays as it is. The capture callback counts the key before the
// velocity tally, whose dataChanged then covers the key too.
// The writer's thread: it locks nothing and allocates nothing.
inline void RecordKeyMessage(std::uint32_t message);

// A key's record (note 0..127) as of now. Interface thread.
KeyRecord ReadKeyRecord(const KeyTally& tally, int note);

namespace key_tally_detail {

inline constexpr std::uint64_t CountMask = (1u << 14) - 1;
inline constexpr int InvertedMinimumShift = 14;
inline constexpr int MaximumShift = 21;
inline constexpr std::uint64_t ExtremesMask = std::uint64_t{(1u << 14) - 1} << InvertedMinimumShift;
inline constexpr int SumShift = 28;
inline constexpr std::uint64_t SumMask = (1u << 21) - 1;

}  // namespace key_tally_detail

// Counts a message after ApplyRequestedClear; the capture callback calls it to check once.
inline void CountKeyMessage(std::uint32_t message)
{
    using namespace key_tally_detail;
    const std::uint64_t velocity = (message >> 16) & 0xFF;
    // Velocity 0 is a note-off, and a byte above 127 counts nowhere.
    if ((message & 0xF0) != 0x90 || velocity - 1 > 126)
        return;
    auto& slot = keyTally.keys[(message >> 8) & 0x7F];
    const std::uint64_t word = slot.load(std::memory_order_relaxed);
    if ((word & CountMask) >= MaxHitsPerCounter)
        return;
    const std::uint64_t invertedMinimum = (word >> InvertedMinimumShift) & 0x7F;
    const std::uint64_t maximum = (word >> MaximumShift) & 0x7F;
    // Count and sum add up in place.
    slot.store(((word & ~ExtremesMask) + (1 | velocity << SumShift))
                   | (invertedMinimum > 127 - velocity ? invertedMinimum : 127 - velocity) << InvertedMinimumShift
                   | (maximum > velocity ? maximum : velocity) << MaximumShift,
               std::memory_order_relaxed);
}

inline void RecordKeyMessage(std::uint32_t message)
{
    ApplyRequestedClear();
    CountKeyMessage(message);
}
