// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <string>

// What a run without windows is asked to do: a velocity count for scripts and production lines.
struct HeadlessRun {
    std::string device;      // the input's full name, or its name as ListInputs prints it
    double seconds = 0;      // how long to count; 0: until SIGINT, SIGTERM or SIGHUP
    std::string outputPath;  // where the report goes; empty: standard output
    std::string csvPath;     // where the counts per velocity and per key go as CSV; empty: nowhere
    std::string midiPath;    // where every event of the run goes as a MIDI file, as it comes; empty: nowhere
};

// Exit code when the report (or the list) could not be written.
inline constexpr int ExitCannotWrite = 3;
// Exit code when the report was written but the input lost messages or went away during the run.
inline constexpr int ExitInputLost = 4;

// Blocks SIGINT, SIGTERM and SIGHUP for the calling thread and every thread started after it, so
// that RunHeadless can wait for them. Call first thing, before any thread exists.
void BlockStopSignals();

// Ignores SIGPIPE, so that a reader of standard output that has gone is an error to report, not
// the end of the process.
void IgnoreBrokenPipe();

// Checks that every file asked for could be written (ExitCannotWrite at once, none of them made,
// when one cannot), then opens the input, counts until the time is up or a stop signal arrives,
// closes it and writes the report, labelled "MIDI In: " and the input's name as the windows show
// it, and the CSV export if asked for (each file as WriteFileWhole writes it; the report to output
// when no path is given). The MIDI file, if asked for, is created before the input opens
// (ExitCannotWrite at once when it cannot be) and takes every event as it comes, timed from then.
// Returns 0 when done, 1 when there is no such input (told with the listed name nearest to the
// one asked for, and where to see them all) or it cannot be opened, ExitCannotWrite when
// a file or output cannot be written, ExitInputLost when all was written but the input lost
// messages or went away meanwhile. Problems are told on errors, one line each. Main thread.
int RunHeadless(const HeadlessRun& run, int output, std::ostream& errors);

// Prints the inputs' listed names (MidiInDeviceListedNames: full names made safe to show) on
// output, one per line, in the order the selection dialog lists them. "No MIDI interfaces found"
// on errors, then where inputs were looked for and how to reach JACK or PipeWire, and 1 when
// there is none; ExitCannotWrite when output cannot be written. Main thread.
int ListInputs(int output, std::ostream& errors);
