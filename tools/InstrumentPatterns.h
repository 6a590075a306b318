// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the test instrument plays, and its account of what it sent.
namespace instrument {

using Message = std::vector<std::uint8_t>;

enum class Pattern {
    Sweep,   // Note On at velocities 1, 2, ... 127, 1, ..., each followed by a Note Off
    Random,  // Note On at random keys and channels, each followed by a note off of either kind; the
             // velocities in random order, every 127 notes each of 1..127 once
    Burst,   // Note On only, velocities cycling 1..127: the most notes per second
    Offs,    // note offs only, alternately Note Off and Note On with velocity 0
    Mixed,   // random notes and note offs among controllers, program changes, pitch bends,
             // aftertouch, system exclusive, song position, clock and active sensing
};

// The pattern a command-line word names, if any.
std::optional<Pattern> ParsePattern(const std::string& word);

// The messages of one play: count notes (Note On, or note offs for Offs) and what goes with
// them; the same seed gives the same messages.
std::vector<Message> MakePattern(Pattern pattern, unsigned count, unsigned seed);

// Counts by the rules of a velocity tally: hits[0] counts note offs of both kinds, hits[v]
// Note Ons at velocity v; other counts every message that is no note.
struct SentTally {
    std::uint64_t messages = 0;
    std::uint64_t notesOn = 0;
    std::uint64_t notesOff = 0;
    std::uint64_t other = 0;
    std::uint64_t hits[128] = {};

    void Add(const Message& message);
    // One line: "sent messages=M on=N off=F other=O hits=V:C,V:C,..." with the non-zero hits.
    std::string Line() const;
};

}  // namespace instrument
