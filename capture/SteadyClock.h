// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

// The one timeline of the program: the steady clock (std::chrono::steady_clock,
// CLOCK_MONOTONIC), on which every back end gives each message's time and the capture keeps it.
// A header alone, shared by the back ends and the tallies without either seeing the other. Any
// thread; no lock, no allocation.

inline std::int64_t SteadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline std::int64_t SteadyMicros() { return SteadyNanos() / 1000; }
