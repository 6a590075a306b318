// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MidiFileReader.h"
#include "SpecialFiles.h"
#include "TallyMessages.h"
#include "events/EventLog.h"
#include "events/MidiFile.h"

namespace {

namespace fs = std::filesystem;

// Checks the writing of an event log as a standard MIDI file, both built whole in memory and
// streamed to disk event by event. The fixture fills a log with a fixed list of events, and a
// separate reader turns the built file back into text and ticks to compare with that list. The
// stream is given the same events and must produce the same bytes as the built file. The remaining
// tests make opening or writing fail and check that the stream keeps giving the reason.
constexpr std::uint64_t Start = 7'000'000;
constexpr std::uint64_t Hour = 3'600'000'000;

struct Event {
    std::uint64_t micros;
    std::uint32_t message;
};

// Every kind of channel message, on ticks and between them, long after the start and before it.
const std::vector<Event> Played = {
    {0, NoteOn(0, 60, 100)},  // before the start: at it
    {Start, NoteOn(0, 61, 100)},
    {Start + 260, NoteOff(0, 60, 0)},
    {Start + 261, ShortMessage(0xA1, 61, 30)},
    {Start + 1000, ShortMessage(0xB2, 7, 127)},
    {Start + 1500, ShortMessage(0xC3, 5, 0)},
    {Start + 2000, ShortMessage(0xD4, 64, 0)},
    {Start + 2500, ShortMessage(0xE5, 0, 64)},
    {Start + Hour, NoteOn(15, 127, 127)},
    {Start + Hour + 1, NoteOn(15, 127, 0)},
};

// What the file must hold for an event at micros: the time since the start in ticks, unrounded.
double ExactTick(std::uint64_t micros) { return micros > Start ? static_cast<double>(micros - Start) * 960 / 500'000 : 0; }

// A FIFO's reader that reads only once the stream has finished: the stream never waits for it.
bool NoWait() { return false; }

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class MidiFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in the string itself, so the folder's name is known
        // only after the call.
        std::string name = testing::TempDir() + "midi-file-XXXXXX";
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder = name;
        log.Restart(Start);
        for (const Event& event : Played)
            log.Append(event.micros, event.message);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes bytes to a file of the test's own.
    fs::path Written(const std::string& bytes)
    {
        const fs::path path = folder / "log.mid";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path folder;
    EventLog log;
};

TEST_F(MidiFileTest, TicksAreRoundedToTheNearest)
{
    // A tick lasts 500'000 / 960, about 520.83 us. So 260 us is 0.499 ticks and gives 0, 261 us is
    // 0.501 and gives 1, and 782 us is 1.501 and gives 2. The last row needs a tick count wider
    // than 32 bits.
    struct Row {
        std::uint64_t micros;
        std::uint64_t tick;
    } const rows[] = {{0, 0}, {260, 0}, {261, 1}, {520, 1}, {781, 1}, {782, 2}, {500'000, 960}, {Hour, 6'912'000},
                      {1'000'000'000'000'000, 1'920'000'000'000}};
    for (const Row& row : rows)
        EXPECT_EQ(MidiFileTick(row.micros), row.tick) << row.micros << " us";
}

TEST_F(MidiFileTest, TheLogReadsBackAsItWasPlayed)
{
    const std::string bytes = BuildMidiFile(log);
    const MidiFileAsRead file = ReadMidiFile(Written(bytes).string());
    EXPECT_EQ(file.header, "format 0 tracks 1 ticks 960");
    ASSERT_EQ(file.messages.size(), Played.size());
    for (std::size_t i = 0; i < Played.size(); ++i) {
        EXPECT_EQ(file.messages[i], MidiMessageText(Played[i].message)) << "event " << i;
        EXPECT_LT(std::abs(static_cast<double>(file.ticks[i]) - ExactTick(Played[i].micros)), 1.0) << "event " << i;
    }
    // The end of the track falls on the tick of the last event, with no time added after it.
    EXPECT_EQ(file.others, (std::vector<std::string>{"0 tempo 500000", std::to_string(file.ticks.back()) + " end"}));
    // Every message has its status byte, even the second of two alike.
    EXPECT_NE(bytes.find(std::string("\x00\x90\x3C\x64\x00\x90\x3D\x64", 8)), std::string::npos);
}

TEST_F(MidiFileTest, EventsThatLeftTheLogAreToldAtTimeZero)
{
    constexpr std::size_t gone = 12345;
    // The fixture has already appended the events of Played, so the loop runs that many times
    // fewer to push out exactly gone events. Those of Played are the oldest and all leave.
    for (std::size_t i = 0; i < EventLog::Capacity + gone - Played.size(); ++i)
        log.Append(Start + Hour + 1000 + i * 100, ShortMessage(0xB0, static_cast<int>(i & 0x7F), static_cast<int>(i >> 7 & 0x7F)));
    ASSERT_EQ(log.Evicted(), gone);

    const MidiFileAsRead file = ReadMidiFile(Written(BuildMidiFile(log)).string());
    EXPECT_EQ(file.header, "format 0 tracks 1 ticks 960");
    ASSERT_EQ(file.messages.size(), EventLog::Capacity);
    ASSERT_EQ(file.others.size(), 3u);
    EXPECT_EQ(file.others[0], "0 tempo 500000");
    EXPECT_EQ(file.others[1], "0 text 12345 earlier events are not in this file");
    EXPECT_EQ(file.messages.front(), MidiMessageText(log.At(0).message));
    EXPECT_EQ(file.messages.back(), MidiMessageText(log.At(EventLog::Capacity - 1).message));
    // Events 100 us apart are only 0.192 ticks apart. If each step were rounded by itself it would
    // become 0 and the file would fall ever further behind; rounding the time since the start
    // keeps even the last event within a tick.
    EXPECT_LT(std::abs(static_cast<double>(file.ticks.back()) - ExactTick(log.At(EventLog::Capacity - 1).micros)), 1.0);
}

// A regular file gets its track's length written in place; a FIFO gets the whole file at the end.
TEST_F(MidiFileTest, StreamWritesWhatTheWholeFileHolds)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "regular file");
        const fs::path path = folder / (fifo ? "fifo.mid" : "stream.mid");
        int reader = -1;
        if (fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        MidiFileStream stream;
        std::string problem;
        ASSERT_TRUE(stream.Open(path.string(), Start, problem)) << problem;
        for (const Event& event : Played)
            ASSERT_TRUE(stream.Add(event.micros, event.message, problem)) << problem;
        ASSERT_TRUE(stream.Finish(problem, NoWait)) << problem;
        EXPECT_FALSE(stream.Add(Start + Hour * 2, NoteOn(0, 60, 1), problem));

        std::string bytes;
        if (fifo) {
            char buffer[4096];
            for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
                bytes.append(buffer, static_cast<std::size_t>(got));
            ::close(reader);
        } else {
            bytes = ReadBytes(path);
        }
        EXPECT_EQ(bytes, BuildMidiFile(log));
    }
}

// At each checkpoint the file as it stands is read to its last event, as a run cut short
// leaves it: without End of Track, which only Finish writes, and without what came after.
TEST_F(MidiFileTest, StreamIsReadToTheLastEventOfItsLastCheckpoint)
{
    const fs::path path = folder / "stream.mid";
    MidiFileStream stream;
    std::string problem;
    ASSERT_TRUE(stream.Open(path.string(), Start, problem)) << problem;
    EXPECT_EQ(ReadMidiFile(path.string()).others, std::vector<std::string>{"0 tempo 500000"});
    std::vector<std::string> added;
    for (const Event& event : Played) {
        ASSERT_TRUE(stream.Add(event.micros, event.message, problem)) << problem;
        added.push_back(MidiMessageText(event.message));
    }
    ASSERT_TRUE(stream.Checkpoint(problem)) << problem;
    ASSERT_TRUE(stream.Add(Start + Hour * 2, NoteOn(0, 62, 1), problem)) << problem;

    const MidiFileAsRead cut = ReadMidiFile(path.string());
    EXPECT_EQ(cut.header, "format 0 tracks 1 ticks 960");
    EXPECT_EQ(cut.messages, added);
    EXPECT_EQ(cut.others, std::vector<std::string>{"0 tempo 500000"});

    ASSERT_TRUE(stream.Finish(problem, NoWait)) << problem;
    const MidiFileAsRead whole = ReadMidiFile(path.string());
    added.push_back(MidiMessageText(NoteOn(0, 62, 1)));
    EXPECT_EQ(whole.messages, added);
    EXPECT_EQ(whole.others.back(), std::to_string(whole.ticks.back()) + " end");
}

TEST_F(MidiFileTest, StreamThatCannotBeCreatedSaysWhy)
{
    ASSERT_EQ(::mkfifo((folder / "unread").c_str(), 0600), 0);
    const struct {
        const char* name;
        fs::path path;
        const char* reason;
    } cases[] = {
        {"a folder", folder, "Is a directory"},
        {"in a missing folder", folder / "missing" / "log.mid", "No such file or directory"},
        {"a FIFO that no program reads", folder / "unread", "no program reads from it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFileStream stream;
        std::string problem;
        EXPECT_FALSE(stream.Open(c.path.string(), Start, problem));
        EXPECT_EQ(problem, c.reason);
        problem.clear();
        EXPECT_FALSE(stream.Add(Start, NoteOn(0, 60, 1), problem));
        EXPECT_EQ(problem, c.reason);
        EXPECT_FALSE(stream.Finish(problem, NoWait));
        EXPECT_EQ(problem, c.reason);
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// A FIFO whose reader holds it open and reads nothing: Finish waits on it only while asked to,
// then says why, and the stream stops.
TEST_F(MidiFileTest, StreamIntoAFifoThatNobodyReadsSaysWhy)
{
    const fs::path path = folder / "stalled.mid";
    StalledFifo fifo(path);
    ASSERT_TRUE(fifo.Ready());
    MidiFileStream stream;
    std::string problem;
    ASSERT_TRUE(stream.Open(path.string(), Start, problem)) << problem;
    for (const Event& event : Played)
        ASSERT_TRUE(stream.Add(event.micros, event.message, problem)) << problem;
    int asked = 0;
    EXPECT_FALSE(stream.Finish(problem, [&asked] { return ++asked < 3; }));
    EXPECT_EQ(problem, "the program reading from it has stopped reading");
    EXPECT_EQ(asked, 3);
    std::string later;
    EXPECT_FALSE(stream.Add(Start + Hour * 2, NoteOn(0, 60, 1), later));
    EXPECT_EQ(later, problem);
}

// A file that stops taking bytes part of the way (here at the process's file size limit), as a
// full disk does: it says why, stops, and a reader reads it to the last event that went in whole.
TEST_F(MidiFileTest, StreamThatCannotBeWrittenAnyMoreSaysWhyAndStops)
{
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    MidiFileStream stream;
    std::string problem;
    const bool opened = stream.Open((folder / "full.mid").string(), Start, problem);
    std::size_t added = 0;
    while (opened && added < 100 && stream.Add(Start + added * 1000, NoteOn(0, 60, 64), problem))
        ++added;
    std::string later;
    const bool addedLater = stream.Add(Start + Hour, NoteOn(0, 61, 64), later);
    std::string finished;
    const bool finishedWell = stream.Finish(finished, NoWait);

    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(opened);
    EXPECT_LT(added, 100u);
    EXPECT_EQ(problem, "File too large");
    EXPECT_FALSE(addedLater);
    EXPECT_EQ(later, "File too large");
    EXPECT_FALSE(finishedWell);
    EXPECT_EQ(finished, "File too large");
    const MidiFileAsRead file = ReadMidiFile((folder / "full.mid").string());
    EXPECT_EQ(file.header, "format 0 tracks 1 ticks 960");
    EXPECT_EQ(file.messages, std::vector<std::string>(added, MidiMessageText(NoteOn(0, 60, 64))));
    EXPECT_EQ(file.others, std::vector<std::string>{"0 tempo 500000"});
}

}  // namespace
