// SPDX-License-Identifier: GPL-3.0-or-later
#include "events/EventFilter.h"

#include "capture/EventRing.h"

// Decides whether a logged message is shown: loss marks pass first, then channel, key and kind can
// each refuse the rest.
bool EventFilter::Passes(std::uint32_t message) const
{
    if (IsLossMark(message))
        return true;
    if (channel_ != AllChannels && static_cast<int>(message & 0x0F) != channel_)
        return false;
    if (key_ != AllKeys && !(HasKey(message) && static_cast<int>((message >> 8) & 0x7F) == key_))
        return false;
    return Shows(KindOf(message));
}
