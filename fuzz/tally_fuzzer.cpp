// Any sequence of 32-bit short messages and clears keeps the tally consistent and in bounds.
// Input: records of five bytes, an operation byte (0xFF: clear, anything else: record) and a
// little-endian message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "capture/VelocityTally.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckInvariants()
{
    std::uint32_t sumOn = 0;
    for (int v = 0; v < 128; ++v) {
        Check(velocityTally.velocityHits[v].load() <= MaxHitsPerCounter);
        if (v > 0)
            sumOn += velocityTally.velocityHits[v].load();
    }
    Check(velocityTally.totalNotesOff.load() == velocityTally.velocityHits[0].load());
    Check(velocityTally.totalNotesOn.load() == (sumOn < MaxHitsPerCounter ? sumOn : MaxHitsPerCounter));
    Check(velocityTally.lastNoteOnVelocity.load() <= 127);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearVelocityData();
    velocityTally.lastNoteOnVelocity = 0;
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        const std::uint32_t message = data[at + 1] | data[at + 2] << 8 | data[at + 3] << 16
                                    | static_cast<std::uint32_t>(data[at + 4]) << 24;
        if (data[at] == 0xFF) {
            const std::uint32_t last = velocityTally.lastNoteOnVelocity.load();
            ClearVelocityData();
            Check(!velocityTally.dataChanged.load() && velocityTally.lastNoteOnVelocity.load() == last);
        } else {
            const bool before = velocityTally.dataChanged.load();
            velocityTally.dataChanged = false;
            RecordShortMessage(message);
            const std::uint32_t kind = message & 0xF0;
            const bool counted = kind == 0x80 || (kind == 0x90 && ((message >> 16) & 0xFF) <= 127);
            Check(velocityTally.dataChanged.load() == counted);
            if (!counted)
                velocityTally.dataChanged = before;
        }
        CheckInvariants();
    }
    return 0;
}
