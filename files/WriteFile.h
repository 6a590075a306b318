// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The one way the program writes a file, for the command line and the windows alike.

// Asked while a FIFO has no program reading it, or while its reader takes nothing: whether to go
// on waiting. It answers at once; after each true the writer waits up to ReaderPoll (for room in
// the FIFO, when it is open) and tries again.
using ReaderWait = std::function<bool()>;
inline constexpr std::chrono::milliseconds ReaderPoll{20};
// Waits for a reader, and on one that takes nothing, until this long after it was made.
ReaderWait WaitForReaderAtMost(std::chrono::milliseconds longest);

// Writes bytes to the file that path names, following symbolic links to the file they lead to.
// A regular file (or none yet) is written whole or not at all: a new file under a unique name in
// the same folder, renamed over it once complete, with the permissions of the file it replaces.
// Anything else that exists (a device, a FIFO) is written in place, as a plain open and write
// would, except that a FIFO with no program reading it, or whose reader takes nothing, is waited
// on only while keepWaiting says so, never past a stop. Returns whether it was written; when not,
// problem says why, in the system's words or as "no program reads from it" or "the program
// reading from it has stopped reading". Any thread.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& problem,
                    const ReaderWait& keepWaiting = WaitForReaderAtMost(std::chrono::seconds(2)));

// How a file is to be written: whole by WriteFileWhole, which makes a new file beside it, or in
// place, as a file that grows while a run goes on is written.
enum class FileWriting { Whole, InPlace };

// Whether the file that path names could be written that way, as far as can be told without
// making or changing anything: for a check of every file a run will write before it starts. A
// full disk or a FIFO without a reader still shows only when written. Returns whether it could;
// when not, problem says why in the words the write would use. Any thread.
bool CanWriteFile(const std::string& path, FileWriting writing, std::string& problem);

// Whether two names lead to one file, as WriteFileWhole follows them: the same existing file,
// or the same place for a file not yet there. Any thread.
bool NameOneFile(const std::string& first, const std::string& second);

// Whether the name leads to the very file open as fd (standard output, say), by any way: links,
// /dev/stdout, /proc/self/fd/1 or another name of the same file. Any thread.
bool NamesOpenFile(const std::string& path, int fd);

// Writes all bytes to a file already open (standard output, say) as they are; a pipe whose
// reader takes nothing is waited on while keepWaiting says so. Returns whether they were all
// written; when not, problem says why, as WriteFileWhole would. Any thread.
bool WriteToOpenFile(int fd, std::string_view bytes, std::string& problem, const ReaderWait& keepWaiting);

// A file written in place while a run goes on (the command line's --midi): made or emptied when
// opened, added to at its end and, when it is a regular file, written over where it was written
// before. What it wrote stays however the run ends. One thread at a time.
class GrowingFile {
public:
    GrowingFile() = default;
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;
    ~GrowingFile();  // closes the file if still open

    // Makes or empties the file that path names. A FIFO that no program reads fails at once rather
    // than hang the run. Returns whether it is open; when not, problem says why, in the system's
    // words or as "no program reads from it".
    bool Open(const std::string& path, std::string& problem);
    bool IsOpen() const { return fd_ >= 0; }
    // Whether it is a regular file, which WriteAt may write over; devices and FIFOs are not.
    bool Seekable() const { return seekable_; }
    // Writes bytes at its end; a FIFO whose reader takes nothing is waited on while keepWaiting
    // says so (a regular file never waits). Returns whether they were all written; when not,
    // problem says why, as WriteFileWhole would.
    bool Append(std::string_view bytes, std::string& problem, const ReaderWait& keepWaiting);
    // Writes bytes over what is at offset; a regular file only. Returns whether they were written.
    bool WriteAt(std::uint64_t offset, std::string_view bytes, std::string& problem);
    // Closes the file. Returns whether the close went well; when not, problem says why.
    bool Close(std::string& problem);

private:
    int fd_ = -1;
    bool seekable_ = false;
};
