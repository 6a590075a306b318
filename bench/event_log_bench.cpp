// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of the event log when full, for the performance report: the log object and every byte it
// allocates, against the packed messages alone (a vector of 100,000 words) measured the same way.
// Prints one tab-separated row: measure, result, baseline, baseline's result, ratio, goal, verdict.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "events/EventLog.h"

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

    std::size_t before = AllocationsSoFar().bytes;
    auto log = std::make_unique<EventLog>();
    log->Restart(0);
    for (std::size_t i = 0; i < events; ++i)
        log->Append(i * 1000, MessageOf(i));
    const std::size_t logBytes = AllocationsSoFar().bytes - before;  // the object itself and all it allocated

    before = AllocationsSoFar().bytes;
    std::vector<std::uint32_t> messages;
    messages.reserve(events);
    for (std::size_t i = 0; i < events; ++i)
        messages.push_back(MessageOf(i));
    const std::size_t packedBytes = AllocationsSoFar().bytes - before;

    const auto perEvent = [](std::size_t bytes) { return static_cast<double>(bytes) / events; };
    std::printf("event log memory, %zu events held\t%.1f bytes per event, %.2f MB\tthe packed messages alone"
                "\t%.1f bytes per event, %.2f MB\t%.2fx\t-\t-\n",
                events, perEvent(logBytes), static_cast<double>(logBytes) / 1e6, perEvent(packedBytes),
                static_cast<double>(packedBytes) / 1e6, static_cast<double>(logBytes) / static_cast<double>(packedBytes));
    return log->Size() == events && messages.size() == events ? 0 : 1;
}
