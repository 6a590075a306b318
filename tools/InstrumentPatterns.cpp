// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/InstrumentPatterns.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace instrument {
namespace {

// The kind sits in the upper four bits of the status byte, and the lower four are left free for
// the channel.
constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t NoteOff = 0x80;

// Nothing is checked here: the channel must be 0 to 15, or it would run into the bits of the kind,
// and key and velocity must be 0 to 127 to be MIDI data bytes.
Message Note(std::uint8_t status, int channel, int key, int velocity)
{
    return {static_cast<std::uint8_t>(status | channel), static_cast<std::uint8_t>(key),
            static_cast<std::uint8_t>(velocity)};
}

// Note off number i: Note Off on even numbers, Note On with velocity 0 on odd ones.
Message NoteOffOfKind(unsigned i, int channel, int key)
{
    return i % 2 == 0 ? Note(NoteOff, channel, key, 64) : Note(NoteOn, channel, key, 0);
}

// Produces one message that is not a note, which SentTally counts as other. The data values stay
// within 0 to 127, so none can be mistaken for a status byte, inside the system exclusive message
// either.
Message Other(std::mt19937& random)
{
    std::uniform_int_distribution<int> kind(0, 8), channel(0, 15), data(0, 127);
    // Each draw has its own statement, which fixes the order in which the generator is used and so
    // keeps a seed's sequence the same.
    const auto ch = static_cast<std::uint8_t>(channel(random));
    const auto d1 = static_cast<std::uint8_t>(data(random));
    const auto d2 = static_cast<std::uint8_t>(data(random));
    switch (kind(random)) {
    case 0: return {static_cast<std::uint8_t>(0xA0 | ch), d1, d2};  // polyphonic aftertouch
    case 1: return {static_cast<std::uint8_t>(0xB0 | ch), d1, d2};  // controller
    case 2: return {static_cast<std::uint8_t>(0xC0 | ch), d1};      // program change
    case 3: return {static_cast<std::uint8_t>(0xD0 | ch), d1};      // channel pressure
    case 4: return {static_cast<std::uint8_t>(0xE0 | ch), d1, d2};  // pitch bend
    case 5: return {0xF0, 0x7D, d1, d2, 0x01, 0x02, 0xF7};          // system exclusive
    case 6: return {0xF2, d1, d2};                                  // song position
    case 7: return {0xF8};                                          // timing clock
    default: return {0xFE};                                         // active sensing
    }
}

}  // namespace

// The match is exact and case matters. Any other word, the empty one included, gives nullopt, and
// the caller must handle it.
std::optional<Pattern> ParsePattern(const std::string& word)
{
    if (word == "sweep")
        return Pattern::Sweep;
    if (word == "random")
        return Pattern::Random;
    if (word == "burst")
        return Pattern::Burst;
    if (word == "offs")
        return Pattern::Offs;
    if (word == "mixed")
        return Pattern::Mixed;
    return std::nullopt;
}

// The count is the number of steps, not of messages: a sweep of 10 gives 20 messages, a burst of
// 10 gives 10. The same arguments give the same sequence with the same standard library, and a
// count of 0 gives an empty one.
std::vector<Message> MakePattern(Pattern pattern, unsigned count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> velocity(1, 127), key(21, 108), channel(0, 15), percent(0, 99);
    // Random velocities are drawn without putting back, every 127 notes each once, so that a
    // play of 127 notes fills every cell of the grid.
    std::vector<int> shuffled(127);
    std::vector<Message> messages;
    for (unsigned i = 0; i < count; ++i) {
        // True at step 0 as well, so the list is filled before it is first read.
        if (pattern == Pattern::Random && i % 127 == 0) {
            std::iota(shuffled.begin(), shuffled.end(), 1);
            std::shuffle(shuffled.begin(), shuffled.end(), random);
        }
        // Runs from 1 to 127 and starts again: step 126 gives 127, step 127 gives 1. It skips 0,
        // which would turn the Note On into a note-off.
        const int cycling = 1 + static_cast<int>(i % 127);
        switch (pattern) {
        case Pattern::Sweep:
            messages.push_back(Note(NoteOn, 0, 60, cycling));
            messages.push_back(Note(NoteOff, 0, 60, 64));
            break;
        case Pattern::Random: {
            const int ch = channel(random), k = key(random);
            messages.push_back(Note(NoteOn, ch, k, shuffled[i % 127]));
            messages.push_back(NoteOffOfKind(i, ch, k));
            break;
        }
        // Sends no note-offs. Channel, key and velocity repeat at different lengths, 16, 88 and
        // 127, so the combinations keep changing: step 100 is channel 4, key 33, velocity 101.
        case Pattern::Burst:
            messages.push_back(Note(NoteOn, static_cast<int>(i % 16), 21 + static_cast<int>(i % 88), cycling));
            break;
        case Pattern::Offs:
            messages.push_back(NoteOffOfKind(i, static_cast<int>(i % 16), 60));
            break;
        case Pattern::Mixed: {
            const int ch = channel(random), k = key(random);
            messages.push_back(Note(NoteOn, ch, k, velocity(random)));
            // Adds a random number of other messages, often none and 1.5 on average, between the
            // note and its possible note-off.
            while (percent(random) < 60)
                messages.push_back(Other(random));
            // About three notes in ten get no note-off, so the stream also holds keys that are
            // never released.
            if (percent(random) < 70)
                messages.push_back(NoteOffOfKind(i, ch, k));
            break;
        }
        }
    }
    return messages;
}

// Sorts each message into exactly one of on, off and other, so the three add up to messages. A
// Note On with velocity 0 counts as a note-off, in hits[0].
void SentTally::Add(const Message& message)
{
    ++messages;
    // An empty message has no status byte to read, so it gets kind 0 and ends up in other.
    const std::uint8_t kind = message.empty() ? 0 : message[0] & 0xF0;
    // The length is tested before the velocity is read, so a shortened Note On is not read past
    // its end and counts as other.
    if (kind == NoteOn && message.size() == 3 && message[2] != 0) {
        ++notesOn;
        ++hits[message[2]];
    } else if ((kind == NoteOn && message.size() == 3) || kind == NoteOff) {
        ++notesOff;
        ++hits[0];
    } else {
        ++other;
    }
}

// Velocities without hits are left out. After a sweep of one note, a fresh tally gives "sent
// messages=2 on=1 off=1 other=0 hits=0:1,1:1". With no notes at all the line ends after "hits=".
std::string SentTally::Line() const
{
    std::string line = "sent messages=" + std::to_string(messages) + " on=" + std::to_string(notesOn) +
                       " off=" + std::to_string(notesOff) + " other=" + std::to_string(other) + " hits=";
    bool first = true;
    for (int v = 0; v < 128; ++v) {
        if (hits[v] == 0)
            continue;
        line += (first ? "" : ",") + std::to_string(v) + ":" + std::to_string(hits[v]);
        first = false;
    }
    return line;
}

}  // namespace instrument
