// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A MIDI note number 0..127 as musicians write it, middle C (60) being C4 and sharps written
// with "#": 0 is "C-1", 61 "C#4", 127 "G9".
std::string NoteName(int note);

// The note number of a name written that way, or with a flat "b" ("Eb3" is 51), the letter in
// either case: a letter A to G, a sharp or flat, and an octave from -1 to 9. None for anything
// else ("H2") or a note outside 0..127 ("G#9").
std::optional<int> NoteNumber(std::string_view name);
