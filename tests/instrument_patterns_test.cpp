// SPDX-License-Identifier: GPL-3.0-or-later
// What the test instrument plays, as the demonstration relies on it.
#include <gtest/gtest.h>

#include "tools/InstrumentPatterns.h"

namespace {

// One play of 127 random notes reaches every cell of the grid: each velocity 1..127 and the
// note offs, whatever the seed; and the seed still changes what is played.
TEST(InstrumentPatterns, RandomNotesReachEveryVelocityWithinOnePlay)
{
    for (const unsigned seed : {1u, 2u, 977u}) {
        instrument::SentTally sent;
        for (const instrument::Message& message : instrument::MakePattern(instrument::Pattern::Random, 127, seed))
            sent.Add(message);
        EXPECT_EQ(sent.notesOn, 127u) << "seed " << seed;
        for (int v = 0; v < 128; ++v)
            EXPECT_GT(sent.hits[v], 0u) << "seed " << seed << ": velocity " << v;
    }
    EXPECT_NE(instrument::MakePattern(instrument::Pattern::Random, 127, 1),
              instrument::MakePattern(instrument::Pattern::Random, 127, 2));
}

}  // namespace
