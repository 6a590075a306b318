// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "ChildProcess.h"

// Displays of a test's own for the whole program's windows, started and waited for until
// clients can connect, and ended by their process id when the object goes (or by Kill, as a
// display that goes away under its clients).

// A headless weston (QUORVATH_WESTON) with its own runtime folder: its clients are told
// XDG_RUNTIME_DIR=RuntimeFolder() and WAYLAND_DISPLAY=Socket(). It draws into memory with its
// software renderer, and leaves the windows' title bars to the clients, as GNOME does.
class Weston {
public:
    Weston();
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool Ready() const { return ready_; }
    const std::string& RuntimeFolder() const { return runtime_; }
    const std::string& Socket() const { return socket_; }
    // Ends it with SIGKILL, as a compositor that crashes, and waits for it to be gone.
    void Kill();

private:
    std::string runtime_;
    std::string socket_ = "wayland-quorvath-test";
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

// A virtual X server (QUORVATH_XVFB) on the first free display number: DISPLAY=Display().
class Xvfb {
public:
    Xvfb();
    bool Ready() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }
    // Ends it with SIGKILL and waits for it to be gone.
    void Kill();

private:
    ChildProcess process_;
    std::string display_;
};
