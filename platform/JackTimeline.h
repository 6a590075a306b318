// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace platform {

// The frames of a JACK server placed on the steady clock, for one client's process thread.
//
// Within a stretch of periods that follow on from each other, a frame's time is the anchor's time
// plus its distance in frames at the server's rate, exactly: two events are their frames apart,
// however late a period was processed and however the server's own clock filter moved. The
// timeline is anchored where the server's clock puts a period's start, at the first period and
// again only where periods were missed, or where the server's clock stands more than a second
// off (the server itself was stopped, or its frames run further off real time than slewing
// follows, as a dummy driver's may). Over long spans it follows the steady clock: once it
// stands more than SlewFrom from where the server's clock puts the periods (smoothed over
// seconds), it is slewed back, by at most MostSlew, until it is within SlewUntil again. A sound
// card's clock strays from the system's by a few parts in 100,000, so a timeline slews for a few
// minutes an hour at most, and never in the first minutes after it is anchored.
//
// Plain arithmetic, no call: the process thread's alone.
class JackTimeline {
public:
    static constexpr std::int64_t SlewFromMicros = 250'000;
    static constexpr std::int64_t SlewUntilMicros = 50'000;
    // 0.1%, in parts per billion.
    static constexpr std::int64_t MostSlewPpb = 1'000'000;

    explicit JackTimeline(std::uint32_t sampleRate) : rate_(sampleRate) {}

    // Takes in the period starting at frame (the server's 32-bit count), which the server's clock
    // puts at measuredMicros on the steady clock; frames frames long. A period that does not
    // follow on from the one before (anchor, or a first one) starts a new stretch there.
    void Period(std::uint32_t frame, std::uint32_t frames, std::int64_t measuredMicros, bool anchor);
    // The time of a frame of the current period (its first frame plus an offset), in microseconds
    // of the steady clock.
    std::int64_t MicrosAt(std::uint32_t frame) const;
    // How far the timeline is slewed now, in parts per billion (positive: it runs fast).
    std::int64_t SlewPpb() const { return slewPpb_; }

private:
    // Nanoseconds of the steady clock at a frame, extended to 64 bits near the current period.
    std::int64_t NanosAt(std::uint64_t frame) const;
    std::uint64_t Extend(std::uint32_t frame) const;
    void Anchor(std::uint64_t frame, std::int64_t nanos);

    std::uint32_t rate_;
    bool anchored_ = false;
    std::uint64_t current_ = 0;       // the current period's first frame, extended
    std::uint64_t anchorFrame_ = 0;
    std::int64_t anchorNanos_ = 0;
    std::int64_t slewPpb_ = 0;
    double errorMicros_ = 0;          // where the server's clock puts the periods less the timeline, smoothed
};

}  // namespace platform
