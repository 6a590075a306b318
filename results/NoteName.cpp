// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/NoteName.h"

// Converts between note numbers and names by counting semitones from C in octaves of twelve;
// octave -1 starts at note 0, so each direction shifts the octave by one.
std::string NoteName(int note)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[note % 12]) + std::to_string(note / 12 - 1);
}

std::optional<int> NoteNumber(std::string_view name)
{
    // Semitones above C of the letters A to G.
    static const int letters[7] = {9, 11, 0, 2, 4, 5, 7};
    if (name.empty())
        return std::nullopt;
    const char letter = static_cast<char>(name[0] | 0x20);  // lower case
    if (letter < 'a' || letter > 'g')
        return std::nullopt;
    int note = letters[letter - 'a'];
    name.remove_prefix(1);
    // The first letter is already gone, so a "b" here is a flat: "bb3" is 11 - 1 + 48 = 58.
    if (!name.empty() && (name[0] == '#' || name[0] == 'b')) {
        note += name[0] == '#' ? 1 : -1;
        name.remove_prefix(1);
    }
    int octave;
    if (name == "-1")
        octave = -1;
    else if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        octave = name[0] - '0';
    else
        return std::nullopt;
    note += (octave + 1) * 12;
    // Checked last because a sharp or flat can cross the range: "Cb-1" comes to -1, while "Cb4" is
    // a valid 59.
    if (note < 0 || note > 127)
        return std::nullopt;
    return note;
}
