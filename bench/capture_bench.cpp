// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of counting one MIDI message, in the velocity tally alone, in both tallies, and in the whole
// capture callback (both tallies and the captured events), against plain code doing the same work.
#include <cstdint>
#include <random>
#include <vector>

#include "RatioReporter.h"
#include "capture/EventRing.h"
#include "capture/KeyTally.h"
#include "capture/MidiIn.h"
#include "capture/VelocityTally.h"

namespace {

constexpr int StreamLength = 8192;

// What a player sends: note ons across the velocities, note offs of both kinds, some controllers.
const std::vector<std::uint32_t>& Stream()
{
    static const std::vector<std::uint32_t> stream = [] {
        std::mt19937 random(42);
        std::uniform_int_distribution<int> percent(0, 99), velocity(1, 127), key(36, 96), channel(0, 15);
        std::vector<std::uint32_t> messages;
        for (int i = 0; i < StreamLength; ++i) {
            const int p = percent(random);
            const std::uint32_t ch = static_cast<std::uint32_t>(channel(random));
            const std::uint32_t k = static_cast<std::uint32_t>(key(random)) << 8;
            if (p < 45)
                messages.push_back(0x90 | ch | k | static_cast<std::uint32_t>(velocity(random)) << 16);
            else if (p < 65)
                messages.push_back(0x80 | ch | k | 0x40u << 16);
            else if (p < 85)
                messages.push_back(0x90 | ch | k);
            else
                messages.push_back(0xB0 | ch | 0x07u << 8 | static_cast<std::uint32_t>(velocity(random)) << 16);
        }
        return messages;
    }();
    return stream;
}

// The same classification and caps with plain words: no atomics, no ordering.
struct PlainTally {
    std::uint32_t hits[128];
    std::uint32_t notesOn, notesOff, lastVelocity;
    bool changed;

    void Record(std::uint32_t message)
    {
        const std::uint32_t kind = message & 0xF0;
        if (kind == 0x90) {
            const std::uint32_t v = (message >> 16) & 0xFF;
            if (v > 127)
                return;
            if (v != 0)
                lastVelocity = v;
            if (hits[v] < 10000) {
                ++hits[v];
                std::uint32_t& total = v != 0 ? notesOn : notesOff;
                if (total < 10000)
                    ++total;
            }
            changed = true;
        } else if (kind == 0x80) {
            if (hits[0] < 10000) {
                ++hits[0];
                if (notesOff < 10000)
                    ++notesOff;
            }
            changed = true;
        }
    }
};

// The key tally's work with plain words: count, least, greatest and sum of each key.
struct PlainKeys {
    struct Key {
        std::uint32_t hits, minimum, maximum, sum;
    } keys[128];

    void Record(std::uint32_t message)
    {
        const std::uint32_t v = (message >> 16) & 0xFF;
        if ((message & 0xF0) != 0x90 || v == 0 || v > 127)
            return;
        Key& key = keys[(message >> 8) & 0x7F];
        if (key.hits >= 10000)
            return;
        key.minimum = key.hits == 0 || v < key.minimum ? v : key.minimum;
        key.maximum = v > key.maximum ? v : key.maximum;
        key.sum += v;
        ++key.hits;
    }
};

// The captured events' work with plain words: a ring of the same size, dropping when full.
struct PlainRing {
    CapturedEvent slots[CapturedEventCapacity];
    std::uint64_t head, tail, dropped;

    void Push(std::uint32_t message, std::uint64_t micros)
    {
        const std::uint32_t status = message & 0xFF;
        if (status < 0x80 || status >= 0xF0)
            return;
        if (head - tail >= CapturedEventCapacity) {
            ++dropped;
            return;
        }
        slots[head++ & (CapturedEventCapacity - 1)] = {micros, message, 0};
    }
};

PlainTally plainTally;
PlainKeys plainKeys;
PlainRing plainRing;

// What the capture callback does, with plain words; called through a pointer as the service calls.
void PlainCapture(platform::MidiInHandle, std::uint32_t message, std::uintptr_t, std::uintptr_t param1,
                  std::uintptr_t param2)
{
    if (message != platform::MIM_DATA)
        return;
    const auto packed = static_cast<std::uint32_t>(param1);
    plainKeys.Record(packed);
    plainTally.Record(packed);
    plainRing.Push(packed, param2);
}

// Feeds the stream to a capture callback through a pointer, as the MIDI service does, and takes the
// events out between rounds as the display does.
template <typename Drain>
void FeedCallback(benchmark::State& state, platform::MidiInCallback callback, Drain drain)
{
    const auto& stream = Stream();
    benchmark::DoNotOptimize(callback);
    std::uint64_t micros = 0;
    for (auto _ : state) {
        for (std::uint32_t message : stream) {
            callback(nullptr, platform::MIM_DATA, 0, message, micros += 100);
            benchmark::ClobberMemory();
        }
        drain();
    }
    state.SetItemsProcessed(state.iterations() * StreamLength);
}

void BM_CaptureCallback(benchmark::State& state)
{
    ClearVelocityData();
    CapturedEventReader captured;
    FeedCallback(state, MidiInProc, [&captured] {
        std::uint64_t sum = 0;
        captured.Take([&sum](const CapturedEvent& event) { sum += event.message; });
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_CaptureCallback);

void BM_PlainCaptureBaseline(benchmark::State& state)
{
    plainTally = PlainTally{};
    plainKeys = PlainKeys{};
    FeedCallback(state, PlainCapture, [] {
        std::uint64_t sum = 0;
        for (; plainRing.tail != plainRing.head; ++plainRing.tail)
            sum += plainRing.slots[plainRing.tail & (CapturedEventCapacity - 1)].message;
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_PlainCaptureBaseline);

void BM_RecordShortMessage(benchmark::State& state)
{
    const auto& stream = Stream();
    for (auto _ : state) {
        ClearVelocityData();
        for (std::uint32_t message : stream)
            RecordShortMessage(message);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * StreamLength);
}
BENCHMARK(BM_RecordShortMessage);

// As the capture callback counts: the key tally, then the velocity tally.
void BM_RecordBothTallies(benchmark::State& state)
{
    const auto& stream = Stream();
    for (auto _ : state) {
        ClearVelocityData();
        for (std::uint32_t message : stream) {
            RecordKeyMessage(message);
            RecordShortMessage(message);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * StreamLength);
}
BENCHMARK(BM_RecordBothTallies);

void BM_PlainIncrementBaseline(benchmark::State& state)
{
    const auto& stream = Stream();
    static PlainTally tally;
    for (auto _ : state) {
        tally = PlainTally{};
        benchmark::DoNotOptimize(&tally);
        for (std::uint32_t message : stream) {
            tally.Record(message);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * StreamLength);
}
BENCHMARK(BM_PlainIncrementBaseline);

void BM_PlainBothTalliesBaseline(benchmark::State& state)
{
    const auto& stream = Stream();
    static PlainTally tally;
    static PlainKeys keys;
    for (auto _ : state) {
        tally = PlainTally{};
        keys = PlainKeys{};
        benchmark::DoNotOptimize(&tally);
        benchmark::DoNotOptimize(&keys);
        for (std::uint32_t message : stream) {
            keys.Record(message);
            tally.Record(message);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * StreamLength);
}
BENCHMARK(BM_PlainBothTalliesBaseline);

}  // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv,
                         {{"BM_RecordShortMessage", "BM_PlainIncrementBaseline"},
                          {"BM_RecordBothTallies", "BM_PlainIncrementBaseline"},
                          {"BM_RecordBothTallies", "BM_PlainBothTalliesBaseline"},
                          {"BM_CaptureCallback", "BM_PlainCaptureBaseline"}});
}
