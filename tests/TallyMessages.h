// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Short messages as the MIDI input thread receives them, packed into a word: status in the low
// byte, then key, then velocity. Plain C++, for the tests, the benchmarks and the fuzzers.

#include <cstdint>

// Any short message: status byte, first and second data bytes.
constexpr std::uint32_t ShortMessage(std::uint32_t status, int key, int velocity)
{
    return status | static_cast<std::uint32_t>(key) << 8 | static_cast<std::uint32_t>(velocity) << 16;
}

// A Note On; channel 0..15.
constexpr std::uint32_t NoteOn(int channel, int key, int velocity)
{
    return ShortMessage(0x90u | static_cast<std::uint32_t>(channel), key, velocity);
}

// A Note Off; channel 0..15.
constexpr std::uint32_t NoteOff(int channel, int key, int velocity)
{
    return ShortMessage(0x80u | static_cast<std::uint32_t>(channel), key, velocity);
}

// A Note On of middle C on the first channel.
constexpr std::uint32_t NoteOn(int velocity) { return NoteOn(0, 60, velocity); }

// A Note Off of middle C on the first channel.
constexpr std::uint32_t NoteOff(int velocity) { return NoteOff(0, 60, velocity); }
