// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EventLogFeed.h"

#include "capture/EventRing.h"

void EventLogFeed::Restart()
{
    log.Restart(static_cast<std::uint64_t>(SteadyMicros()));
    ++restarts;
    droppedBefore = droppedSeen = capturedEvents.Dropped();
}

bool EventLogFeed::Drain()
{
    const std::size_t taken =
        DrainCapturedEvents([this](const CapturedEvent& event) { log.Append(event.micros, event.message); });
    const std::uint64_t dropped = capturedEvents.Dropped();
    const bool changed = taken != 0 || dropped != droppedSeen;
    droppedSeen = dropped;
    return changed;
}

std::uint64_t EventLogFeed::Dropped() const { return capturedEvents.Dropped() - droppedBefore; }
