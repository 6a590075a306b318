// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Mode {
        Window,    // the windows; device, if given, is opened at once
        Help,      // print text and exit 0
        Version,   // print text and exit 0
        List,      // print the inputs' full names
        Headless,  // count from device without a window, then write the report
        Invalid,   // print text (the problem, then where to find help) on standard error and exit 2
    };
    Mode mode = Mode::Window;
    QString device;       // name of the input to open (see ArgumentBytes); empty for none
    double seconds = 0;   // headless: how long to count; 0 until a signal
    QString output;       // headless: report file; empty for standard output
    QString csv;          // headless: file for the counts per velocity and per key; empty for none
    QString midi;         // headless: MIDI file of every event of the run; empty for none
    QString text;         // Help, Version and Invalid: what to print
};

// An argument as text with every byte kept: valid UTF-8 decoded, each other byte as a lone
// surrogate (U+DC80 to U+DCFF), which no valid UTF-8 gives, so that names of devices and files
// come back byte for byte.
QString ArgumentText(std::string_view bytes);
// The bytes of an argument made by ArgumentText (or of any text, as UTF-8).
std::string ArgumentBytes(const QString& argument);

// Reads the arguments (the program's name first), made by ArgumentText. Needs no application
// object and no display. Refuses two of --output, --csv and --midi that lead to the same file,
// and --csv or --midi that lead to standard output while the report goes there.
CommandLine ParseCommandLine(const QStringList& arguments);

// Exit codes of the modes that do not open windows.
inline constexpr int ExitDone = 0;
inline constexpr int ExitNoDevice = 1;
inline constexpr int ExitBadArguments = 2;
// 3 and 4 are the headless run's (cli/HeadlessRun.h).
// The windows' display went away under them (cli/QtMessages.h).
inline constexpr int ExitDisplayLost = 6;
