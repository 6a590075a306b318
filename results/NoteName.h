// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A MIDI note number 0..127 as musicians write it, middle C (60) being C4 and sharps written
// with "#": 0 is "C-1", 61 "C#4", 127 "G9".
std::string NoteName(int note);
