// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>

// The size of a long test (cycles, seconds) from the environment variable of this name, or the
// fallback when it is not set, so that a slower build can run fewer.
inline int SizeFromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : fallback;
}
