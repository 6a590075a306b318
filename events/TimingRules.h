// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/KeyTally.h"

// The rules that find faults in time: keys that fire twice, pads that fire when a neighbour is
// struck, and keys that only ever send the maximum. Plain C++; the interface thread runs them on
// each event it takes from the capture, in order of time.
//
// Only strikes (see IsStrike) are judged and remembered. A key is a note number on one channel:
// a layered or split keyboard plays one note on two channels at once, and a drum module sends
// all its pads on one channel, so neither rule links notes of two channels. What the rules
// count is counted by note number, all channels together, as the key tally counts its hits.

// A strike: a sounding Note On (status 0x9n, velocity 1..127).
inline bool IsStrike(std::uint32_t message)
{
    const std::uint32_t velocity = (message >> 16) & 0xFF;
    return (message & 0xF0) == 0x90 && velocity != 0 && velocity <= 127;
}

// What the rules found in one Note On.
struct TimingVerdict {
    // A strike less than the window after one on the same key that was more than half as loud.
    // One at least twice as loud as every strike before it in the window is struck again on
    // purpose (a flam's main stroke after its grace note), and drum modules let it through.
    bool doubleTrigger = false;
    // A strike less than the window after one on another key of its channel that was at least
    // four times as loud: velocity(this) <= 25% of velocity(crosstalkFrom).
    bool possibleCrosstalk = false;
    std::int16_t crosstalkFrom = -1;         // that other key's note, 0..127, when possibleCrosstalk
    std::uint32_t crosstalkAfterMicros = 0;  // how long after that strike, when possibleCrosstalk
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
    // remembers it if it is a strike; any other message gets an empty verdict. Where more than
    // one earlier key qualifies as the crosstalk source, the loudest is named, of equally loud
    // ones the latest, and of those the higher; its strike is the loudest on that key inside the
    // window, and of equally loud ones the latest. Allocates nothing.
    TimingVerdict Judge(std::uint64_t micros, std::uint32_t message);

    // Forgets every note and count (Clear Data); keeps the window.
    void Reset();

    // Double triggers found on a note number (0..127), all channels together, since the last Reset.
    std::uint32_t DoubleTriggers(int note) const;
    // The pairs of note numbers the crosstalk rule linked since the last Reset, all channels
    // together, most frequent first (ties by from, then to), at most limit of them.
    std::vector<CrosstalkPair> MostFrequentCrosstalk(std::size_t limit = 5) const;

private:
    // Key channel * 128 + note.
    static constexpr std::size_t Keys = 16 * 128;
    static constexpr std::uint32_t Room = 128;

    // Where a key's ring in strikes_ stands.
    struct RecentStrikes {
        std::uint64_t newest = 0;  // when its newest strike came, where count is not 0
        std::uint8_t first = 0;    // where its oldest strike is in its ring
        std::uint8_t count = 0;    // the strikes its ring holds
    };

    // Drops the strikes of a key (its ring too) that no window can reach any more at micros.
    static void Forget(RecentStrikes& recent, const std::uint32_t* ring, std::uint64_t micros);
    // The oldest of a key's strikes less than window before micros, which is the loudest there;
    // null when there is none.
    static const std::uint32_t* FirstInWindow(const RecentStrikes& recent, const std::uint32_t* ring, std::uint64_t micros,
                                              std::uint32_t window);

    std::uint32_t windowMs_ = DefaultWindowMs;
    std::uint64_t latest_ = 0;  // the latest time judged, so that time never runs back
    // Each key's strikes of the last MaxWindowMs that no later strike at least as loud outdoes,
    // in a ring of Room words of its own: loudest and oldest first, newest last, so the first one
    // inside any window is the loudest there. Velocities fall strictly along a ring, so it never
    // holds more than 127. Left unwritten until used: only the channels played take memory.
    std::unique_ptr<std::uint32_t[]> strikes_;
    RecentStrikes recent_[Keys];              // per key
    std::uint64_t struck_[16][2] = {};        // per channel, bit per note: its count is not 0
    std::uint32_t doubleTriggers_[128] = {};  // per note
    std::vector<std::uint32_t> pairCounts_;   // per pair of notes, from * 128 + to
    std::vector<std::uint16_t> pairsSeen_;    // the pairs whose count is not 0, in no order
};

// A key struck at least three times, every time at velocity 127 (one of its contacts has
// failed), by its record in the key tally.
bool AlwaysAtMaximum(const KeyRecord& key);
