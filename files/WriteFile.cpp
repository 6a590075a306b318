// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/WriteFile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one name before it gives up with ELOOP.
constexpr int MaxLinks = 40;

// The name of the file path leads to: path itself unless it is a symbolic link, else where the
// links lead, which need not exist yet. A link of /proc to what has no name (a pipe, a socket:
// "pipe:[1234]") is a name of its own, which opens what it leads to. Nothing, with errno set, when
// the links loop.
std::optional<fs::path> FollowLinks(fs::path path)
{
    for (int links = 0; links < MaxLinks; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        fs::path next = target.is_absolute() ? target : path.parent_path() / target;
        struct stat led {};
        if (!fs::exists(fs::symlink_status(next, error)) && ::stat(path.c_str(), &led) == 0)
            return path;
        path = std::move(next);
    }
    errno = ELOOP;
    return std::nullopt;
}

bool WriteAll(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes all bytes to fd, opened without blocking. While it takes nothing (a FIFO whose reader
// reads nothing), waits up to ReaderPoll for room after each time keepWaiting says to go on, and
// fails with EAGAIN once it says no more: a blocking write would wait for ever, and nothing could
// end that wait but a signal that kills.
bool WriteWaiting(int fd, std::string_view bytes, const ReaderWait& keepWaiting)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (!keepWaiting()) {
                errno = EAGAIN;
                return false;
            }
            pollfd room{fd, POLLOUT, 0};
            ::poll(&room, 1, static_cast<int>(ReaderPoll.count()));
        } else if (n == 0 || errno != EINTR) {
            if (n == 0)
                errno = EIO;
            return false;
        }
    }
    return true;
}

// Runs write (a callable returning whether it wrote, errno saying why not) with SIGPIPE held
// back: a FIFO whose reader has gone fails with EPIPE, and the SIGPIPE that comes with it is taken
// here, so that it ends no process.
template <typename Write>
bool WithoutBrokenPipeSignal(Write&& write)
{
    sigset_t brokenPipe, previous, pending;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    const bool written = write();
    const int error = errno;
    if (!written && error == EPIPE && !pendingBefore) {
        const timespec now{};
        sigtimedwait(&brokenPipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// What a failed write says: the system's words, except for a FIFO without a reader (ENXIO) and
// one whose reader took nothing for as long as it was waited on (EAGAIN), where the system's
// would mislead.
std::string Problem(int error, bool fifo)
{
    if (error == ENXIO && fifo)
        return "no program reads from it";
    if (error == EAGAIN)
        return "the program reading from it has stopped reading";
    return std::strerror(error);
}

// A device or a FIFO, opened and written as it is. A FIFO that no program reads yet is waited
// for while keepWaiting says so, then fails with ENXIO; one whose reader takes nothing fails as
// WriteWaiting does.
bool WriteInPlace(const fs::path& path, bool fifo, std::string_view bytes, const ReaderWait& keepWaiting)
{
    return WithoutBrokenPipeSignal([&] {
        // Opened without blocking: a plain open of a FIFO waits for a reader for ever.
        int fd = -1;
        for (;;) {
            fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (fd >= 0 || errno != ENXIO || !fifo || !keepWaiting())
                break;
            std::this_thread::sleep_for(ReaderPoll);
        }
        if (fd < 0)
            return false;
        bool written = WriteWaiting(fd, bytes, keepWaiting);
        int error = errno;
        if (::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
        errno = error;
        return written;
    });
}

// Creates a file of a name no one else holds in folder, ".quorvath-" and random digits: short,
// so that it fits wherever the target's name fits, and made with O_EXCL, so that nothing planted
// under it (a symbolic link above all) is ever opened. Mode 0666 less the umask, as open makes
// any new file.
int CreateUnique(const fs::path& folder, fs::path& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != sizeof random)
            return -1;
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, ".quorvath-%016llx", static_cast<unsigned long long>(random));
        name = folder / leaf;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes a regular file whole beside the target and renames it over the target; on any failure
// the target stays as it was and the new file goes.
bool WriteWhole(const fs::path& target, const struct stat* replaced, std::string_view bytes)
{
    fs::path temporary;
    const int fd = CreateUnique(target.has_parent_path() ? target.parent_path() : fs::path("."), temporary);
    if (fd < 0)
        return false;
    if (replaced != nullptr && (replaced->st_uid != ::geteuid() || replaced->st_gid != ::getegid())) {
        // Only root may give a file to another owner; anyone else's new file stays theirs.
        [[maybe_unused]] const int given = ::fchown(fd, replaced->st_uid, replaced->st_gid);
    }
    bool written = (replaced == nullptr || ::fchmod(fd, replaced->st_mode & 07777) == 0) && WriteAll(fd, bytes)
                   && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written)
        ::unlink(temporary.c_str());
    errno = error;
    return written;
}

// WriteFileWhole's work; errno says why when it fails, and fifo whether the file is a FIFO.
bool WriteTo(const std::string& path, std::string_view bytes, const ReaderWait& keepWaiting, bool& fifo)
{
    const std::optional<fs::path> target = FollowLinks(path);
    if (!target)
        return false;
    struct stat existing {};
    if (::stat(target->c_str(), &existing) != 0)
        return errno == ENOENT && WriteWhole(*target, nullptr, bytes);
    if (S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(existing.st_mode)) {
        fifo = S_ISFIFO(existing.st_mode);
        return WriteInPlace(*target, fifo, bytes, keepWaiting);
    }
    // A file its user may not write is not replaced, though the folder would allow it.
    return ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) == 0 && WriteWhole(*target, &existing, bytes);
}

// Whether the effective user may make and remove names in folder.
bool MayCreateIn(const fs::path& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// CanWriteFile's work; errno says why when it cannot.
bool CouldWrite(const std::string& path, FileWriting writing)
{
    const std::optional<fs::path> target = FollowLinks(path);
    if (!target)
        return false;
    const fs::path folder = target->has_parent_path() ? target->parent_path() : fs::path(".");
    struct stat existing {};
    if (::stat(target->c_str(), &existing) != 0)
        return errno == ENOENT && MayCreateIn(folder);
    if (S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    // A regular file written whole is replaced by a new one made in its folder.
    return !S_ISREG(existing.st_mode) || writing == FileWriting::InPlace || MayCreateIn(folder);
}

// Where a file not yet there would be: its absolute name, links in its folders followed.
fs::path Place(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute : resolved;
}

}  // namespace

ReaderWait WaitForReaderAtMost(std::chrono::milliseconds longest)
{
    return [giveUpAt = std::chrono::steady_clock::now() + longest] { return std::chrono::steady_clock::now() < giveUpAt; };
}

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& problem, const ReaderWait& keepWaiting)
{
    bool fifo = false;
    const bool written = WriteTo(path, bytes, keepWaiting, fifo);
    if (!written)
        problem = Problem(errno, fifo);
    return written;
}

bool CanWriteFile(const std::string& path, FileWriting writing, std::string& problem)
{
    const bool could = CouldWrite(path, writing);
    if (!could)
        problem = std::strerror(errno);
    return could;
}

bool NameOneFile(const std::string& first, const std::string& second)
{
    const fs::path a = FollowLinks(first).value_or(first);
    const fs::path b = FollowLinks(second).value_or(second);
    struct stat aFile {}, bFile {};
    if (::stat(a.c_str(), &aFile) == 0 && ::stat(b.c_str(), &bFile) == 0)
        return aFile.st_dev == bFile.st_dev && aFile.st_ino == bFile.st_ino;
    return Place(a) == Place(b);
}

bool NamesOpenFile(const std::string& path, int fd)
{
    struct stat named {}, open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev
           && named.st_ino == open.st_ino;
}

bool WriteToOpenFile(int fd, std::string_view bytes, std::string& problem, const ReaderWait& keepWaiting)
{
    // Left blocking, as others (the shell) may share the open file: each write waits for room
    // first and takes no more than a pipe takes whole once it has room, so that none blocks.
    std::size_t written = 0;
    while (written < bytes.size()) {
        pollfd room{fd, POLLOUT, 0};
        const int ready = ::poll(&room, 1, static_cast<int>(ReaderPoll.count()));
        if (ready < 0 && errno != EINTR) {
            problem = std::strerror(errno);
            return false;
        }
        if (ready == 0 && !keepWaiting()) {
            problem = Problem(EAGAIN, false);
            return false;
        }
        if (ready <= 0)
            continue;
        const ssize_t n = ::write(fd, bytes.data() + written, std::min<std::size_t>(bytes.size() - written, PIPE_BUF));
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            problem = std::strerror(n == 0 ? EIO : errno);
            return false;
        }
    }
    return true;
}

GrowingFile::~GrowingFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool GrowingFile::Open(const std::string& path, std::string& problem)
{
    std::string unused;
    if (fd_ >= 0)
        Close(unused);
    // Without blocking: a FIFO that no program reads yet fails at once, and one whose reader takes
    // nothing is written as WriteWaiting writes.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
        const int error = errno;
        struct stat named {};
        problem = Problem(error, ::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode));
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    }
    seekable_ = S_ISREG(status.st_mode);
    return true;
}

bool GrowingFile::Append(std::string_view bytes, std::string& problem, const ReaderWait& keepWaiting)
{
    // Only a device or a FIFO may raise SIGPIPE: a regular file is spared the signal mask's calls.
    const auto write = [&] { return WriteWaiting(fd_, bytes, keepWaiting); };
    if (seekable_ ? write() : WithoutBrokenPipeSignal(write))
        return true;
    problem = Problem(errno, false);
    return false;
}

bool GrowingFile::WriteAt(std::uint64_t offset, std::string_view bytes, std::string& problem)
{
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + written, bytes.size() - written, static_cast<off_t>(offset + written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            problem = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool GrowingFile::Close(std::string& problem)
{
    const bool closed = ::close(fd_) == 0;
    if (!closed)
        problem = std::strerror(errno);
    fd_ = -1;
    return closed;
}
