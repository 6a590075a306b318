// SPDX-License-Identifier: GPL-3.0-or-later
#include "events/TimingRules.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint64_t MicrosPerMs = 1000;
// How far back any window reaches.
constexpr std::uint64_t Reach = TimingRules::MaxWindowMs * MicrosPerMs;
constexpr std::uint32_t PairIndex(int from, int to) { return static_cast<std::uint32_t>(from) * 128 + static_cast<std::uint32_t>(to); }

// A remembered strike is one word: the low 25 bits of its time (33 s) above its velocity. A ring
// holds only strikes within MaxWindowMs of its newest, and one whose newest is older than that is
// emptied before it is read, so no distance taken comes near 33 s.
constexpr std::uint32_t Packed(std::uint64_t micros, std::uint32_t velocity)
{
    return static_cast<std::uint32_t>(micros) << 7 | velocity;
}
constexpr std::uint32_t VelocityOf(std::uint32_t strike) { return strike & 0x7F; }
// How long before micros the strike came.
constexpr std::uint32_t Age(std::uint32_t strike, std::uint64_t micros)
{
    return ((static_cast<std::uint32_t>(micros) << 7) - (strike & ~0x7Fu)) >> 7;
}

}  // namespace

TimingRules::TimingRules() : strikes_(std::make_unique_for_overwrite<std::uint32_t[]>(Keys * Room)), pairCounts_(128 * 128, 0)
{
    // Room for every pair: linking a new one allocates nothing.
    pairsSeen_.reserve(128 * 128);
}

void TimingRules::SetWindowMs(std::uint32_t ms) { windowMs_ = std::clamp(ms, MinWindowMs, MaxWindowMs); }

std::uint32_t TimingRules::WindowMs() const { return windowMs_; }

void TimingRules::Forget(RecentStrikes& recent, const std::uint32_t* ring, std::uint64_t micros)
{
    if (recent.count != 0 && micros - recent.newest >= Reach)
        recent.count = 0;
    while (recent.count != 0 && Age(ring[recent.first], micros) >= Reach) {
        recent.first = static_cast<std::uint8_t>((recent.first + 1) % Room);
        --recent.count;
    }
}

const std::uint32_t* TimingRules::FirstInWindow(const RecentStrikes& recent, const std::uint32_t* ring, std::uint64_t micros,
                                                std::uint32_t window)
{
    if (recent.count == 0)
        return nullptr;
    // Mostly the oldest is inside already; else times rise along the ring: the first inside the
    // window, found by halving.
    if (Age(ring[recent.first], micros) < window)
        return &ring[recent.first];
    std::uint32_t low = 1, high = recent.count;
    while (low < high) {
        const std::uint32_t middle = (low + high) / 2;
        if (Age(ring[(recent.first + middle) % Room], micros) >= window)
            low = middle + 1;
        else
            high = middle;
    }
    return low == recent.count ? nullptr : &ring[(recent.first + low) % Room];
}

TimingVerdict TimingRules::Judge(std::uint64_t micros, std::uint32_t message)
{
    // A time that runs back counts as the latest one: differences stay defined.
    micros = std::max(micros, latest_);
    latest_ = micros;
    if (!IsStrike(message))
        return {};
    const std::uint32_t velocity = (message >> 16) & 0x7F;
    const std::size_t channel = message & 0x0F;
    const int note = static_cast<int>((message >> 8) & 0x7F);
    RecentStrikes* const recent = &recent_[channel * 128];
    std::uint32_t* const rings = &strikes_[channel * 128 * Room];
    const auto window = static_cast<std::uint32_t>(windowMs_ * MicrosPerMs);
    TimingVerdict verdict;

    RecentStrikes& own = recent[note];
    std::uint32_t* const ring = rings + static_cast<std::size_t>(note) * Room;
    Forget(own, ring, micros);
    // Unless at least twice as loud as the loudest strike in the window, it is a double trigger of one there.
    if (const std::uint32_t* loudest = FirstInWindow(own, ring, micros, window); loudest && 2 * VelocityOf(*loudest) > velocity) {
        verdict.doubleTrigger = true;
        ++doubleTriggers_[note];
    }

    // The loudest strike of each other key of the channel inside the window; of those, the
    // loudest, then the latest, then the higher key. A note louder than 127 / 4 can have no
    // source, so most notes skip the search.
    std::uint32_t sourceVelocity = 0;
    for (std::size_t half = 0; half < 2 && 4 * velocity <= 127; ++half) {
        for (std::uint64_t bits = struck_[channel][half]; bits != 0; bits &= bits - 1) {
            const int other = static_cast<int>(half * 64) + std::countr_zero(bits);
            RecentStrikes& strikes = recent[other];
            const std::uint64_t since = micros - strikes.newest;
            if (since >= Reach) {
                strikes.count = 0;
                struck_[channel][half] &= ~(std::uint64_t{1} << (other & 63));
                continue;
            }
            // None of its strikes is inside the window when its newest is not, and none is loud
            // enough when its oldest, the loudest, is not.
            const std::uint32_t* otherRing = rings + static_cast<std::size_t>(other) * Room;
            const std::uint32_t oldest = otherRing[strikes.first];
            if (other == note || since >= window || VelocityOf(oldest) < 4 * velocity)
                continue;
            const std::uint32_t strike = Age(oldest, micros) < window ? oldest : *FirstInWindow(strikes, otherRing, micros, window);
            if (VelocityOf(strike) < 4 * velocity)
                continue;
            const std::uint32_t age = Age(strike, micros);
            if (VelocityOf(strike) > sourceVelocity || (VelocityOf(strike) == sourceVelocity && age <= verdict.crosstalkAfterMicros)) {
                sourceVelocity = VelocityOf(strike);
                verdict.possibleCrosstalk = true;
                verdict.crosstalkFrom = static_cast<std::int16_t>(other);
                verdict.crosstalkAfterMicros = age;
            }
        }
    }
    if (verdict.possibleCrosstalk) {
        std::uint32_t& count = pairCounts_[PairIndex(verdict.crosstalkFrom, note)];
        if (count++ == 0)
            pairsSeen_.push_back(static_cast<std::uint16_t>(PairIndex(verdict.crosstalkFrom, note)));
    }

    // The new strike outdoes every earlier one no louder than it.
    while (own.count != 0 && VelocityOf(ring[(own.first + own.count - 1) % Room]) <= velocity)
        --own.count;
    ring[(own.first + own.count) % Room] = Packed(micros, velocity);
    ++own.count;
    own.newest = micros;
    struck_[channel][note >> 6] |= std::uint64_t{1} << (note & 63);
    return verdict;
}

void TimingRules::Reset()
{
    for (RecentStrikes& recent : recent_)
        recent.count = 0;
    for (auto& notes : struck_)
        notes[0] = notes[1] = 0;
    latest_ = 0;
    std::fill(std::begin(doubleTriggers_), std::end(doubleTriggers_), 0u);
    for (std::uint16_t pair : pairsSeen_)
        pairCounts_[pair] = 0;
    pairsSeen_.clear();
}

std::uint32_t TimingRules::DoubleTriggers(int note) const { return doubleTriggers_[note & 0x7F]; }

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
