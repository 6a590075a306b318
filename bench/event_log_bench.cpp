// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of the event log when full, for the performance report: the log object and every byte it
// allocates, against the packed messages alone (a vector of 100,000 words) measured the same way.
// Prints one tab-separated row: measure, result, baseline, baseline's result, ratio, goal, verdict.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "events/EventLog.h"

namespace {
std::size_t allocated = 0;  // bytes asked of operator new so far
}  // namespace

void* operator new(std::size_t size)
{
    allocated += size;
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// A player's mix: note ons and offs across keys and velocities, some controllers.
std::uint32_t MessageOf(std::size_t i)
{
    const auto key = static_cast<std::uint32_t>(36 + i * 7 % 61) << 8;
    const auto velocity = static_cast<std::uint32_t>(1 + i * 13 % 127) << 16;
    switch (i % 5) {
    case 0:
    case 1:
        return 0x90 | key | velocity;
    case 2:
    case 3:
        return 0x80 | key;
    default:
        return 0xB0 | 0x07u << 8 | velocity;
    }
}

}  // namespace

int main()
{
    constexpr std::size_t events = EventLog::Capacity;

    std::size_t before = allocated;
    auto log = std::make_unique<EventLog>();
    log->Restart(0);
    for (std::size_t i = 0; i < events; ++i)
        log->Append(i * 1000, MessageOf(i));
    const std::size_t logBytes = allocated - before;  // the object itself and all it allocated

    before = allocated;
    std::vector<std::uint32_t> messages;
    messages.reserve(events);
    for (std::size_t i = 0; i < events; ++i)
        messages.push_back(MessageOf(i));
    const std::size_t packedBytes = allocated - before;

    const auto perEvent = [](std::size_t bytes) { return static_cast<double>(bytes) / events; };
    std::printf("event log memory, %zu events held\t%.1f bytes per event, %.2f MB\tthe packed messages alone"
                "\t%.1f bytes per event, %.2f MB\t%.2fx\t-\t-\n",
                events, perEvent(logBytes), static_cast<double>(logBytes) / 1e6, perEvent(packedBytes),
                static_cast<double>(packedBytes) / 1e6, static_cast<double>(logBytes) / static_cast<double>(packedBytes));
    return log->Size() == events && messages.size() == events ? 0 : 1;
}
