// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "events/TimingRules.h"

// The event log: the most recent captured events, each with what the timing rules found in it,
// on a timeline that starts when the input opened or at the last Clear Data. Plain C++;
// interface thread only. It holds at most Capacity events; older ones leave it and are counted.

// One event as the log keeps it.
struct LoggedEvent {
    std::uint64_t micros;          // when the service received it (steady clock, as captured);
                                   // one stamped before the start or before the event before it
                                   // is put at that time, so that time never runs back (but see
                                   // LongestLagMicros)
    std::uint32_t message;         // packed short message, as captured
    std::int32_t gapMicros;        // of a note message, how long after the last strike on its key
                                   // (note and channel) it came: a Note On after the one before,
                                   // a Note Off after the one it ends; capped at INT32_MAX; -1
                                   // when that key had none since the restart, and for other messages
    TimingVerdict verdict;         // what the rules found (empty for anything but a strike)
};

class EventLog {
public:
    static constexpr std::size_t Capacity = 100000;
    // How far a service's timeline may stand behind the steady clock (a JACK server's frames run
    // slower than it, by up to a second before it is anchored anew): the first event after the
    // start, stamped up to this much before it, moves the start back to its own time.
    static constexpr std::uint64_t LongestLagMicros = 1'000'000;

    // Empties the log, forgets the rules' notes and counts (keeps their window) and starts the
    // timeline at startMicros.
    void Restart(std::uint64_t startMicros);
    // Empties the log and forgets the rules' notes and counts and the keys' last strikes, as
    // Restart does, on the timeline that runs: the events after it keep their times since the start.
    void Clear();
    // Adds an event taken from the capture (micros never earlier than the one before), judged by
    // the rules; the oldest event leaves when the log is full.
    void Append(std::uint64_t micros, std::uint32_t message);
    // Sets the rules' window (TimingRules::SetWindowMs) and, if that changes it, judges every
    // event held again by it, oldest first: their flags and the rules' counts then all follow one
    // window. Events that have left the log cannot be judged again, and they no longer count:
    // from a change on, the counts are those of the events held then and of all after them, and
    // the oldest held are judged without the strikes that left before them. Gaps stay as they are.
    void SetWindowMs(std::uint32_t ms);

    // Events held now, at most Capacity.
    std::size_t Size() const;
    // The event at index, 0 being the oldest held; index < Size().
    const LoggedEvent& At(std::size_t index) const;
    // Events appended since the last Restart or Clear, held or gone.
    std::uint64_t Appended() const;
    // Events that have left the log since the last Restart or Clear to make room.
    std::uint64_t Evicted() const;
    // Where the timeline starts: an event's time is micros - StartMicros(). The restart's time, or
    // the first event's when that came a little before it.
    std::uint64_t StartMicros() const;

    // Their window is set through SetWindowMs.
    const TimingRules& Rules() const;

private:
    std::vector<LoggedEvent> events_;  // in order until full, then a ring whose oldest is at oldest_
    std::size_t oldest_ = 0;
    std::uint64_t appended_ = 0;
    std::uint64_t startMicros_ = 0;
    std::uint64_t latestMicros_ = 0;
    // Whether an event came since the timeline started, which then may no longer move back.
    bool timed_ = false;
    // Per key, channel * 128 + note: when its last strike came, valid where struck_.
    std::uint64_t lastStrikeMicros_[16 * 128] = {};
    bool struck_[16 * 128] = {};
    TimingRules rules_;
};
