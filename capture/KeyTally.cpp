#include "capture/KeyTally.h"

KeyTally keyTally{};

KeyRecord ReadKeyRecord(const KeyTally& tally, int note)
{
    using namespace key_tally_detail;
    const std::uint32_t generation = tally.generation.load(std::memory_order_relaxed);
    const std::uint64_t word = Current(tally.keys[note & 0x7F].load(std::memory_order_relaxed), generation);
    return {static_cast<std::uint32_t>(word & CountMask), static_cast<std::uint32_t>((word >> MinimumShift) & 0x7F),
            static_cast<std::uint32_t>((word >> MaximumShift) & 0x7F), static_cast<std::uint32_t>((word >> SumShift) & SumMask)};
}

void ClearKeyData()
{
    // The new generation first: whatever a racing note writes from an old record is stale at
    // once. Zeroing then keeps a stale word from matching again when the generation wraps.
    keyTally.generation.fetch_add(1, std::memory_order_relaxed);
    for (auto& key : keyTally.keys)
        key.store(0, std::memory_order_relaxed);
}
