// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

// The velocity tally: how many note events arrived with each of the 128 MIDI velocities.
//
// One writer (the MIDI input thread, through RecordShortMessage) and the interface thread
// (clear and readers) share it without a lock. Every field is an atomic word. The writer
// stores counters and totals first and dataChanged last, with release order; a reader that
// clears dataChanged with acquire order and then reads the counters sees every note that
// was counted before the flag it cleared. The writer raises a counter only if it still holds
// the value it read, so a clear that races with a note loses at most that note and never
// lets a count from before it come back.
struct VelocityTally {
    // Index 0 counts note-off events (Note Off, and Note On with velocity 0);
    // 1..127 count Note On events with that velocity.
    std::atomic<std::uint32_t> velocityHits[128];
    std::atomic<std::uint32_t> totalNotesOn;
    std::atomic<std::uint32_t> totalNotesOff;
    std::atomic<bool> dataChanged;
    // Velocity of the last Note On with a non-zero velocity; 0 until the first one.
    std::atomic<std::uint32_t> lastNoteOnVelocity;
};

// No counter and neither total ever exceeds this.
inline constexpr std::uint32_t MaxHitsPerCounter = 10000;

// The one tally of the process, zeroed at start.
extern VelocityTally velocityTally;

// Counts one packed short message (status in bits 0-7, data bytes in bits 8-15 and 16-23).
// Runs on the MIDI input thread: it calls nothing, locks nothing and allocates nothing.
inline void RecordShortMessage(std::uint32_t message);

// Zeroes counters and totals and clears dataChanged; keeps lastNoteOnVelocity. Clears the key
// tally (KeyTally.h) with it.
// Interface thread.
void ClearVelocityData();

// Defined here so that the capture callback compiles into one function without calls.
namespace tally_detail {

// Adds 1 below the cap. The exchange fails only when a clear zeroed the counter since the load:
// the note is then dropped rather than stored on top of the clear as the old count plus one.
// Returns whether the note was counted.
inline bool CountUpTo(std::atomic<std::uint32_t>& counter)
{
    std::uint32_t value = counter.load(std::memory_order_relaxed);
    return value < MaxHitsPerCounter
        && counter.compare_exchange_strong(value, value + 1, std::memory_order_relaxed);
}

// A note counted in its velocity's counter is counted in its total too.
inline void CountNote(std::atomic<std::uint32_t>& hits, std::atomic<std::uint32_t>& total)
{
    if (CountUpTo(hits))
        CountUpTo(total);
}

}  // namespace tally_detail

inline void RecordShortMessage(std::uint32_t message)
{
    using tally_detail::CountNote;
    const std::uint32_t kind = message & 0xF0;
    if (kind == 0x90) {  // Note On
        const std::uint32_t velocity = (message >> 16) & 0xFF;
        // A velocity byte above 127 cannot come from a well-formed stream.
        if (velocity > 127)
            return;
        if (velocity != 0)
            velocityTally.lastNoteOnVelocity.store(velocity, std::memory_order_relaxed);
        CountNote(velocityTally.velocityHits[velocity],
                  velocity != 0 ? velocityTally.totalNotesOn : velocityTally.totalNotesOff);
        velocityTally.dataChanged.store(true, std::memory_order_release);
    } else if (kind == 0x80) {  // Note Off: its release velocity is not looked at
        CountNote(velocityTally.velocityHits[0], velocityTally.totalNotesOff);
        velocityTally.dataChanged.store(true, std::memory_order_release);
    }
}
