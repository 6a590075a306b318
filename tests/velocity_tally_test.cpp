// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "TallyFixture.h"
#include "TallyInvariants.h"
#include "TallyMessages.h"

namespace {

// The complete state wanted after a series of messages. ExpectTally checks the counters that are
// not listed as well, so a stray hit on another velocity fails the test.
struct Expected {
    std::vector<std::pair<int, std::uint32_t>> hits;  // every other counter is 0
    std::uint32_t notesOn;
    std::uint32_t notesOff;
    // Moves with sounding notes only: a Note On with velocity 0 leaves it alone.
    std::uint32_t lastNoteOnVelocity;
    bool dataChanged;
};

struct Case {
    const char* name;
    // Packed with the status in the lowest byte, then the note, then the velocity. 0x00403C94 is a
    // Note On (0x94) for note 0x3C = 60 with velocity 0x40 = 64.
    std::vector<std::uint32_t> messages;
    Expected expected;
};

void ExpectTally(const Expected& expected)
{
    // Starts at zero and takes the listed pairs, so all 128 counters have an expected value.
    std::array<std::uint32_t, 128> hits{};
    for (auto [velocity, count] : expected.hits)
        hits[static_cast<std::size_t>(velocity)] = count;
    for (int v = 0; v < 128; ++v)
        EXPECT_EQ(velocityTally.velocityHits[v].load(), hits[static_cast<std::size_t>(v)]) << "velocity " << v;
    EXPECT_EQ(velocityTally.totalNotesOn.load(), expected.notesOn);
    EXPECT_EQ(velocityTally.totalNotesOff.load(), expected.notesOff);
    EXPECT_EQ(velocityTally.lastNoteOnVelocity.load(), expected.lastNoteOnVelocity);
    EXPECT_EQ(velocityTally.dataChanged.load(), expected.dataChanged);
}

using MessagesTest = TallyTest;

TEST_F(MessagesTest, TableOfMessages)
{
    const std::vector<Case> cases = {
        {"note on, channel 5, velocity 64", {0x00403C94}, {{{64, 1}}, 1, 0, 64, true}},
        {"note on, velocity 0, counts as note off", {0x00003C90}, {{{0, 1}}, 0, 1, 0, true}},
        {"note off ignores its release velocity", {0x00643C80}, {{{0, 1}}, 0, 1, 0, true}},
        {"control change", {0x007F07B0}, {{}, 0, 0, 0, false}},
        {"other kinds and system messages",
         {0x00403CA0, 0x00001FC0, 0x00007FD0, 0x004000E0, 0x000000F8, 0x000000FE, 0x000000F0, 0x00000000},
         {{}, 0, 0, 0, false}},
        {"all sixteen channels counted together",
         {NoteOn(0, 60, 10), NoteOn(15, 61, 10), NoteOff(9, 60, 0), NoteOn(3, 1, 0)},
         {{{10, 2}, {0, 2}}, 2, 2, 10, true}},
        {"note number is not looked at", {NoteOn(0, 0, 127), NoteOn(0, 127, 127)}, {{{127, 2}}, 2, 0, 127, true}},
        {"velocity 0 keeps the last note-on velocity", {NoteOn(0, 60, 99), NoteOn(0, 60, 0)},
         {{{99, 1}, {0, 1}}, 1, 1, 99, true}},
        {"velocity byte above 127 changes nothing",
         {0x00803C90, 0x00FF3C9F, 0xFFFFFF90, 0x12C83C90},
         {{}, 0, 0, 0, false}},
        {"bits above the second data byte are ignored", {0xAB403C90}, {{{64, 1}}, 1, 0, 64, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once for the whole test, but the table holds many cases. Without
        // this call the counts of one case would carry over into the next.
        SetUp();
        for (auto message : c.messages)
            RecordShortMessage(message);
        ExpectTally(c.expected);
    }
}

TEST_F(MessagesTest, CounterStopsAtTheCapButNoteStillMovesLastVelocityAndFlag)
{
    for (int i = 0; i < 10000; ++i)
        RecordShortMessage(NoteOn(0, 60, 90));
    // Moves the last velocity away from 90, so that its return to 90 can only come from the note
    // played after it. The total is already at 10,000 and does not rise for this one.
    RecordShortMessage(NoteOn(0, 60, 20));
    // Lowered by hand, so the check shows that a note whose counter is full still raises the flag.
    velocityTally.dataChanged = false;

    RecordShortMessage(NoteOn(0, 60, 90));  // the 10,001st
    ExpectTally({{{90, 10000}, {20, 1}}, 10000, 0, 90, true});
}

TEST_F(MessagesTest, TotalsStopAtTheCapWhileCountersGoOn)
{
    // Spreads the notes over velocities 1 to 100 with 100 hits each, so the total reaches its cap
    // while each counter stays far below its own.
    for (int i = 0; i < 10000; ++i)
        RecordShortMessage(NoteOn(0, 60, 1 + i % 100));
    ASSERT_EQ(velocityTally.totalNotesOn.load(), 10000u);
    RecordShortMessage(NoteOn(0, 60, 120));
    EXPECT_EQ(velocityTally.velocityHits[120].load(), 1u);
    EXPECT_EQ(velocityTally.totalNotesOn.load(), 10000u);
    EXPECT_EQ(velocityTally.lastNoteOnVelocity.load(), 120u);
}

TEST_F(MessagesTest, NoteOffCounterAndTotalStopAtTheCapForBothKinds)
{
    // The 6,000 pairs make 12,000 note-offs, and the shared counter is full after 5,000 pairs.
    // Either kind alone would stay under the cap.
    for (int i = 0; i < 6000; ++i) {
        RecordShortMessage(NoteOff(0, 60, 64));
        RecordShortMessage(NoteOn(0, 60, 0));
    }
    EXPECT_EQ(velocityTally.velocityHits[0].load(), 10000u);
    EXPECT_EQ(velocityTally.totalNotesOff.load(), 10000u);
    EXPECT_EQ(velocityTally.totalNotesOn.load(), 0u);
    EXPECT_TRUE(velocityTally.dataChanged.load());
}

TEST_F(MessagesTest, ClearZeroesCountsAndFlagButKeepsLastVelocity)
{
    RecordShortMessage(NoteOn(0, 60, 77));
    RecordShortMessage(NoteOff(0, 60, 0));
    // The last velocity, 77, outlives the clearing, while the counters, the totals and the flag go
    // back to their starting values.
    ClearVelocityData();
    ExpectTally({{}, 0, 0, 77, false});

    RecordShortMessage(NoteOn(2, 61, 5));
    ExpectTally({{{5, 1}}, 1, 0, 5, true});
}

// Any 32-bit value keeps the tally consistent: the totals match their counters, nothing
// exceeds the cap, and lastNoteOnVelocity is a velocity.
TEST_F(MessagesTest, RandomMessagesKeepTheInvariants)
{
    // The fixed seed repeats the same stream in each run, so a failure can be reproduced.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::uint32_t> anyWord;
    std::uniform_int_distribution<int> shape(0, 3);
    constexpr int Batches = 400;
    constexpr int BatchSize = 10000;
    for (int batch = 0; batch < Batches; ++batch) {
        // Clears at batches 50, 150, 250 and 350, so the invariants are tested across a clearing
        // too. The 50 batches from 350 on give 500,000 messages, enough to fill the total again.
        if (batch % 100 == 50)
            ClearVelocityData();
        for (int i = 0; i < BatchSize; ++i) {
            // For a biased message the mask drops the kind of the status and the top bit of the
            // velocity, and the channel stays. 0x12C83C45 becomes 0x12483C05, then 0x12483C95 as a
            // Note On with velocity 72.
            std::uint32_t message = anyWord(random);
            // Bias half of the stream towards note messages so that the caps are reached.
            if (shape(random) < 2)
                message = (message & 0xFF7FFF0F) | (shape(random) < 2 ? 0x90 : 0x80);
            RecordShortMessage(message);
        }
        // The result is a text that is empty when the tally is consistent, so a failure prints
        // what it found. It is checked once per batch, not after each message.
        ASSERT_EQ(VelocityTallyFault(), "");
    }
    EXPECT_EQ(velocityTally.totalNotesOn.load(), MaxHitsPerCounter);
}

}  // namespace
