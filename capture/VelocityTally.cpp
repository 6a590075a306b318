// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/VelocityTally.h"

#include "capture/KeyTally.h"

VelocityTally velocityTally{};

void ClearVelocityData()
{
    velocityTally.totalNotesOn.store(0, std::memory_order_relaxed);
    velocityTally.totalNotesOff.store(0, std::memory_order_relaxed);
    // Cleared before the counters: a note counted during the clear raises the flag again.
    velocityTally.dataChanged.store(false, std::memory_order_relaxed);
    for (auto& hits : velocityTally.velocityHits)
        hits.store(0, std::memory_order_relaxed);
    ClearKeyData();
}
