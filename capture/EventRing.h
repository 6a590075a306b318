// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "capture/SteadyClock.h"
#include "capture/VelocityTally.h"

// Captured events: every channel message the capture callback handles, with the time the MIDI
// service stamped it, and a mark wherever the service told of input lost, on their way from the
// input thread to the interface thread.
//
// Times are microseconds of the steady clock (SteadyMicros), the one timeline of every back end.

// One message as captured, or a mark where input was lost.
struct CapturedEvent {
    std::uint64_t micros;   // when the service received it
    std::uint32_t message;  // packed short message: status in bits 0-7, data bytes in 8-15 and 16-23;
                            // or a loss mark
    std::uint32_t clear;    // clearRequests.applied when it was captured: which clear it follows
};

// A loss mark stands among the messages where the MIDI service told of input it could not pass
// on. Its low byte, where a message has its status (0x80 and above), is the kind of loss; the 24
// bits above it say how many, as many as fit.
inline constexpr std::uint32_t MessagesLostMark = 0x01;   // messages the service dropped
inline constexpr std::uint32_t PeriodsMissedMark = 0x02;  // periods the input did not read
inline constexpr std::uint32_t MessagesLostAtLeastMark = 0x03;  // at least so many messages dropped

inline std::uint32_t LossMark(std::uint32_t kind, std::uint64_t count)
{
    constexpr std::uint64_t Most = (std::uint64_t{1} << 24) - 1;
    return kind | static_cast<std::uint32_t>(std::min(count, Most)) << 8;
}
inline bool IsLossMark(std::uint32_t message) { return (message & 0xFF) < 0x80; }
inline std::uint32_t LossMarkKind(std::uint32_t message) { return message & 0xFF; }
inline std::uint32_t LossMarkCount(std::uint32_t message) { return message >> 8; }

// A fixed ring of events with one producer and one consumer, without locks. A full ring keeps
// what it holds and drops the newest event, counted in Dropped.
template <std::size_t Capacity>
class EventRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

public:
    // Adds an event, or counts it as dropped when the ring is full. Producer thread only: no
    // lock, no allocation, no call.
    void Push(const CapturedEvent& event)
    {
        const std::uint64_t head = head_.load(std::memory_order_relaxed);
        if (head - tailSeen_ >= Capacity) {
            tailSeen_ = tail_.load(std::memory_order_acquire);
            if (head - tailSeen_ >= Capacity) {
                dropped_.store(dropped_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                return;
            }
        }
        slots_[head & (Capacity - 1)] = event;
        head_.store(head + 1, std::memory_order_release);
    }

    // Hands every event pushed so far to take(const CapturedEvent&), oldest first, and frees
    // their room; returns how many it handed on. Consumer thread only.
    template <typename Take>
    std::size_t Drain(Take&& take)
    {
        const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
        const std::uint64_t head = head_.load(std::memory_order_acquire);
        for (std::uint64_t at = tail; at != head; ++at)
            take(static_cast<const CapturedEvent&>(slots_[at & (Capacity - 1)]));
        tail_.store(head, std::memory_order_release);
        return static_cast<std::size_t>(head - tail);
    }

    // Events dropped because the ring was full, since the program started. Any thread.
    std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    CapturedEvent slots_[Capacity];
    alignas(64) std::atomic<std::uint64_t> head_{0};
    std::uint64_t tailSeen_ = 0;  // the producer's last look at tail_
    std::atomic<std::uint64_t> dropped_{0};
    alignas(64) std::atomic<std::uint64_t> tail_{0};
};

// Room for 6.5 s of events at 10,000 a second between two drains.
inline constexpr std::size_t CapturedEventCapacity = std::size_t{1} << 16;

// The captured events of the process's one input.
extern EventRing<CapturedEventCapacity> capturedEvents;

// Adds a channel message (status 0x80..0xEF) to capturedEvents, marked with the clear it follows;
// ignores anything else. The writer's thread, after ApplyRequestedClear.
inline void CaptureEvent(std::uint32_t message, std::uint64_t micros)
{
    const std::uint32_t status = message & 0xFF;
    if (status >= 0x80 && status < 0xF0)
        capturedEvents.Push({micros, message, clearRequests.applied.load(std::memory_order_relaxed)});
}

// Adds a loss mark to capturedEvents, marked with the clear it follows. The writer's thread, after
// ApplyRequestedClear.
inline void CaptureLoss(std::uint32_t kind, std::uint64_t count, std::uint64_t micros)
{
    capturedEvents.Push({micros, LossMark(kind, count), clearRequests.applied.load(std::memory_order_relaxed)});
}

// The one consumer of capturedEvents, for the windows and the headless run alike: it takes every
// event captured since the last Clear Data, drops those captured before it, and counts the events
// a full ring dropped since it restarted. Interface thread.
class CapturedEventReader {
public:
    CapturedEventReader() { Restart(); }

    // Counts the ring's drops from now on.
    void Restart() { droppedBefore_ = droppedSeen_ = capturedEvents.Dropped(); }

    // Hands every event captured since the last Clear Data to take(const CapturedEvent&), oldest
    // first; returns whether any came or the ring dropped more since the last call.
    template <typename Taker>
    bool Take(Taker&& take)
    {
        const std::uint32_t current = clearRequests.requested.load(std::memory_order_relaxed);
        bool taken = false;
        capturedEvents.Drain([&](const CapturedEvent& event) {
            if (event.clear == current) {
                take(event);
                taken = true;
            }
        });
        const std::uint64_t dropped = capturedEvents.Dropped();
        const bool changed = taken || dropped != droppedSeen_;
        droppedSeen_ = dropped;
        return changed;
    }

    // Events that a full ring dropped since the last Restart, never to be taken.
    std::uint64_t Dropped() const { return capturedEvents.Dropped() - droppedBefore_; }

private:
    std::uint64_t droppedBefore_;
    std::uint64_t droppedSeen_;  // the ring's drops at the last Take
};
