// SPDX-License-Identifier: GPL-3.0-or-later
#include "events/EventLog.h"

#include <algorithm>
#include <cstdint>
#include <limits>

void EventLog::Restart(std::uint64_t startMicros)
{
    Clear();
    startMicros_ = latestMicros_ = startMicros;
    timed_ = false;
}

void EventLog::Clear()
{
    events_.clear();  // keeps its room: a cleared log allocates nothing more
    oldest_ = 0;
    appended_ = 0;
    std::fill(std::begin(struck_), std::end(struck_), false);
    rules_.Reset();
}

void EventLog::Append(std::uint64_t micros, std::uint32_t message)
{
    // A service's timeline may stand a little behind the steady clock that started this one: the
    // first event moves the start back to it, so that the events after it keep their distances.
    if (!timed_ && micros < startMicros_ && startMicros_ - micros <= LongestLagMicros)
        startMicros_ = latestMicros_ = micros;
    timed_ = true;
    // Times from a source that stamps nothing are 0: they count as at the start.
    micros = std::max(micros, latestMicros_);
    latestMicros_ = micros;

    LoggedEvent event{micros, message, -1, rules_.Judge(micros, message)};
    const std::uint32_t kind = message & 0xF0;
    if (kind == 0x80 || kind == 0x90) {
        const std::size_t key = (message & 0x0F) * 128 + ((message >> 8) & 0x7F);
        if (struck_[key]) {
            const std::uint64_t gap = micros - lastStrikeMicros_[key];
            constexpr auto longest = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
            event.gapMicros = static_cast<std::int32_t>(std::min(gap, longest));
        }
        if (IsStrike(message)) {
            struck_[key] = true;
            lastStrikeMicros_[key] = micros;
        }
    }

    ++appended_;
    if (events_.size() < Capacity) {
        // One allocation for the whole log, made when it is first used.
        if (events_.capacity() < Capacity)
            events_.reserve(Capacity);
        events_.push_back(event);
        return;
    }
    events_[oldest_] = event;
    oldest_ = (oldest_ + 1) % Capacity;
}

void EventLog::SetWindowMs(std::uint32_t ms)
{
    const std::uint32_t before = rules_.WindowMs();
    rules_.SetWindowMs(ms);
    if (rules_.WindowMs() == before)
        return;
    rules_.Reset();
    // Oldest first: from the ring's oldest to its end, then from its start.
    const auto judge = [this](std::size_t from, std::size_t to) {
        for (std::size_t index = from; index < to; ++index)
            events_[index].verdict = rules_.Judge(events_[index].micros, events_[index].message);
    };
    judge(oldest_, events_.size());
    judge(0, oldest_);
}

std::size_t EventLog::Size() const { return events_.size(); }

const LoggedEvent& EventLog::At(std::size_t index) const { return events_[(oldest_ + index) % Capacity]; }

std::uint64_t EventLog::Appended() const { return appended_; }

std::uint64_t EventLog::Evicted() const { return appended_ - events_.size(); }

std::uint64_t EventLog::StartMicros() const { return startMicros_; }

const TimingRules& EventLog::Rules() const { return rules_; }
