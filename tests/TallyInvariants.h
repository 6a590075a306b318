// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What holds of the tallies after any messages and clears: empty when it holds, else what is
// broken. Plain C++, for the tests and the fuzzers.

#include <cstdint>
#include <string>

#include "capture/KeyTally.h"
#include "capture/VelocityTally.h"

// The velocity tally: no counter beyond the cap, the totals match their counters, and the last
// Note On velocity is a velocity.
inline std::string VelocityTallyFault()
{
    std::uint32_t sumOn = 0;
    for (int v = 0; v < 128; ++v) {
        if (velocityTally.velocityHits[v].load() > MaxHitsPerCounter)
            return "velocity counter " + std::to_string(v) + " is beyond the cap";
        if (v > 0)
            sumOn += velocityTally.velocityHits[v].load();
    }
    if (velocityTally.totalNotesOff.load() != velocityTally.velocityHits[0].load())
        return "totalNotesOff differs from the velocity 0 counter";
    if (velocityTally.totalNotesOn.load() != (sumOn < MaxHitsPerCounter ? sumOn : MaxHitsPerCounter))
        return "totalNotesOn differs from the capped sum of the velocity 1..127 counters";
    if (velocityTally.lastNoteOnVelocity.load() > 127)
        return "lastNoteOnVelocity is not a velocity";
    return {};
}

// One key's record: all zero without hits, else minimum <= mean <= maximum within 1..127, the
// mean being sum / hits.
inline std::string KeyRecordFault(const KeyRecord& key)
{
    if (key.hits == 0)
        return key.minimum == 0 && key.maximum == 0 && key.sum == 0 ? std::string{}
                                                                    : "a key without hits has velocities";
    if (key.minimum < 1 || key.maximum > 127)
        return "a key's minimum or maximum is not a sounding velocity";
    if (key.minimum * key.hits > key.sum || key.sum > key.maximum * key.hits)
        return "a key's mean is outside its minimum and maximum";
    return {};
}
