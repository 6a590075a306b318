// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "capture/EventRing.h"
#include "events/EventLog.h"

// The program's event log and how it is fed: restarted when an input opens and at Clear Data,
// cleared alone at Clear Log, filled from the captured events at each display tick. Plain C++;
// interface thread only.
class EventLogFeed {
public:
    // Empties the log and starts its timeline at the steady clock's now; the ring's drops count
    // from here.
    void Restart();
    // Moves every captured event since the last Clear Data into the log; returns whether the log
    // or the count of dropped events changed.
    bool Drain();
    // Empties the log, with the rules' counts, on the timeline that runs (EventLog::Clear), and
    // drops the events captured so far that it has not taken in; the ring's drops count from here.
    void ClearLog();

    // The log as fed so far.
    const EventLog& Log() const { return log; }
    // Sets the timing rules' window, which the user chooses; the log judges its events again.
    void SetWindowMs(std::uint32_t ms) { log.SetWindowMs(ms); }
    // Restarts and clears so far: a view that took in rows of the log before one starts again.
    std::uint32_t Restarts() const { return restarts; }
    // Captured events that a full ring dropped since the last restart or clear, never to reach
    // the log.
    std::uint64_t Dropped() const { return captured.Dropped(); }

private:
    EventLog log;
    CapturedEventReader captured;
    std::uint32_t restarts = 0;
};
