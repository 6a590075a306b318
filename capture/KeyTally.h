#pragma once

#include <atomic>
#include <cstdint>

#include "capture/VelocityTally.h"

// The key tally: for each of the 128 note numbers, how many sounding Note Ons (velocity
// 1..127, all channels together) struck it, and their least, greatest and summed velocity.
//
// One writer (the MIDI input thread, through RecordKeyMessage) and the interface thread
// (clear and readers) share it without a lock. Each key is one atomic word that holds its
// whole record and the clear generation it was written in; a clear starts a new generation,
// so a record that a racing note writes after the clear, computed from an old record, carries
// an old generation and reads as empty: a clear never brings an old count back.
struct KeyTally {
    // Bits 0-13 count, 14-20 minimum, 21-27 maximum, 28-48 sum, 49-63 generation.
    std::atomic<std::uint64_t> keys[128];
    // Generation of the records that count; only its low 15 bits are compared.
    std::atomic<std::uint32_t> generation;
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
// count is at MaxHitsPerCounter stays as it is. The capture callback calls it before
// RecordShortMessage, whose dataChanged then covers the key too.
// MIDI input thread: it calls nothing, locks nothing and allocates nothing.
inline void RecordKeyMessage(std::uint32_t message);

// A key's record (note 0..127) as of now. Interface thread.
KeyRecord ReadKeyRecord(const KeyTally& tally, int note);

// Starts a new generation and zeroes every key. Interface thread; ClearVelocityData calls it.
void ClearKeyData();

namespace key_tally_detail {

inline constexpr std::uint64_t CountMask = (1u << 14) - 1;
inline constexpr int MinimumShift = 14;
inline constexpr int MaximumShift = 21;
inline constexpr int SumShift = 28;
inline constexpr std::uint64_t SumMask = (1u << 21) - 1;
inline constexpr int GenerationShift = 49;
inline constexpr std::uint32_t GenerationMask = (1u << 15) - 1;

// The record of a word written in the given generation; empty if written in another.
inline std::uint64_t Current(std::uint64_t word, std::uint32_t generation)
{
    return (word >> GenerationShift) == (generation & GenerationMask) ? word : 0;
}

}  // namespace key_tally_detail

inline void RecordKeyMessage(std::uint32_t message)
{
    using namespace key_tally_detail;
    const std::uint32_t velocity = (message >> 16) & 0xFF;
    // Velocity 0 is a note-off, and a byte above 127 counts nowhere.
    if ((message & 0xF0) != 0x90 || velocity - 1 > 126)
        return;
    const std::uint32_t generation = keyTally.generation.load(std::memory_order_relaxed);
    auto& slot = keyTally.keys[(message >> 8) & 0x7F];
    const std::uint64_t word = Current(slot.load(std::memory_order_relaxed), generation);
    const std::uint64_t count = word & CountMask;
    if (count >= MaxHitsPerCounter)
        return;
    std::uint64_t minimum = (word >> MinimumShift) & 0x7F;
    std::uint64_t maximum = (word >> MaximumShift) & 0x7F;
    if (count == 0 || velocity < minimum)
        minimum = velocity;
    if (velocity > maximum)
        maximum = velocity;
    const std::uint64_t sum = ((word >> SumShift) & SumMask) + velocity;
    slot.store((count + 1) | minimum << MinimumShift | maximum << MaximumShift | sum << SumShift
                   | static_cast<std::uint64_t>(generation & GenerationMask) << GenerationShift,
               std::memory_order_relaxed);
}
