// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AlsaPoolFigures.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

// The kernel's own declarations; alsa-lib's headers, which declare the same structures again,
// stay out of this file.
#include <sound/asequencer.h>

namespace platform {
namespace {

// Gets the figures of one sequencer client's input pool from the kernel in two ways.
// ReadInputPoolFigures loads the proc text into the caller's buffer and hands it to
// ParseInputPoolFigures, which walks it line by line and picks out the two counters. InputPoolNow
// takes the other way, an ioctl on an open sequencer descriptor, for the cells in use and free at
// this moment. Nothing is kept between calls, and a failure on either way comes back as an empty
// optional.
constexpr const char* ClientsFile = "/proc/asound/seq/clients";

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The number after "<label> : " on a line of figures.
std::optional<std::uint32_t> Figure(std::string_view line, std::string_view label)
{
    if (!StartsWith(line, label))
        return std::nullopt;
    const std::size_t colon = line.find(": ", label.size());
    // Only spaces may stand between label and colon, so a longer label that begins with this one
    // does not match.
    if (colon == std::string_view::npos || line.find_first_not_of(' ', label.size()) != colon)
        return std::nullopt;
    const std::string_view digits = line.substr(colon + 2);
    // The kernel prints its counters as int: past 2^31 they show negative, and read back as
    // the same 32 bits.
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    // The cast keeps the low 32 bits: "-1" gives 4294967295.
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<InputPoolFigures> ParseInputPoolFigures(std::string_view text, int client)
{
    // "Client %3d : \"name\" [type version]", then the client's ports, its output pool and its
    // input pool, each figure on a line of its own.
    char header[32];
    // The number is padded to three places, so client 20 is looked for as "Client  20 : ".
    const int headerSize = std::snprintf(header, sizeof header, "Client %3d : ", client);
    if (headerSize <= 0 || static_cast<std::size_t>(headerSize) >= sizeof header)
        return std::nullopt;
    const std::string_view ours(header, static_cast<std::size_t>(headerSize));

    int headers = 0;
    bool inOurs = false, inInputPool = false;
    std::optional<std::uint32_t> given, refused;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline must empty the text here: npos + 1 wraps to 0, and the
        // loop would never end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (StartsWith(line, "Client ")) {
            inOurs = StartsWith(line, ours);
            inInputPool = false;
            headers += inOurs ? 1 : 0;
        } else if (inOurs && line.size() > 2 && StartsWith(line, "  ") && line[2] != ' ') {
            // Any other heading indented by two spaces closes the section, so figures with the
            // same labels under it are not taken.
            inInputPool = line == "  Input pool :";
        } else if (inInputPool) {
            if (const auto figure = Figure(line, "    Alloc success"))
                given = figure;
            else if (const auto figure = Figure(line, "    Alloc failures"))
                refused = figure;
        }
    }
    if (headers != 1 || !given || !refused)
        return std::nullopt;
    return InputPoolFigures{*given, *refused};
}

std::optional<InputPoolFigures> ReadInputPoolFigures(int client, std::span<char> text)
{
    const int fd = open(ClientsFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::size_t size = 0;
    bool whole = false;
    // Only a read that returns 0 proves the end was reached, so the buffer needs at least one byte
    // more than the text; one filled exactly counts as cut short.
    while (size < text.size()) {
        const ssize_t got = read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    if (!whole)
        return std::nullopt;
    return ParseInputPoolFigures(std::string_view(text.data(), size), client);
}

std::optional<InputPoolCells> InputPoolNow(int fd, int client)
{
    snd_seq_client_pool pool{};
    pool.client = client;
    int result;
    while ((result = ioctl(fd, SNDRV_SEQ_IOCTL_GET_CLIENT_POOL, &pool)) < 0 && errno == EINTR) {
    }
    // Keeps the subtraction below from going negative and wrapping to a huge count: a pool of 2000
    // with 1990 free gives 10 in use.
    if (result < 0 || pool.input_free > pool.input_pool || pool.input_free < 0)
        return std::nullopt;
    return InputPoolCells{static_cast<std::uint32_t>(pool.input_pool - pool.input_free),
                          static_cast<std::uint32_t>(pool.input_free)};
}

}  // namespace platform
