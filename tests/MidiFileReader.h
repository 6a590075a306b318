// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// MIDI files as another program reads them: Debian's python3-mido, run by tests/read_midi_file.py
// (QUORVATH_MIDI_READER names it).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

// A file as mido reads it.
struct MidiFileAsRead {
    std::string header;                // "format 0 tracks 1 ticks 960", or mido's complaint
    std::vector<std::uint64_t> ticks;  // of each channel message, since the start
    std::vector<std::string> messages;  // each channel message's bytes, as MidiMessageText writes them
    std::vector<std::string> others;    // "<tick> tempo <us>", "<tick> text <text>", "<tick> end", in order
};

// A packed short message's bytes as the reader prints them: "90 3c 40", "c1 05".
inline std::string MidiMessageText(std::uint32_t message)
{
    const int length = (message & 0xE0) == 0xC0 ? 2 : 3;
    std::string text;
    for (int i = 0; i < length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : " %02x", (message >> (8 * i)) & 0xFF);
        text += byte;
    }
    return text;
}

inline MidiFileAsRead ReadMidiFile(const std::string& path)
{
    using namespace std::chrono_literals;
    // Debian's interpreter, where python3-mido is.
    ChildProcess reader({"/usr/bin/python3", QUORVATH_MIDI_READER, path}, ChildProcess::Errors::WithOutput);
    std::istringstream lines(reader.ReadAll(60s));
    reader.Wait(5s);
    MidiFileAsRead file;
    std::string line;
    for (int i = 0; i < 3 && std::getline(lines, line); ++i)
        file.header += (i == 0 ? "" : " ") + line;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        const std::string rest = line.substr(space + 1);
        if (rest.rfind("tempo ", 0) == 0 || rest.rfind("text ", 0) == 0 || rest == "end" || rest.rfind("meta ", 0) == 0) {
            file.others.push_back(line);
        } else {
            file.ticks.push_back(std::stoull(line.substr(0, space)));
            file.messages.push_back(rest);
        }
    }
    return file;
}
