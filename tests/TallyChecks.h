// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests of the system's MIDI service look at: the tally's counts, and waits for them.

#include <array>
#include <cstdint>

#include "Eventually.h"
#include "capture/VelocityTally.h"

// A count for each velocity, 0..127.
using Hits = std::array<std::uint64_t, 128>;

// The tally's counters now.
inline Hits TallyHits()
{
    Hits hits{};
    for (int v = 0; v < 128; ++v)
        hits[v] = velocityTally.velocityHits[v].load();
    return hits;
}

// The notes counted so far, on and off.
inline std::uint64_t NotesCounted() { return velocityTally.totalNotesOn.load() + velocityTally.totalNotesOff.load(); }

// Waits until the tally holds this many notes, at most a few seconds: they arrive in milliseconds.
inline bool WaitForNotes(std::uint64_t notes)
{
    Eventually([notes] { return NotesCounted() >= notes; });
    return NotesCounted() == notes;
}
