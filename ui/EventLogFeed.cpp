// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EventLogFeed.h"

// Feeds captured events into the log; Restart and ClearLog both raise the restart count, by which
// a view learns its rows are stale.
void EventLogFeed::Restart()
{
    log.Restart(static_cast<std::uint64_t>(SteadyMicros()));
    ++restarts;
    captured.Restart();
}

bool EventLogFeed::Drain()
{
    return captured.Take([this](const CapturedEvent& event) { log.Append(event.micros, event.message); });
}

void EventLogFeed::ClearLog()
{
    captured.Take([](const CapturedEvent&) {});
    log.Clear();
    ++restarts;
    captured.Restart();
}
