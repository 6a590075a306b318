// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayServers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "Eventually.h"

namespace {

using namespace std::chrono_literals;

// Runs the display servers as child processes and decides when each can be used: the Wayland
// compositor once its socket appears in a fresh runtime folder, the X server once it prints its
// display number. Kill ends a server while its object lives on.
std::string MadeFolder(const std::string& pattern)
{
    // mkdtemp writes over the X's in place, so it needs a copy of its own.
    std::string folder = pattern;
    return mkdtemp(folder.data()) != nullptr ? folder : std::string();
}

}  // namespace

Weston::Weston() : runtime_(MadeFolder(std::filesystem::temp_directory_path() / "quorvath-weston-XXXXXX"))
{
    if (runtime_.empty())
        return;
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/env", "XDG_RUNTIME_DIR=" + runtime_, QUORVATH_WESTON, "--backend=headless-backend.so", "--use-pixman",
        "--no-config", "--idle-time=0", "--width=1280", "--height=800", "--socket=" + socket_});
    // Its globals are all made before its event loop answers the first client.
    const std::filesystem::path socket = std::filesystem::path(runtime_) / socket_;
    ready_ = Eventually([&] { return std::filesystem::exists(socket); }, 20s);
}

Weston::~Weston()
{
    // The server goes first, since its socket lies in the folder removed next.
    process_.reset();
    if (!runtime_.empty())
        std::filesystem::remove_all(runtime_);
}

void Weston::Kill()
{
    process_->Signal(SIGKILL);
    process_->Wait(5s);
}

Xvfb::Xvfb()
    : process_({QUORVATH_XVFB, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"})
{
    // With -displayfd 1 the number arrives on standard output: a line "7" gives ":7". Without a
    // line in time the display stays empty, and Ready() is false.
    if (const auto number = process_.ReadLine(20s); number && !number->empty())
        display_ = ":" + *number;
}

void Xvfb::Kill()
{
    process_.Signal(SIGKILL);
    process_.Wait(5s);
}
