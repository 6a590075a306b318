// SPDX-License-Identifier: GPL-3.0-or-later
// Any sequence of 32-bit short messages and clears keeps the velocity and key tallies consistent
// and in bounds.
// Input: records of five bytes, an operation byte (0xFF: clear, anything else: record) and a
// little-endian message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "TallyInvariants.h"
#include "capture/KeyTally.h"
#include "capture/VelocityTally.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Sounding note-ons counted per key since the last clear, as the key tally should hold them.
std::uint32_t expectedKeyHits[128];

void CheckInvariants()
{
    Check(VelocityTallyFault().empty());
    for (int note = 0; note < 128; ++note) {
        const KeyRecord key = ReadKeyRecord(keyTally, note);
        Check(key.hits == expectedKeyHits[note]);
        Check(KeyRecordFault(key).empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearVelocityData();
    velocityTally.lastNoteOnVelocity = 0;
    for (auto& hits : expectedKeyHits)
        hits = 0;
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        const std::uint32_t message = data[at + 1] | data[at + 2] << 8 | data[at + 3] << 16
                                    | static_cast<std::uint32_t>(data[at + 4]) << 24;
        if (data[at] == 0xFF) {
            const std::uint32_t last = velocityTally.lastNoteOnVelocity.load();
            ClearVelocityData();
            for (auto& hits : expectedKeyHits)
                hits = 0;
            Check(!velocityTally.dataChanged.load() && velocityTally.lastNoteOnVelocity.load() == last);
        } else {
            const bool before = velocityTally.dataChanged.load();
            velocityTally.dataChanged = false;
            RecordKeyMessage(message);
            RecordShortMessage(message);
            const std::uint32_t kind = message & 0xF0;
            const std::uint32_t velocity = (message >> 16) & 0xFF;
            const bool counted = kind == 0x80 || (kind == 0x90 && velocity <= 127);
            std::uint32_t& keyHits = expectedKeyHits[(message >> 8) & 0x7F];
            if (kind == 0x90 && velocity >= 1 && velocity <= 127 && keyHits < MaxHitsPerCounter)
                ++keyHits;
            Check(velocityTally.dataChanged.load() == counted);
            if (!counted)
                velocityTally.dataChanged = before;
        }
        CheckInvariants();
    }
    return 0;
}
