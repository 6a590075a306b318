// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <cstdint>
#include <vector>

#include "TallyFixture.h"
#include "TallyMessages.h"
#include "capture/KeyTally.h"

namespace {

// As the capture callback does it.
void Record(std::uint32_t message)
{
    RecordKeyMessage(message);
    RecordShortMessage(message);
}

struct KeyCase {
    const char* name;
    std::vector<std::uint32_t> messages;
    std::vector<std::pair<int, KeyRecord>> keys;  // every other key is empty
};

// Fills a table of all 128 keys with default records and puts the expected ones in place, so a hit
// counted on a key that the caller did not list fails too.
void ExpectKeys(const std::vector<std::pair<int, KeyRecord>>& expected)
{
    std::array<KeyRecord, 128> keys{};
    for (auto [note, record] : expected)
        keys[static_cast<std::size_t>(note)] = record;
    for (int note = 0; note < 128; ++note) {
        const KeyRecord actual = ReadKeyRecord(keyTally, note);
        const KeyRecord& wanted = keys[static_cast<std::size_t>(note)];
        EXPECT_EQ(actual.hits, wanted.hits) << "note " << note;
        EXPECT_EQ(actual.minimum, wanted.minimum) << "note " << note;
        EXPECT_EQ(actual.maximum, wanted.maximum) << "note " << note;
        EXPECT_EQ(actual.sum, wanted.sum) << "note " << note;
    }
}

using KeyTallyTest = TallyTest;

TEST_F(KeyTallyTest, TableOfMessages)
{
    // A record reads hits, minimum, maximum, sum: velocities 10, 120 and 50 on key 60 give 3, 10,
    // 120, 180. In the last row 0x90 is the status, 0x3C key 60 and 0x40 velocity 64.
    const std::vector<KeyCase> cases = {
        {"one note", {ShortMessage(0x94, 60, 64)}, {{60, {1, 64, 64, 64}}}},
        {"all channels of a key together",
         {ShortMessage(0x90, 60, 10), ShortMessage(0x9F, 60, 120), ShortMessage(0x97, 60, 50)},
         {{60, {3, 10, 120, 180}}}},
        {"lowest and highest keys and velocities", {ShortMessage(0x90, 0, 1), ShortMessage(0x90, 127, 127)},
         {{0, {1, 1, 1, 1}}, {127, {1, 127, 127, 127}}}},
        {"velocity 0 and Note Off are not sounding notes", {ShortMessage(0x90, 60, 0), ShortMessage(0x80, 61, 100)}, {}},
        {"other kinds", {ShortMessage(0xA0, 60, 64), ShortMessage(0xB0, 7, 127), ShortMessage(0xE0, 0, 64), 0x000000F8}, {}},
        {"a velocity byte above 127 counts nowhere", {ShortMessage(0x90, 60, 128), ShortMessage(0x90, 60, 255)}, {}},
        {"bits above the second data byte are ignored", {0xAB403C90}, {{60, {1, 64, 64, 64}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tallies are global and the fixture's own SetUp runs once per test, not once per row.
        // Without this call the second row would find 4 hits on key 60 instead of 3.
        SetUp();
        for (auto message : c.messages)
            Record(message);
        ExpectKeys(c.keys);
    }
}

TEST_F(KeyTallyTest, KeyStopsAtTheCapWithItsRecordUnchanged)
{
    for (int i = 0; i < 10000; ++i)
        Record(ShortMessage(0x90, 60, 127));
    Record(ShortMessage(0x90, 60, 1));  // would lower the minimum if it were counted
    ExpectKeys({{60, {10000, 127, 127, 1270000}}});
    EXPECT_EQ(velocityTally.velocityHits[1].load(), 1u);  // the velocity tally counts it
}

TEST_F(KeyTallyTest, ClearVelocityDataClearsEveryKey)
{
    // Velocities run from 1 to 127 and start again at 1 for key 127. None is 0, which would count
    // as a note off and leave its key empty.
    for (int note = 0; note < 128; ++note)
        Record(ShortMessage(0x90, note, 1 + note % 127));
    ClearVelocityData();
    ExpectKeys({});
    // Key 60 had velocity 61 before the clear, so an old maximum or sum would show here.
    Record(ShortMessage(0x90, 60, 30));
    ExpectKeys({{60, {1, 30, 30, 30}}});
}

}  // namespace
