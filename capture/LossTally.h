// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "capture/VelocityTally.h"

// The loss tally: what the MIDI service told the capture callback it could not pass on since the
// last clear, so that nothing is lost without the user being told.
//
// It has the velocity tally's one writer and its clear (VelocityTally.h): only the capture
// callback counts, on the MIDI input thread (or, after a stop, on the thread that stopped it),
// and every count reads as zero while a clear is pending.
struct LossTally {
    // Messages the service dropped before the input could read them (an overrun).
    TallyCount messagesLost;
    // The losses among them whose count the service gave only as a lower bound, as it did not
    // know how many it dropped, and has not made good since: while not zero, messagesLost is at
    // least its figure.
    TallyCount lowerBounds;
    // Periods whose events the input did not read (JACK: late, an xrun, a foreign connection).
    TallyCount periodsMissed;
};

// The one loss tally of the process, zeroed at start.
extern LossTally lossTally;

// Adds to a count of the loss tally, stopping at the largest count it holds. After
// ApplyRequestedClear; the writer's thread: it locks nothing and allocates nothing.
inline void CountLoss(TallyCount& count, std::uint64_t more)
{
    const std::uint64_t sum = std::uint64_t{count.Stored()} + more;
    count.Set(static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max())));
}

// Whether anything was lost since the last clear. Any thread.
inline bool AnythingLost()
{
    return lossTally.messagesLost.load(std::memory_order_relaxed) != 0
           || lossTally.periodsMissed.load(std::memory_order_relaxed) != 0;
}
