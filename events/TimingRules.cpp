// SPDX-License-Identifier: GPL-3.0-or-later
#include "events/TimingRules.h"

#include <algorithm>

namespace {

// Judges sounding Note Ons against the strikes remembered for each key, finding quick repeats on
// one key and soft notes just after a much louder one elsewhere. Judge drives it: it drops stale
// strikes through Forget, compares the new note with what is left, tallies the findings, and only
// then stores the note. Reports read those tallies until Reset clears them.
constexpr std::uint64_t MicrosPerMs = 1000;
constexpr std::uint32_t PairIndex(int from, int to) { return static_cast<std::uint32_t>(from) * 128 + static_cast<std::uint32_t>(to); }

// Key 70 is bit 6 of word 1.
bool IsStruck(const std::uint64_t (&struck)[2], int key) { return (struck[key >> 6] >> (key & 63)) & 1; }

}  // namespace

TimingRules::TimingRules() : recent_(128), pairCounts_(128 * 128, 0) {}

void TimingRules::SetWindowMs(std::uint32_t ms) { windowMs_ = std::clamp(ms, MinWindowMs, MaxWindowMs); }

std::uint32_t TimingRules::WindowMs() const { return windowMs_; }

// Ages are measured against the longest window, not the current one, so a window widened later
// still finds its strikes. The subtraction cannot wrap, since Judge never lets time run back.
void TimingRules::Forget(RecentStrikes& key, std::uint64_t micros)
{
    while (key.count != 0 && micros - key.strikes[key.first].micros >= MaxWindowMs * MicrosPerMs) {
        key.first = (key.first + 1) % RecentStrikes::Room;
        --key.count;
    }
}

TimingVerdict TimingRules::Judge(std::uint64_t micros, std::uint32_t message)
{
    // A time that runs back counts as the latest one: differences stay defined.
    micros = std::max(micros, latest_);
    latest_ = micros;
    const std::uint32_t velocity = (message >> 16) & 0xFF;
    if ((message & 0xF0) != 0x90 || velocity == 0 || velocity > 127)
        return {};
    const int key = static_cast<int>((message >> 8) & 0x7F);
    const std::uint64_t window = windowMs_ * MicrosPerMs;
    TimingVerdict verdict;

    RecentStrikes& own = recent_[static_cast<std::size_t>(key)];
    Forget(own, micros);
    if (own.count != 0) {
        // Every judged strike is stored at the end, so the last entry is the key's previous
        // strike, whatever its velocity. A gap of exactly the window is no double trigger.
        const Strike& previous = own.strikes[(own.first + own.count - 1) % RecentStrikes::Room];
        if (micros - previous.micros < window) {
            verdict.doubleTrigger = true;
            ++doubleTriggers_[key];
        }
    }

    // The loudest strike of each other key inside the window; of those, the loudest, then the latest.
    // A note louder than 127 / 4 can have no source, so most notes skip the search.
    Strike source{0, 0};
    // At velocity 20 a source needs at least 80; from 32 up it would need 128, which no note has.
    for (int other = 0; other < 128 && 4 * velocity <= 127; ++other) {
        if (other == key || !IsStruck(struck_, other))
            continue;
        RecentStrikes& strikes = recent_[static_cast<std::size_t>(other)];
        Forget(strikes, micros);
        if (strikes.count == 0) {
            // Clearing the bit lets later searches pass over this key until it is struck again.
            struck_[other >> 6] &= ~(std::uint64_t{1} << (other & 63));
            continue;
        }
        // Times rise along the strikes: the first inside the window, found by halving.
        std::uint32_t low = 0, high = strikes.count;
        while (low < high) {
            const std::uint32_t middle = (low + high) / 2;
            if (micros - strikes.strikes[(strikes.first + middle) % RecentStrikes::Room].micros >= window)
                low = middle + 1;
            else
                high = middle;
        }
        if (low == strikes.count)
            continue;
        const Strike& strike = strikes.strikes[(strikes.first + low) % RecentStrikes::Room];
        // Equal velocity and equal time favour the higher key, as it is visited later.
        if (strike.velocity >= 4 * velocity
            && (strike.velocity > source.velocity || (strike.velocity == source.velocity && strike.micros >= source.micros))) {
            source = strike;
            verdict.possibleCrosstalk = true;
            verdict.crosstalkFrom = other;
        }
    }
    if (verdict.possibleCrosstalk) {
        std::uint32_t& count = pairCounts_[PairIndex(verdict.crosstalkFrom, key)];
        // A pair is listed only when its count leaves 0, so it appears once and Reset can find it.
        if (count++ == 0)
            pairsSeen_.push_back(static_cast<std::uint16_t>(PairIndex(verdict.crosstalkFrom, key)));
    }

    // The new strike outdoes every earlier one no louder than it.
    while (own.count != 0 && own.strikes[(own.first + own.count - 1) % RecentStrikes::Room].velocity <= velocity)
        --own.count;
    // With 90, 60, 40 held, a new 60 leaves 90, 60. Velocities stay strictly falling, so the ring
    // cannot overflow.
    own.strikes[(own.first + own.count) % RecentStrikes::Room] = {micros, velocity};
    ++own.count;
    struck_[key >> 6] |= std::uint64_t{1} << (key & 63);
    return verdict;
}

void TimingRules::Reset()
{
    for (RecentStrikes& key : recent_)
        key.count = 0;
    struck_[0] = struck_[1] = 0;
    latest_ = 0;
    std::fill(std::begin(doubleTriggers_), std::end(doubleTriggers_), 0u);
    // Only the listed pairs are zeroed, sparing a pass over all 16384 counters; the list must
    // therefore be cleared after this loop.
    for (std::uint16_t pair : pairsSeen_)
        pairCounts_[pair] = 0;
    pairsSeen_.clear();
}

std::uint32_t TimingRules::DoubleTriggers(int key) const { return doubleTriggers_[key & 0x7F]; }

std::vector<CrosstalkPair> TimingRules::MostFrequentCrosstalk(std::size_t limit) const
{
    std::vector<CrosstalkPair> pairs;
    pairs.reserve(pairsSeen_.size());
    // Undoes PairIndex: 7742 is from 60 to 62.
    for (std::uint16_t pair : pairsSeen_)
        pairs.push_back({pair / 128, pair % 128, pairCounts_[pair]});
    const auto before = [](const CrosstalkPair& a, const CrosstalkPair& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.from != b.from ? a.from < b.from : a.to < b.to;
    };
    const std::size_t kept = std::min(limit, pairs.size());
    // Only the kept front is put in order; the rest is cut off.
    std::partial_sort(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(kept), pairs.end(), before);
    pairs.resize(kept);
    return pairs;
}

bool AlwaysAtMaximum(const KeyRecord& key) { return key.hits >= 3 && key.minimum == 127; }
