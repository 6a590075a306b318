// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <string>

// A velocity test without windows, for scripts and production lines.
struct HeadlessTest {
    std::string device;      // full name of the input
    double seconds = 0;      // how long to count; 0: until SIGINT or SIGTERM
    std::string outputPath;  // where the report goes; empty: standard output
    std::string csvPath;     // where the counts per velocity and per key go as CSV; empty: nowhere
};

// Exit code when the report could not be written.
inline constexpr int ExitCannotWrite = 3;

// Blocks SIGINT and SIGTERM for the calling thread and every thread started after it, so that
// RunHeadlessTest can wait for them. Call first thing, before any thread exists.
void BlockStopSignals();

// Opens the input, counts until the time is up or SIGINT or SIGTERM arrives, closes it and
// writes the report, labelled "MIDI In: " and the device's full name, exactly as the results
// window shows it, and the CSV export if asked for (each file whole or not at all). Returns 0 when done, 1 when there is no such input or it cannot be opened,
// ExitCannotWrite when the report cannot be written; problems are told on errors in one line.
int RunHeadlessTest(const HeadlessTest& test, std::ostream& output, std::ostream& errors);

// Prints the full names of the inputs, one per line, in the order the selection dialog lists
// them; "No MIDI interfaces found" on errors and 1 when there is none.
int ListInputs(std::ostream& output, std::ostream& errors);
