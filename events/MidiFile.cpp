// SPDX-License-Identifier: GPL-3.0-or-later
#include "events/MidiFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// 960 ticks in 500,000 µs: 24 ticks in 12,500 µs.
constexpr std::uint64_t TickMicros = MidiFileMicrosPerQuarter / 40;
constexpr std::uint64_t TicksPerTickMicros = MidiFileTicksPerQuarter / 40;
static_assert(TickMicros * 40 == MidiFileMicrosPerQuarter && TicksPerTickMicros * 40 == MidiFileTicksPerQuarter);

// The largest delta time a variable-length quantity holds.
constexpr std::uint64_t LongestDelta = 0x0FFFFFFF;
// Where the track's length sits: after the 14 bytes of the header chunk and the track's "MTrk".
constexpr std::uint64_t TrackLengthOffset = 18;

void PutBigEndian(std::string& out, std::uint64_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void PutDelta(std::string& out, std::uint64_t delta)
{
    char bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<char>(delta & 0x7F);
        delta >>= 7;
    } while (delta != 0);
    while (count > 1)
        out += static_cast<char>(bytes[--count] | 0x80);
    out += bytes[0];
}

std::string FileHeader(std::uint32_t trackBytes)
{
    std::string header = "MThd";
    PutBigEndian(header, 6, 4);
    PutBigEndian(header, 0, 2);  // format 0
    PutBigEndian(header, 1, 2);  // one track
    PutBigEndian(header, MidiFileTicksPerQuarter, 2);
    header += "MTrk";
    PutBigEndian(header, trackBytes, 4);
    return header;
}

std::string TrackStart()
{
    std::string start;
    PutDelta(start, 0);
    start += "\xFF\x51\x03";
    PutBigEndian(start, MidiFileMicrosPerQuarter, 3);
    return start;
}

void PutText(std::string& out, std::uint64_t delta, const std::string& text)
{
    PutDelta(out, delta);
    out += "\xFF\x01";
    PutDelta(out, text.size());
    out += text;
}

const std::string EndOfTrack("\x00\xFF\x2F\x00", 4);

// Adds a message at tick, after an event at previousTick (never later); moves previousTick.
// A delta too long for one event is carried by empty text events. Anything but a well-formed
// channel message is left out: a file has no room for it.
void PutMessage(std::string& out, std::uint64_t tick, std::uint64_t& previousTick, std::uint32_t message)
{
    const std::uint32_t status = message & 0xFF;
    const std::uint32_t first = (message >> 8) & 0xFF;
    const std::uint32_t second = (message >> 16) & 0xFF;
    const bool twoBytes = (status & 0xE0) == 0xC0;  // program change, channel pressure
    if (status < 0x80 || status >= 0xF0 || first > 0x7F || (!twoBytes && second > 0x7F))
        return;
    tick = std::max(tick, previousTick);
    std::uint64_t delta = tick - previousTick;
    previousTick = tick;
    for (; delta > LongestDelta; delta -= LongestDelta)
        PutText(out, LongestDelta, {});
    PutDelta(out, delta);
    out += static_cast<char>(status);
    out += static_cast<char>(first);
    if (!twoBytes)
        out += static_cast<char>(second);
}

// Where the bytes go before Finish: a regular file, which never makes a writer wait.
bool NeverWait() { return false; }

std::uint64_t TickSince(std::uint64_t micros, std::uint64_t startMicros)
{
    return MidiFileTick(micros > startMicros ? micros - startMicros : 0);
}

}  // namespace

std::uint64_t MidiFileTick(std::uint64_t micros)
{
    // In two steps, so that no time overflows.
    return micros / TickMicros * TicksPerTickMicros + (micros % TickMicros * TicksPerTickMicros + TickMicros / 2) / TickMicros;
}

std::string BuildMidiFile(const EventLog& log)
{
    std::string track = TrackStart();
    if (const std::uint64_t evicted = log.Evicted(); evicted != 0)
        PutText(track, 0, std::to_string(evicted) + (evicted == 1 ? " earlier event is" : " earlier events are")
                              + " not in this file");
    std::uint64_t previousTick = 0;
    for (std::size_t i = 0; i < log.Size(); ++i) {
        const LoggedEvent& event = log.At(i);
        PutMessage(track, TickSince(event.micros, log.StartMicros()), previousTick, event.message);
    }
    track += EndOfTrack;
    return FileHeader(static_cast<std::uint32_t>(track.size())) + track;
}

bool MidiFileStream::Fail()
{
    if (file_.IsOpen()) {
        std::string unused;
        file_.Close(unused);
    }
    return false;
}

const std::string& MidiFileStream::Problem()
{
    if (problem_.empty())
        problem_ = std::strerror(EBADF);
    return problem_;
}

bool MidiFileStream::Write(std::string_view bytes, const ReaderWait& keepWaiting)
{
    return file_.Append(bytes, problem_, keepWaiting) || Fail();
}

bool MidiFileStream::Put(const std::string& bytes)
{
    if (!file_.Seekable()) {
        kept_ += bytes;
        trackBytes_ += bytes.size();
        return true;
    }
    if (!file_.Append(bytes, problem_, NeverWait)) {
        // What went in whole before stays readable, however much of these bytes went in too.
        std::string unused;
        WriteLength(unused);
        return Fail();
    }
    trackBytes_ += bytes.size();
    return true;
}

bool MidiFileStream::WriteLength(std::string& problem)
{
    if (lengthWritten_ == trackBytes_)
        return true;
    std::string length;
    PutBigEndian(length, trackBytes_, 4);
    if (!file_.WriteAt(TrackLengthOffset, length, problem))
        return false;
    lengthWritten_ = trackBytes_;
    return true;
}

bool MidiFileStream::Open(const std::string& path, std::uint64_t startMicros, std::string& problem)
{
    problem_.clear();
    startMicros_ = startMicros;
    lastTick_ = 0;
    kept_ = TrackStart();
    trackBytes_ = lengthWritten_ = kept_.size();
    if (!file_.Open(path, problem_)) {
        problem = problem_;
        return false;
    }
    if (file_.Seekable()) {
        // Whole from the start: a reader finds the tempo, and then every event as it comes.
        const bool written = Write(FileHeader(static_cast<std::uint32_t>(trackBytes_)) + kept_, NeverWait);
        kept_.clear();
        if (!written) {
            problem = problem_;
            return false;
        }
    }
    return true;
}

bool MidiFileStream::Add(std::uint64_t micros, std::uint32_t message, std::string& problem)
{
    if (!file_.IsOpen()) {
        problem = Problem();
        return false;
    }
    std::string bytes;
    PutMessage(bytes, TickSince(micros, startMicros_), lastTick_, message);
    if (bytes.empty() || Put(bytes))
        return true;
    problem = problem_;
    return false;
}

bool MidiFileStream::Checkpoint(std::string& problem)
{
    if (!file_.IsOpen()) {
        problem = Problem();
        return false;
    }
    if (!file_.Seekable() || WriteLength(problem_))
        return true;
    Fail();
    problem = problem_;
    return false;
}

bool MidiFileStream::Finish(std::string& problem, const ReaderWait& keepWaiting)
{
    if (!file_.IsOpen()) {
        problem = Problem();
        return false;
    }
    bool done = Put(EndOfTrack);
    if (done && file_.Seekable()) {
        done = WriteLength(problem_) || Fail();
    } else if (done) {
        done = Write(FileHeader(static_cast<std::uint32_t>(trackBytes_)) + kept_, keepWaiting);
        kept_.clear();
    }
    // A close that fails (on NFS, say) may have lost what was written.
    if (done)
        done = file_.Close(problem_);
    if (!done)
        problem = problem_;
    return done;
}
