// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// What this process holds now, for tests that check that repeating something does not make it grow.
struct ProcessResources {
    std::uint64_t threads = 0;
    std::uint64_t openFiles = 0;
    std::uint64_t mappings = 0;    // regions of the address space
    std::uint64_t heapBytes = 0;   // allocated and not freed (by the sanitizer's allocator under ASan)
    std::uint64_t residentBytes = 0;

    // Whether mappings and resident memory tell growth: not under AddressSanitizer, whose
    // allocator maps more memory for its quarantine as it goes.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool AddressSpaceTellsGrowth = false;
#else
    static constexpr bool AddressSpaceTellsGrowth = true;
#endif

    static ProcessResources Now();
    // One line with every figure, for failure messages.
    std::string Describe() const;
};
