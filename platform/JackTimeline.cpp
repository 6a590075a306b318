// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JackTimeline.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr std::int64_t NanosPerSecond = 1'000'000'000;
// The error is averaged over about this long: the server's clock filter wanders by tenths of a
// millisecond from one period to the next on a busy machine.
constexpr double ErrorSmoothingMicros = 2'000'000;
// A slewed timeline takes back its error over about this long.
constexpr double SlewHorizonMicros = 10'000'000;
// A period further than this from where the timeline puts it means that the server's clock stood
// still or leapt (the server was stopped, or caught up after a stall), or that its frames run off
// real time by more than slewing follows: the timeline is anchored anew there. A late period's
// filtered time strays by far less.
constexpr std::int64_t LeapMicros = 1'000'000;
// Anchored anew (at its own time, without a step) this many frames on, so that frame distances
// times a second's nanoseconds stay far inside 64 bits.
constexpr std::uint64_t LongestStretch = std::uint64_t{1} << 32;

}  // namespace

std::uint64_t JackTimeline::Extend(std::uint32_t frame) const
{
    // The nearest frame of that low word, before or after the current one.
    return current_ + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(
                          frame - static_cast<std::uint32_t>(current_))));
}

std::int64_t JackTimeline::NanosAt(std::uint64_t frame) const
{
    const auto distance = static_cast<std::int64_t>(frame - anchorFrame_);
    const std::int64_t nominal = distance * (NanosPerSecond / 1000) / rate_ * 1000
                                 + distance * (NanosPerSecond / 1000) % rate_ * 1000 / rate_;
    return anchorNanos_ + nominal + nominal / 1000 * slewPpb_ / 1'000'000;
}

void JackTimeline::Anchor(std::uint64_t frame, std::int64_t nanos)
{
    anchorFrame_ = frame;
    anchorNanos_ = nanos;
}

void JackTimeline::Period(std::uint32_t frame, std::uint32_t frames, std::int64_t measuredMicros, bool anchor)
{
    if (!anchored_ || anchor) {
        current_ = anchored_ ? Extend(frame) : frame;
        Anchor(current_, measuredMicros * 1000);
        anchored_ = true;
        slewPpb_ = 0;
        errorMicros_ = 0;
        return;
    }
    current_ = Extend(frame);
    const std::int64_t leap = measuredMicros - NanosAt(current_) / 1000;
    if (std::abs(leap) > LeapMicros) {
        Period(frame, frames, measuredMicros, true);
        return;
    }
    const double error = static_cast<double>(leap);
    errorMicros_ += (error - errorMicros_) * std::min(1.0, frames * 1e6 / rate_ / ErrorSmoothingMicros);

    std::int64_t slew = slewPpb_;
    if (slewPpb_ == 0 ? std::abs(errorMicros_) > SlewFromMicros : std::abs(errorMicros_) > SlewUntilMicros)
        slew = std::clamp(static_cast<std::int64_t>(errorMicros_ / SlewHorizonMicros * 1e9), -MostSlewPpb, MostSlewPpb);
    else
        slew = 0;
    if (slew != slewPpb_ || current_ - anchorFrame_ >= LongestStretch) {
        // A new slope starts where the old one has got to: the timeline bends, it never steps.
        Anchor(current_, NanosAt(current_));
        slewPpb_ = slew;
    }
}

std::int64_t JackTimeline::MicrosAt(std::uint32_t frame) const { return NanosAt(Extend(frame)) / 1000; }

}  // namespace platform
