// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "events/MessageKind.h"

// Which logged events a view shows: those of one channel or all, of the kinds chosen, and of one
// key or all. A loss mark concerns every channel, kind and key: it always passes. Plain C++.
class EventFilter {
public:
    static constexpr int AllChannels = -1;
    static constexpr int AllKeys = -1;

    // Whether a logged event's message (or loss mark) passes.
    bool Passes(std::uint32_t message) const;

    // A channel 0..15, or AllChannels (at first).
    int Channel() const { return channel_; }
    void SetChannel(int channel) { channel_ = channel; }
    // A key 0..127, or AllKeys (at first): then only messages that name a key, that key.
    int Key() const { return key_; }
    void SetKey(int key) { key_ = key; }
    // At first only Note On and Note Off are shown.
    bool Shows(MessageKind kind) const { return (kinds_ & Bit(kind)) != 0; }
    void Show(MessageKind kind, bool show) { kinds_ = show ? kinds_ | Bit(kind) : kinds_ & ~Bit(kind); }

    bool operator==(const EventFilter&) const = default;

private:
    static constexpr std::uint32_t Bit(MessageKind kind) { return std::uint32_t{1} << static_cast<int>(kind); }

    int channel_ = AllChannels;
    int key_ = AllKeys;
    std::uint32_t kinds_ = Bit(MessageKind::NoteOn) | Bit(MessageKind::NoteOff);
};
