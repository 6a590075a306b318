// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/KeyTally.h"

// The rules that find faults in time: keys that fire twice, pads that fire when a neighbour is
// struck, and keys that only ever send the maximum. Plain C++; the interface thread runs them on
// each event it takes from the capture, in order of time.
//
// Only sounding Note Ons (status 0x9n, velocity 1..127, any channel) are judged and remembered;
// keys are note numbers, all channels together.

// What the rules found in one Note On.
struct TimingVerdict {
    // A sounding Note On on the same key less than the window after the previous one there.
    bool doubleTrigger = false;
    // A sounding Note On less than the window after one on another key that was at least four
    // times as loud: velocity(this) <= 25% of velocity(crosstalkFrom).
    bool possibleCrosstalk = false;
    int crosstalkFrom = -1;  // that other key, 0..127, when possibleCrosstalk
};

// A pair of keys the crosstalk rule linked, and how often.
struct CrosstalkPair {
    int from;  // the key struck first (A)
    int to;    // the key that sounded softly after it (B)
    std::uint32_t count;
};

class TimingRules {
public:
    static constexpr std::uint32_t DefaultWindowMs = 30;
    static constexpr std::uint32_t MinWindowMs = 5;
    static constexpr std::uint32_t MaxWindowMs = 200;

    // Remembers nothing yet; the window is DefaultWindowMs.
    TimingRules();

    // The window T of both rules, in ms, clamped to MinWindowMs..MaxWindowMs; it applies to the
    // notes judged from now on.
    void SetWindowMs(std::uint32_t ms);
    std::uint32_t WindowMs() const;

    // Judges one packed message received at micros (never earlier than the one before) and
    // remembers it if it is a sounding Note On; any other message gets an empty verdict.
    // Where more than one earlier key qualifies as the crosstalk source, the loudest is named,
    // and of equally loud ones the latest.
    TimingVerdict Judge(std::uint64_t micros, std::uint32_t message);

    // Forgets every note and count (Clear Data); keeps the window.
    void Reset();

    // Double triggers found on a key (0..127) since the last Reset.
    std::uint32_t DoubleTriggers(int key) const;
    // The pairs the crosstalk rule linked since the last Reset, most frequent first (ties by
    // from, then to), at most limit of them.
    std::vector<CrosstalkPair> MostFrequentCrosstalk(std::size_t limit = 5) const;

private:
    struct Strike {
        std::uint64_t micros;
        std::uint32_t velocity;
    };
    // A key's strikes of the last MaxWindowMs that no later strike at least as loud outdoes:
    // loudest and oldest first, newest last, so the first one inside any window is the loudest
    // there. Velocities fall strictly along it, so it never holds more than 127.
    struct RecentStrikes {
        static constexpr std::size_t Room = 128;
        Strike strikes[Room];
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    // Drops the strikes no window can reach any more at micros.
    static void Forget(RecentStrikes& key, std::uint64_t micros);

    std::uint32_t windowMs_ = DefaultWindowMs;
    std::uint64_t latest_ = 0;                // the latest time judged, so that time never runs back
    std::vector<RecentStrikes> recent_;       // per key
    std::uint64_t struck_[2] = {0, 0};        // bit per key: its recent strikes are not empty
    std::uint32_t doubleTriggers_[128] = {};  // per key
    std::vector<std::uint32_t> pairCounts_;   // per pair, from * 128 + to
    std::vector<std::uint16_t> pairsSeen_;    // the pairs whose count is not 0, in no order
};

// A key struck at least three times, every time at velocity 127 (one of its contacts has
// failed), by its record in the key tally.
bool AlwaysAtMaximum(const KeyRecord& key);
