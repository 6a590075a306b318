// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Devices and FIFOs for tests of what writes to them.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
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
