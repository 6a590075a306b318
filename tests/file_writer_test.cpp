// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one file writer: whole or not at all for regular files, in place for devices and
// FIFOs, through symbolic links, and never by a name another process could have planted.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "SpecialFiles.h"
#include "files/WriteFile.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class FileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = testing::TempDir() + "file-writer-XXXXXX";
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder = name;
    }
    void TearDown() override
    {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }

    // The names in the folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

// A target of some kind, what writing to it must give, and what must hold of the folder after.
struct Target {
    const char* name;
    std::function<fs::path(const fs::path& folder)> prepare;  // returns the path to write to
    bool written;
    std::function<void(const fs::path& folder, const fs::path& path)> check;
    bool foreseen = true;  // whether a failure shows before writing, to CanWriteFile
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

const std::string Bytes = "Velocity Count\r\n1 : 2\r\n";

const Target Targets[] = {
    {"a new file", [](const fs::path& f) { return f / "report.txt"; }, true,
     [](const fs::path& f, const fs::path& p) {
         EXPECT_EQ(Read(p), Bytes);
         const mode_t mask = ::umask(0);
         ::umask(mask);
         EXPECT_EQ(static_cast<mode_t>(fs::status(p).permissions()), 0666 & ~mask) << "as open() with the umask makes it";
         EXPECT_EQ(std::distance(fs::directory_iterator(f), {}), 1);
     }},
    {"an earlier file keeps its permissions",
     [](const fs::path& f) {
         Write(f / "report.txt", "earlier");
         fs::permissions(f / "report.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         return f / "report.txt";
     },
     true,
     [](const fs::path&, const fs::path& p) {
         EXPECT_EQ(Read(p), Bytes);
         EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     }},
    {"a name of 255 bytes", [](const fs::path& f) { return f / std::string(255, 'r'); }, true,
     [](const fs::path&, const fs::path& p) { EXPECT_EQ(Read(p), Bytes); }},
    {"a symbolic link is written through",
     [](const fs::path& f) {
         fs::create_directory(f / "kept");
         Write(f / "kept/report.txt", "earlier");
         fs::create_symlink("kept/report.txt", f / "link.txt");
         return f / "link.txt";
     },
     true,
     [](const fs::path& f, const fs::path& p) {
         EXPECT_TRUE(fs::is_symlink(p));
         EXPECT_EQ(Read(f / "kept/report.txt"), Bytes);
         EXPECT_EQ(std::distance(fs::directory_iterator(f / "kept"), {}), 1) << "the new file was made beside the target";
     }},
    {"a link to a file not yet there makes it",
     [](const fs::path& f) {
         fs::create_symlink("new.txt", f / "link.txt");
         return f / "link.txt";
     },
     true,
     [](const fs::path& f, const fs::path& p) {
         EXPECT_TRUE(fs::is_symlink(p));
         EXPECT_EQ(Read(f / "new.txt"), Bytes);
     }},
    {"a link planted where a fixed temporary name would be",
     [](const fs::path& f) {
         Write(f / "victim", "untouched");
         fs::create_symlink(f / "victim", f / "report.txt.partial");
         return f / "report.txt";
     },
     true,
     [](const fs::path& f, const fs::path& p) {
         EXPECT_EQ(Read(p), Bytes);
         EXPECT_EQ(Read(f / "victim"), "untouched");
     }},
    {"/dev/null takes the bytes and stays a device", [](const fs::path& f) { return StandInDevice(f, "null"); }, true,
     [](const fs::path&, const fs::path& p) { EXPECT_TRUE(fs::is_character_file(p)); }},
    {"/dev/full is a full disk", [](const fs::path& f) { return StandInDevice(f, "full"); }, false,
     [](const fs::path&, const fs::path& p) { EXPECT_TRUE(fs::is_character_file(p)); }, false},
    {"a folder", [](const fs::path& f) {
         fs::create_directory(f / "taken");
         return f / "taken";
     },
     false,
     [](const fs::path& f, const fs::path& p) {
         EXPECT_TRUE(fs::is_directory(p));
         EXPECT_EQ(std::distance(fs::directory_iterator(f), {}), 1);
     }},
    {"a missing folder", [](const fs::path& f) { return f / "missing/report.txt"; }, false,
     [](const fs::path& f, const fs::path&) { EXPECT_EQ(std::distance(fs::directory_iterator(f), {}), 0); }},
    {"a file where a folder should be",
     [](const fs::path& f) {
         Write(f / "plain", "earlier");
         return f / "plain/report.txt";
     },
     false, [](const fs::path& f, const fs::path&) { EXPECT_EQ(Read(f / "plain"), "earlier"); }},
    {"links that loop",
     [](const fs::path& f) {
         fs::create_symlink("b", f / "a");
         fs::create_symlink("a", f / "b");
         return f / "a";
     },
     false, [](const fs::path& f, const fs::path&) { EXPECT_EQ(std::distance(fs::directory_iterator(f), {}), 2); }},
};

class FileWriterTarget : public FileWriterTest, public testing::WithParamInterface<Target> {};

TEST_P(FileWriterTarget, WritesOrSaysWhy)
{
    const Target& target = GetParam();
    const fs::path path = target.prepare(folder);
    ASSERT_FALSE(path.empty());
    // The check beforehand foresees the write's failure, in its words, and makes nothing.
    const std::vector<std::string> before = Files();
    std::string foreseen;
    EXPECT_EQ(CanWriteFile(path.string(), FileWriting::Whole, foreseen), target.written || !target.foreseen) << foreseen;
    EXPECT_EQ(Files(), before);
    std::string problem;
    EXPECT_EQ(WriteFileWhole(path.string(), Bytes, problem), target.written) << problem;
    EXPECT_EQ(problem.empty(), target.written) << problem;
    if (target.foreseen) {
        EXPECT_EQ(foreseen, problem);
    }
    target.check(folder, path);
}

INSTANTIATE_TEST_SUITE_P(Targets, FileWriterTarget, testing::ValuesIn(Targets), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST_F(FileWriterTest, AFullDiskSaysSoInTheSystemsWords)
{
    const fs::path full = StandInDevice(folder, "full");
    ASSERT_FALSE(full.empty());
    std::string problem;
    EXPECT_FALSE(WriteFileWhole(full.string(), Bytes, problem));
    EXPECT_EQ(problem, "No space left on device");
}

// A FIFO is not replaced by a file: whoever reads it gets the bytes.
TEST_F(FileWriterTest, AFifoPassesTheBytesToItsReader)
{
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto received = std::async(std::launch::async, [&fifo] { return ReadFifo(fifo); });
    std::string problem;
    EXPECT_TRUE(WriteFileWhole(fifo.string(), Bytes, problem)) << problem;
    EXPECT_EQ(received.get(), Bytes);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A FIFO that no program reads is waited for only while the caller says so, then given up on;
// a reader that comes during the wait gets the bytes.
TEST_F(FileWriterTest, AFifoThatNoProgramReadsIsWaitedForOnlyAsLongAsAsked)
{
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int asked = 0;
    std::string problem;
    EXPECT_FALSE(WriteFileWhole(fifo.string(), Bytes, problem, [&asked] { return ++asked < 3; }));
    EXPECT_EQ(problem, "no program reads from it");
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(fs::is_fifo(fifo));

    std::future<std::string> received;
    const auto readerComes = [&] {
        if (!received.valid())
            received = std::async(std::launch::async, [&fifo] { return ReadFifo(fifo); });
        return true;
    };
    EXPECT_TRUE(WriteFileWhole(fifo.string(), Bytes, problem, readerComes)) << problem;
    EXPECT_EQ(received.get(), Bytes);
}

// A FIFO whose reader holds it open and reads nothing is given up on as one without a reader is:
// once the caller says to stop waiting, or by default after the same 2 s, so that no save hangs.
TEST_F(FileWriterTest, AFifoWhoseReaderReadsNothingIsGivenUpOn)
{
    using namespace std::chrono_literals;
    for (const bool asking : {true, false}) {
        SCOPED_TRACE(asking ? "until the caller says to stop" : "by default");
        const fs::path path = folder / (asking ? "asking" : "default");
        StalledFifo fifo(path);
        ASSERT_TRUE(fifo.Ready());
        int asked = 0;
        const auto started = std::chrono::steady_clock::now();
        auto writing = std::async(std::launch::async, [&] {
            std::string problem;
            const bool written = asking ? WriteFileWhole(path.string(), Bytes, problem, [&asked] { return ++asked < 3; })
                                        : WriteFileWhole(path.string(), Bytes, problem);
            return std::pair{written, problem};
        });
        const bool ended = writing.wait_for(30s) == std::future_status::ready;
        const auto took = std::chrono::steady_clock::now() - started;
        fifo.CloseReader();  // a write still waiting fails now, so that the test ends
        ASSERT_TRUE(ended) << "the write went on waiting";
        const auto [written, problem] = writing.get();
        EXPECT_FALSE(written);
        EXPECT_EQ(problem, "the program reading from it has stopped reading");
        if (asking) {
            EXPECT_EQ(asked, 3);
        } else {
            EXPECT_GE(took, 2s);
        }
        EXPECT_TRUE(fs::is_fifo(path));
    }
}

// A reader that reads nothing for a while and then reads again gets every byte, in order.
TEST_F(FileWriterTest, AFifoWhoseReaderReadsAgainGetsEveryByte)
{
    const fs::path path = folder / "fifo";
    StalledFifo fifo(path);
    ASSERT_TRUE(fifo.Ready());
    std::future<std::string> received;
    const auto readerComesBack = [&] {
        if (!received.valid())
            received = std::async(std::launch::async, [&fifo] { return fifo.ReadAll(); });
        return true;
    };
    const std::string many(1 << 18, 'x');  // many times what the FIFO holds
    std::string problem;
    EXPECT_TRUE(WriteFileWhole(path.string(), many, problem, readerComesBack)) << problem;
    ASSERT_TRUE(received.valid()) << "the write never waited";
    EXPECT_EQ(received.get(), std::string(fifo.Filled(), 'f') + many);
}

// A pipe the process holds open is written by the names /proc gives it (/dev/stdout leads there
// for standard output), though they lead on to no name of the pipe's own.
TEST_F(FileWriterTest, APipeIsWrittenByItsNameInProc)
{
    for (const char* folderOfFds : {"/proc/self/fd/", "/dev/fd/"}) {
        SCOPED_TRACE(folderOfFds);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const std::string name = folderOfFds + std::to_string(ends[1]);
        std::string problem;
        EXPECT_TRUE(CanWriteFile(name, FileWriting::Whole, problem)) << problem;
        EXPECT_TRUE(WriteFileWhole(name, Bytes, problem)) << problem;
        ::close(ends[1]);
        std::string received;
        char chunk[256];
        for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
            received.append(chunk, static_cast<std::size_t>(got));
        ::close(ends[0]);
        EXPECT_EQ(received, Bytes);
    }
}

// A reader that has gone is a failure to write, not the end of the process.
TEST_F(FileWriterTest, AFifoWhoseReaderLeftIsAFailure)
{
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reader = std::async(std::launch::async, [&fifo] { return ReadFifo(fifo, 1); });
    std::string problem;
    const std::string many(1 << 20, 'x');  // more than the pipe holds, so the write outlives the reader
    EXPECT_FALSE(WriteFileWhole(fifo.string(), many, problem));
    EXPECT_EQ(problem, "Broken pipe");
    EXPECT_EQ(reader.get(), "x");
}

// A write cut short (here by a limit on file size, as a full disk would) leaves the earlier file
// as it was and nothing beside it.
TEST_F(FileWriterTest, AFailedWriteKeepsTheEarlierFile)
{
    Write(folder / "report.txt", "earlier");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 10;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string problem;
    const bool written = WriteFileWhole((folder / "report.txt").string(), Bytes, problem);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(problem, "File too large");
    EXPECT_EQ(Read(folder / "report.txt"), "earlier");
    EXPECT_EQ(Files(), std::vector<std::string>{"report.txt"});
}

// An earlier file this user may not write is not replaced, though the folder would allow it.
TEST_F(FileWriterTest, AReadOnlyFileIsNotReplaced)
{
    Write(folder / "report.txt", "earlier");
    fs::permissions(folder / "report.txt", fs::perms::owner_read);
    if (::access((folder / "report.txt").c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user may write to read-only files (root)";
    std::string problem;
    EXPECT_FALSE(WriteFileWhole((folder / "report.txt").string(), Bytes, problem));
    EXPECT_EQ(problem, "Permission denied");
    EXPECT_EQ(Read(folder / "report.txt"), "earlier");
}

// A folder closed to new files: a file in it may still be written in place, but not whole, as the
// check beforehand says.
TEST_F(FileWriterTest, AFolderClosedToNewFilesTakesWritesOnlyInPlace)
{
    Write(folder / "run.mid", "earlier");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(folder.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user may write to read-only folders (root)";
    const std::string existing = (folder / "run.mid").string();
    std::string problem;
    EXPECT_TRUE(CanWriteFile(existing, FileWriting::InPlace, problem)) << problem;
    EXPECT_FALSE(CanWriteFile(existing, FileWriting::Whole, problem));
    EXPECT_EQ(problem, "Permission denied");
    EXPECT_FALSE(CanWriteFile((folder / "new.mid").string(), FileWriting::InPlace, problem));
}

// Programs that write the same file at once each write it whole: the last one's bytes stay.
TEST_F(FileWriterTest, WritersOfOneFileAtOnceEachSucceed)
{
    const std::string path = (folder / "report.txt").string();
    std::vector<std::thread> writers;
    std::atomic<int> failed{0};
    for (int writer = 0; writer < 8; ++writer) {
        writers.emplace_back([&, writer] {
            const std::string bytes(4096, static_cast<char>('a' + writer));
            for (int i = 0; i < 25; ++i) {
                std::string problem;
                if (!WriteFileWhole(path, bytes, problem))
                    ++failed;
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failed.load(), 0);
    const std::string written = Read(path);
    ASSERT_EQ(written.size(), 4096u);
    EXPECT_EQ(written, std::string(4096, written.front()));
    EXPECT_EQ(Files(), std::vector<std::string>{"report.txt"});
}

// Two names for one file, as the writer would follow them, and names of two files.
TEST_F(FileWriterTest, TellsWhenTwoNamesLeadToOneFile)
{
    Write(folder / "report.txt", "earlier");
    Write(folder / "other.txt", "other");
    fs::create_symlink("report.txt", folder / "link.txt");
    fs::create_symlink("new.txt", folder / "to-new.txt");
    fs::create_hard_link(folder / "report.txt", folder / "hard.txt");
    fs::create_directory(folder / "sub");
    const auto in = [this](const char* name) { return (folder / name).string(); };
    struct Pair {
        std::string first, second;
        bool one;
    };
    const Pair pairs[] = {
        {in("report.txt"), in("report.txt"), true},
        {in("report.txt"), in("sub/../report.txt"), true},
        {in("report.txt"), in("link.txt"), true},
        {in("report.txt"), in("hard.txt"), true},
        {in("new.txt"), in("./new.txt"), true},
        {in("new.txt"), in("to-new.txt"), true},
        {in("report.txt"), in("other.txt"), false},
        {in("new.txt"), in("sub/new.txt"), false},
        {in("link.txt"), in("to-new.txt"), false},
    };
    for (const Pair& pair : pairs)
        EXPECT_EQ(NameOneFile(pair.first, pair.second), pair.one) << pair.first << " and " << pair.second;
}

}  // namespace
