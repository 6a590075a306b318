// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Devices and FIFOs for tests of what writes to them.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

// A device such as /dev/null or /dev/full for a test to write to. Run as root, a node of the
// test's own in folder (the same device under another name), so that a writer that replaced
// the device by a file would spoil only the test's copy; otherwise the device itself, which
// such a user cannot replace. An empty path when the node cannot be made.
inline std::filesystem::path StandInDevice(const std::filesystem::path& folder, const std::string& name)
{
    const std::filesystem::path device = "/dev/" + name;
    if (::geteuid() != 0)
        return device;
    struct stat real {}, made {};
    const std::filesystem::path node = folder / ("stand-in-" + name);
    if (::stat(device.c_str(), &real) != 0)
        return {};
    // Made once; asked again, the same node.
    if (::mknod(node.c_str(), S_IFCHR | 0666, real.st_rdev) != 0
        && (::stat(node.c_str(), &made) != 0 || !S_ISCHR(made.st_mode) || made.st_rdev != real.st_rdev))
        return {};
    return node;
}

// What a reader of the FIFO gets until its writer closes it, or atMost bytes; what came so far
// when no more comes within ten seconds.
inline std::string ReadFifo(const std::filesystem::path& fifo, std::size_t atMost = std::string::npos)
{
    // Opened without waiting for a writer; poll tells of one only once one has come.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::string bytes;
    pollfd ready{fd, POLLIN, 0};
    while (fd >= 0 && bytes.size() < atMost && ::poll(&ready, 1, 10'000) > 0) {
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, atMost - bytes.size()));
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

// A FIFO whose reader holds it open and reads nothing, made full: a write to it can go on only
// once this object reads (ReadAll) or goes, closing the reader.
class StalledFifo {
public:
    explicit StalledFifo(const std::filesystem::path& path)
    {
        if (::mkfifo(path.c_str(), 0600) != 0)
            return;
        reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writer = reader_ < 0 ? -1 : ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            return;
        // As little room as the kernel allows, all of it taken.
        ::fcntl(writer, F_SETPIPE_SZ, 4096);
        const std::string chunk(4096, 'f');
        for (ssize_t n; (n = ::write(writer, chunk.data(), chunk.size())) > 0;)
            filled_ += static_cast<std::size_t>(n);
        full_ = errno == EAGAIN && filled_ > 0;
        ::close(writer);
    }
    ~StalledFifo() { CloseReader(); }
    StalledFifo(const StalledFifo&) = delete;
    StalledFifo& operator=(const StalledFifo&) = delete;

    // Whether it was made, is read by nobody and is full.
    bool Ready() const { return full_; }
    // The bytes that made it full, which a reader gets first.
    std::size_t Filled() const { return filled_; }
    // Closes the reader, as a reader that ends: a write still waiting fails.
    void CloseReader()
    {
        if (reader_ >= 0)
            ::close(reader_);
        reader_ = -1;
    }
    // Reads it until its writers close it: what it held and what was written since.
    std::string ReadAll()
    {
        std::string bytes;
        pollfd ready{reader_, POLLIN, 0};
        while (::poll(&ready, 1, 10'000) > 0) {
            char chunk[4096];
            const ssize_t got = ::read(reader_, chunk, sizeof chunk);
            if (got <= 0)
                break;
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
        return bytes;
    }

private:
    int reader_ = -1;
    std::size_t filled_ = 0;
    bool full_ = false;
};
