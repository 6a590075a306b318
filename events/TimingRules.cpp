// SPDX-License-Identifier: GPL-3.0-or-later
#include "events/TimingRules.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint64_t MicrosPerMs = 1000;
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

bool IsStrike(std::uint32_t message)
{
    const std::uint32_t velocity = (message >> 16) & 0xFF;
    return (message & 0xF0) == 0x90 && velocity != 0 && velocity <= 127;
}

TimingRules::TimingRules() : strikes_(std::make_unique_for_overwrite<std::uint32_t[]>(Keys * Room)), pairCounts_(128 * 128, 0)
{
    // Room for every pair: linking a new one allocates nothing.
    pairsSeen_.reserve(128 * 128);
}

void TimingRules::SetWindowMs(std::uint32_t ms) { windowMs_ = std::clamp(ms, MinWindowMs, MaxWindowMs); }

std::uint32_t TimingRules::WindowMs() const { return windowMs_; }

void TimingRules::Forget(std::size_t key, std::uint64_t micros)
{
    constexpr std::uint64_t reach = MaxWindowMs * MicrosPerMs;
    if (count_[key] != 0 && micros - newest_[key] >= reach)
        count_[key] = 0;
    const std::uint32_t* ring = &strikes_[key * Room];
    while (count_[key] != 0 && Age(ring[first_[key]], micros) >= reach) {
        first_[key] = static_cast<std::uint8_t>((first_[key] + 1) % Room);
        --count_[key];
    }
}

const std::uint32_t* TimingRules::FirstInWindow(std::size_t key, std::uint64_t micros, std::uint32_t window) const
{
    // Times rise along the ring: the first inside the window, found by halving.
    const std::uint32_t* ring = &strikes_[key * Room];
    std::uint32_t low = 0, high = count_[key];
    while (low < high) {
        const std::uint32_t middle = (low + high) / 2;
        if (Age(ring[(first_[key] + middle) % Room], micros) >= window)
            low = middle + 1;
        else
            high = middle;
    }
    return low == count_[key] ? nullptr : &ring[(first_[key] + low) % Room];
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
    const std::size_t key = channel * 128 + static_cast<std::size_t>(note);
    const auto window = static_cast<std::uint32_t>(windowMs_ * MicrosPerMs);
    TimingVerdict verdict;

    Forget(key, micros);
    // Unless at least twice as loud as the loudest strike in the window, it is a double trigger of one there.
    if (const std::uint32_t* loudest = FirstInWindow(key, micros, window); loudest && 2 * VelocityOf(*loudest) > velocity) {
        verdict.doubleTrigger = true;
        ++doubleTriggers_[note];
    }

    // The loudest strike of each other key of the channel inside the window; of those, the
    // loudest, then the latest. A note louder than 127 / 4 can have no source, so most notes
    // skip the search.
    std::uint32_t sourceVelocity = 0;
    for (std::size_t half = 0; half < 2 && 4 * velocity <= 127; ++half) {
        for (std::uint64_t bits = struck_[channel][half]; bits != 0; bits &= bits - 1) {
            const int other = static_cast<int>(half * 64) + std::countr_zero(bits);
            if (other == note)
                continue;
            const std::size_t otherKey = channel * 128 + static_cast<std::size_t>(other);
            Forget(otherKey, micros);
            if (count_[otherKey] == 0) {
                struck_[channel][half] &= ~(std::uint64_t{1} << (other & 63));
                continue;
            }
            const std::uint32_t* strike = FirstInWindow(otherKey, micros, window);
            if (strike == nullptr || VelocityOf(*strike) < 4 * velocity)
                continue;
            const std::uint32_t age = Age(*strike, micros);
            if (VelocityOf(*strike) > sourceVelocity
                || (VelocityOf(*strike) == sourceVelocity && age <= verdict.crosstalkAfterMicros)) {
                sourceVelocity = VelocityOf(*strike);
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
    std::uint32_t* ring = &strikes_[key * Room];
    while (count_[key] != 0 && VelocityOf(ring[(first_[key] + count_[key] - 1) % Room]) <= velocity)
        --count_[key];
    ring[(first_[key] + count_[key]) % Room] = Packed(micros, velocity);
    ++count_[key];
    newest_[key] = micros;
    struck_[channel][note >> 6] |= std::uint64_t{1} << (note & 63);
    return verdict;
}

void TimingRules::Reset()
{
    std::fill(std::begin(count_), std::end(count_), std::uint8_t{0});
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
    for (std::uint16_t pair : pairsSeen_)
        pairs.push_back({pair / 128, pair % 128, pairCounts_[pair]});
    const auto before = [](const CrosstalkPair& a, const CrosstalkPair& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.from != b.from ? a.from < b.from : a.to < b.to;
    };
    const std::size_t kept = std::min(limit, pairs.size());
    std::partial_sort(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(kept), pairs.end(), before);
    pairs.resize(kept);
    return pairs;
}

bool AlwaysAtMaximum(const KeyRecord& key) { return key.hits >= 3 && key.minimum == 127; }
