// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EventLogFeed.h"

#include <chrono>

#include "capture/EventRing.h"

void EventLogFeed::Restart()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    log.Restart(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    ++restarts;
    droppedBefore = capturedEvents.Dropped();
}

std::size_t EventLogFeed::Drain()
{
    return DrainCapturedEvents([this](const CapturedEvent& event) { log.Append(event.micros, event.message); });
}

std::uint64_t EventLogFeed::Dropped() const { return capturedEvents.Dropped() - droppedBefore; }
