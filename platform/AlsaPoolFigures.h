// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// What the kernel's sequencer knows of a client's input pool beyond what alsa-lib asks it.
//
// A sender whose event does not fit a full input pool has it refused, and the kernel drops
// what waits in the pool at the client's next read; the read only says that it did. The
// client's own event_lost counts nothing of it (it counts the error events the client could
// not bounce back), so how many were refused is read from the figures the kernel shows in
// /proc/asound/seq/clients: the cells the pool gave out ("Alloc success") and the events it
// refused ("Alloc failures"), both since the pool was made.
//
// No allocation; any thread.
namespace platform {

struct InputPoolFigures {
    std::uint32_t given = 0;    // cells taken into the pool (an event takes one, system exclusive more)
    std::uint32_t refused = 0;  // events refused for want of a cell
    bool operator==(const InputPoolFigures&) const = default;
};

// The figures of this client's input pool in the text of /proc/asound/seq/clients; nothing when
// the text does not show them, or shows the client twice (a client's name may hold a line that
// looks like another client's).
std::optional<InputPoolFigures> ParseInputPoolFigures(std::string_view text, int client);

// Reads /proc/asound/seq/clients into text and parses it; nothing when it cannot be read whole
// into text's room.
std::optional<InputPoolFigures> ReadInputPoolFigures(int client, std::span<char> text);

// This client's input pool now, asked on a sequencer's file descriptor (any client's may be
// asked); nothing when the kernel does not answer. A call of its own into the kernel, not through
// alsa-lib, so that another thread may make it while the client's thread uses alsa-lib.
struct InputPoolCells {
    std::uint32_t inUse;
    std::uint32_t free;
};
std::optional<InputPoolCells> InputPoolNow(int fd, int client);

}  // namespace platform
