// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// What a program has asked of operator new so far, for a program that has AllocationCount.cpp
// among its own sources (it replaces the global operator new and delete). Any thread.
struct Allocations {
    std::size_t count;
    std::size_t bytes;
};
Allocations AllocationsSoFar();
