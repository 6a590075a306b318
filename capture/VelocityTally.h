// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

// The velocity tally: how many note events arrived with each of the 128 MIDI velocities.
//
// One writer, the MIDI input thread, counts into it (RecordShortMessage) with plain increments:
// no other thread ever writes a count. The interface thread reads, and asks for a clear
// (ClearVelocityData) by raising clearRequests.requested; the writer zeroes the counts before it
// counts its next message and then publishes clearRequests.applied. Until then every count reads
// as zero (TallyCount), so a clear shows at once and a count from before it never comes back.
//
// The writer stores counts first and dataChanged last, with release order; a reader that clears
// dataChanged with acquire order and then reads the counts sees every note counted before the
// flag it cleared.

// How many clears the interface thread has asked for, and how many of them the writer has
// carried out. They differ while a clear is pending.
struct ClearRequests {
    std::atomic<std::uint32_t> requested;
    std::atomic<std::uint32_t> applied;
};

// The clear requests of the process's tallies (velocity, key and captured events).
extern ClearRequests clearRequests;

// Whether a clear has been asked for and not yet carried out. Any thread.
inline bool ClearPending()
{
    return clearRequests.requested.load(std::memory_order_acquire) != clearRequests.applied.load(std::memory_order_acquire);
}

// A count of the tallies: the writer sets it, anyone loads it, and it loads as zero while a clear
// is pending.
class TallyCount {
public:
    // The count as of now. Any thread.
    std::uint32_t load(std::memory_order order = std::memory_order_seq_cst) const
    {
        return ClearPending() ? 0 : value_.load(order);
    }
    // The stored count, pending clear or not. Writer only.
    std::uint32_t Stored() const { return value_.load(std::memory_order_relaxed); }
    // Writer only.
    void Set(std::uint32_t value) { value_.store(value, std::memory_order_relaxed); }
    // Set, for code that fills a tally of its own or stands in for the writer.
    TallyCount& operator=(std::uint32_t value)
    {
        Set(value);
        return *this;
    }

private:
    std::atomic<std::uint32_t> value_;
};

struct VelocityTally {
    // Index 0 counts note-off events (Note Off, and Note On with velocity 0);
    // 1..127 count Note On events with that velocity.
    TallyCount velocityHits[128];
    TallyCount totalNotesOn;
    TallyCount totalNotesOff;
    std::atomic<bool> dataChanged;
    // Velocity of the last Note On with a non-zero velocity; 0 until the first one.
    std::atomic<std::uint32_t> lastNoteOnVelocity;
};

// No counter and neither total ever exceeds this.
inline constexpr std::uint32_t MaxHitsPerCounter = 10000;

// The one tally of the process, zeroed at start.
extern VelocityTally velocityTally;

// Carries out a pending clear of every tally (velocity, key and loss). The writer calls it before it
// counts a message; OpenMidiIn and CloseMidiIn call it while no input runs.
inline void ApplyRequestedClear();

// Counts one packed short message (status in bits 0-7, data bytes in bits 8-15 and 16-23).
// The writer's thread, normally the MIDI input thread: it locks nothing and allocates nothing.
inline void RecordShortMessage(std::uint32_t message);

// Asks for counters and totals to be zeroed, and clears dataChanged; keeps lastNoteOnVelocity.
// Clears the key and loss tallies (KeyTally.h, LossTally.h) and the captured events (EventRing.h)
// with it. Readers see
// the clear at once; the writer zeroes the counts before its next message.
// Interface thread.
void ClearVelocityData();

namespace tally_detail {

// Zeroes every tally and publishes the clear as applied. Writer only.
void ZeroTallies(std::uint32_t requested);

// Counts a note-off or a Note On of this velocity (0..127): adds 1 to its counter and to its total,
// each below the cap; a note not counted in its velocity's counter is not counted in its total.
inline void CountNote(std::uint32_t velocity)
{
    TallyCount& hits = velocityTally.velocityHits[velocity];
    const std::uint32_t counted = hits.Stored();
    if (counted >= MaxHitsPerCounter)
        return;
    hits.Set(counted + 1);
    TallyCount& total = velocity != 0 ? velocityTally.totalNotesOn : velocityTally.totalNotesOff;
    const std::uint32_t notes = total.Stored();
    if (notes < MaxHitsPerCounter)
        total.Set(notes + 1);
}

}  // namespace tally_detail

inline void ApplyRequestedClear()
{
    const std::uint32_t requested = clearRequests.requested.load(std::memory_order_relaxed);
    if (requested != clearRequests.applied.load(std::memory_order_relaxed)) [[unlikely]]
        tally_detail::ZeroTallies(requested);
}

// Counts a message after ApplyRequestedClear; the capture callback calls it to check once.
inline void CountShortMessage(std::uint32_t message)
{
    const std::uint32_t kind = message & 0xF0;
    if (kind == 0x90) {  // Note On
        const std::uint32_t velocity = (message >> 16) & 0xFF;
        // A velocity byte above 127 cannot come from a well-formed stream.
        if (velocity > 127)
            return;
        if (velocity != 0)
            velocityTally.lastNoteOnVelocity.store(velocity, std::memory_order_relaxed);
        tally_detail::CountNote(velocity);
        velocityTally.dataChanged.store(true, std::memory_order_release);
    } else if (kind == 0x80) {  // Note Off: its release velocity is not looked at
        tally_detail::CountNote(0);
        velocityTally.dataChanged.store(true, std::memory_order_release);
    }
}

inline void RecordShortMessage(std::uint32_t message)
{
    ApplyRequestedClear();
    CountShortMessage(message);
}
