// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/KeyTally.h"

KeyTally keyTally{};

KeyRecord ReadKeyRecord(const KeyTally& tally, int note)
{
    using namespace key_tally_detail;
    const std::uint64_t word =
        Current(tally.keys[note & 0x7F].load(std::memory_order_relaxed), tally.generation.load(std::memory_order_relaxed));
    const auto count = static_cast<std::uint32_t>(word & CountMask);
    if (count == 0)
        return {0, 0, 0, 0};
    return {count, 127 - static_cast<std::uint32_t>((word >> InvertedMinimumShift) & 0x7F),
            static_cast<std::uint32_t>((word >> MaximumShift) & 0x7F), static_cast<std::uint32_t>((word >> SumShift) & SumMask)};
}

void ClearKeyData()
{
    using namespace key_tally_detail;
    // The new generation first: whatever a racing note writes from an old record is stale at
    // once. Zeroing then keeps a stale word from matching again when the generation wraps.
    keyTally.generation.fetch_add(std::uint64_t{1} << GenerationShift, std::memory_order_relaxed);
    for (auto& key : keyTally.keys)
        key.store(0, std::memory_order_relaxed);
}
