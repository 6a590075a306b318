// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/VelocityTally.h"

#include "capture/KeyTally.h"
#include "capture/LossTally.h"

// Holds the clear counters and the velocity tally, and splits a clear in two: the asking thread
// only raises a number, and the writer later zeroes the three tallies.
ClearRequests clearRequests{};
VelocityTally velocityTally{};

void ClearVelocityData()
{
    clearRequests.requested.fetch_add(1, std::memory_order_relaxed);
    velocityTally.dataChanged.store(false, std::memory_order_relaxed);
}

void tally_detail::ZeroTallies(std::uint32_t requested)
{
    for (auto& hits : velocityTally.velocityHits)
        hits.Set(0);
    velocityTally.totalNotesOn.Set(0);
    velocityTally.totalNotesOff.Set(0);
    for (auto& key : keyTally.keys)
        key.store(0, std::memory_order_relaxed);
    lossTally.messagesLost.Set(0);
    lossTally.lowerBounds.Set(0);
    lossTally.periodsMissed.Set(0);
    // Stored last, with release order: a reader that sees the clear as applied also sees the
    // zeros. A clear asked for meanwhile has a higher number and stays pending.
    clearRequests.applied.store(requested, std::memory_order_release);
}
