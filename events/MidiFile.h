// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "events/EventLog.h"
#include "files/WriteFile.h"

// Standard MIDI Files of captured events: format 0, one track, 960 ticks per quarter note at a
// tempo of 500,000 µs per quarter (1 ms = 1.92 ticks), every message with its status byte (no
// running status), a tempo event at time 0 and an End of Track event last. An event's tick is its
// time since the start rounded to the nearest tick, so times never drift; a time before the start
// or before the event before it counts as that time. Only well-formed channel messages are
// written. Plain C++.

inline constexpr std::uint16_t MidiFileTicksPerQuarter = 960;
inline constexpr std::uint32_t MidiFileMicrosPerQuarter = 500000;

// The tick of a time in microseconds since the start of the file.
std::uint64_t MidiFileTick(std::uint64_t micros);

// The whole file of the events the log holds, times since log.StartMicros(). When some events
// have left the log, a text event at time 0 says how many.
std::string BuildMidiFile(const EventLog& log);

// A file written while the events come (the command line's --midi): the headers first, each
// event as it is added, the track's length kept up at each Checkpoint and End of Track at Finish,
// so that a file cut short (by a full disk, or a run killed) is read to its last event. A file
// that cannot be sought back (a FIFO) gets it all at Finish. The bytes are built here and written
// by a GrowingFile. Main thread. A stream that goes before Finish leaves its file unfinished.
class MidiFileStream {
public:
    // Creates or truncates path and writes the headers; times count from startMicros. False, with
    // a reason in problem ("No such file or directory"), when the file cannot be written.
    bool Open(const std::string& path, std::uint64_t startMicros, std::string& problem);
    // Writes one captured event (micros never earlier than the one before). False, with a reason,
    // once the file cannot be written; later calls then do nothing. A write cut short leaves the
    // track's length at the events before it.
    bool Add(std::uint64_t micros, std::uint32_t message, std::string& problem);
    // Writes the track's length so far over the header's: the file as it stands is read to the
    // last event added. False, with a reason, once the file cannot be written.
    bool Checkpoint(std::string& problem);
    // Writes End of Track, fills in the track's length and closes the file; a FIFO whose reader
    // takes nothing is waited on while keepWaiting says so. False, with a reason, when any of it
    // failed.
    bool Finish(std::string& problem, const ReaderWait& keepWaiting);

private:
    // Writes bytes at the end of the file, waiting on a FIFO as keepWaiting says.
    bool Write(std::string_view bytes, const ReaderWait& keepWaiting);
    // Adds bytes to the track: written, or kept for Finish where the file cannot be sought back.
    bool Put(const std::string& bytes);
    // Writes trackBytes_ as the track's length, unless it is there already.
    bool WriteLength(std::string& problem);
    // Closes the file after the first failure, which problem_ holds.
    bool Fail();
    // The first failure, or EBADF's words once the file is closed.
    const std::string& Problem();

    GrowingFile file_;
    std::string kept_;  // where the file cannot be sought back: the track so far, written by Finish
    std::uint64_t startMicros_ = 0;
    std::uint64_t lastTick_ = 0;
    std::uint64_t trackBytes_ = 0;    // of the track so far, written whole or kept
    std::uint64_t lengthWritten_ = 0;  // the track's length as the header gives it
    std::string problem_;  // the first failure; empty while all is well
};
