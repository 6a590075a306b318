// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/KeyTally.h"

KeyTally keyTally{};

KeyRecord ReadKeyRecord(const KeyTally& tally, int note)
{
    using namespace key_tally_detail;
    // The writer may not have zeroed the keys yet.
    if (ClearPending())
        return {0, 0, 0, 0};
    // One load, so that all four fields describe the same moment.
    const std::uint64_t word = tally.keys[note & 0x7F].load(std::memory_order_relaxed);
    const auto count = static_cast<std::uint32_t>(word & CountMask);
    // Without this, an empty word would read as minimum 127 - 0 = 127.
    if (count == 0)
        return {0, 0, 0, 0};
    return {count, 127 - static_cast<std::uint32_t>((word >> InvertedMinimumShift) & 0x7F),
            static_cast<std::uint32_t>((word >> MaximumShift) & 0x7F), static_cast<std::uint32_t>((word >> SumShift) & SumMask)};
}
