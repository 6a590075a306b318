// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

// The one timeline of every back end: the steady clock (std::chrono::steady_clock,
// CLOCK_MONOTONIC), on which each message's time is given. Any thread; no lock, no allocation.
namespace platform {

inline std::int64_t SteadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline std::int64_t SteadyMicros() { return SteadyNanos() / 1000; }

}  // namespace platform
