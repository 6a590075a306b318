// SPDX-License-Identifier: GPL-3.0-or-later
// The ring that carries captured events from the input thread to the interface thread, and the
// capture callback's use of it. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "TallyFixture.h"
#include "capture/EventRing.h"
#include "capture/MidiIn.h"

namespace {

std::vector<CapturedEvent> DrainAll(EventRing<8>& ring)
{
    std::vector<CapturedEvent> events;
    ring.Drain([&events](const CapturedEvent& event) { events.push_back(event); });
    return events;
}

TEST(EventRingTest, AFullRingKeepsTheOldestAndCountsTheNewestAsDropped)
{
    auto ring = std::make_unique<EventRing<8>>();
    for (std::uint32_t i = 0; i < 11; ++i)
        ring->Push({i, 0x90 | i << 8, 0});
    EXPECT_EQ(ring->Dropped(), 3u);
    const auto events = DrainAll(*ring);
    ASSERT_EQ(events.size(), 8u);
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(events[i].micros, i);

    // Drained, it has room again, and keeps counting what it dropped before.
    ring->Push({100, 0x90, 0});
    EXPECT_EQ(DrainAll(*ring).size(), 1u);
    EXPECT_EQ(ring->Dropped(), 3u);
}

// A producer thread pushes as fast as it can into a small ring while the consumer drains: every
// event comes out exactly once, in order, or is counted as dropped.
TEST(EventRingTest, AProducerAgainstADrainingConsumerLosesNothingUncounted)
{
    constexpr std::uint64_t Events = 200000;
    auto ring = std::make_unique<EventRing<64>>();
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (std::uint64_t i = 1; i <= Events; ++i)
            ring->Push({i, static_cast<std::uint32_t>(i), 0});
        done.store(true, std::memory_order_release);
    });

    std::uint64_t taken = 0, last = 0;
    bool inOrder = true, sameEvent = true;
    auto take = [&](const CapturedEvent& event) {
        inOrder = inOrder && event.micros > last;
        sameEvent = sameEvent && event.message == static_cast<std::uint32_t>(event.micros);
        last = event.micros;
        ++taken;
    };
    while (!done.load(std::memory_order_acquire))
        ring->Drain(take);
    producer.join();
    ring->Drain(take);

    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(sameEvent) << "an event was read while it was being written";
    EXPECT_EQ(taken + ring->Dropped(), Events);
    EXPECT_GT(taken, 0u);
}

using CapturedEventsTest = TallyTest;

std::vector<CapturedEvent> DrainCaptured()
{
    std::vector<CapturedEvent> events;
    CapturedEventReader().Take([&events](const CapturedEvent& event) { events.push_back(event); });
    return events;
}

void Deliver(std::uint32_t message, std::uint64_t micros)
{
    MidiInProc(nullptr, platform::MIM_DATA, 0, message, micros);
}

// The capture callback keeps channel messages with their time and nothing else, and Clear Data
// drops what was captured before it, even what the input thread captured before it saw the clear.
TEST_F(CapturedEventsTest, TheCallbackKeepsChannelMessagesSinceTheLastClear)
{
    DrainCaptured();
    Deliver(0x00643C90, 1000);  // Note On
    Deliver(0x000000F8, 1001);  // clock: not a channel message
    Deliver(0x00074AB0, 1002);  // Control Change
    ClearVelocityData();
    EXPECT_TRUE(DrainCaptured().empty());

    Deliver(0x00643C90, 2000);
    ClearVelocityData();
    Deliver(0x00403C80, 3000);  // the first message after the clear
    const auto events = DrainCaptured();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, 0x00403C80u);
    EXPECT_EQ(events[0].micros, 3000u);
    EXPECT_EQ(velocityTally.velocityHits[0].load(), 1u);
    EXPECT_EQ(velocityTally.velocityHits[100].load(), 0u);
}

}  // namespace
