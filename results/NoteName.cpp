// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/NoteName.h"

// Splits the note by twelves: 61 gives remainder 1, "C#", and octave 5 - 1 = 4.
std::string NoteName(int note)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[note % 12]) + std::to_string(note / 12 - 1);
}
