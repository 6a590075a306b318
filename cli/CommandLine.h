// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Mode {
        Window,    // the windows; device, if given, is opened at once
        Help,      // print text and exit 0
        Version,   // print text and exit 0
        List,      // print the inputs' full names
        Headless,  // count from device without a window, then write the report
        Invalid,   // print text (one line) on standard error and exit 2
    };
    Mode mode = Mode::Window;
    QString device;       // full name of the input to open; empty for none
    double seconds = 0;   // headless: how long to count; 0 until a signal
    QString output;       // headless: report file; empty for standard output
    QString csv;          // headless: file for the counts per velocity and per key; empty for none
    QString text;         // Help, Version and Invalid: what to print
};

// Reads the arguments (the program's name first). Needs no application object and no display.
CommandLine ParseCommandLine(const QStringList& arguments);

// Exit codes of the modes that do not open windows.
inline constexpr int ExitDone = 0;
inline constexpr int ExitNoDevice = 1;
inline constexpr int ExitBadArguments = 2;
