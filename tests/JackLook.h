// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"

// A look at the MIDI ports of the JACK server of JACK_DEFAULT_SERVER from a process of its own
// (jack_look), so that the test's process holds no JACK client but the input under test. jackd's
// libjack keeps one table of its clients' wake-ups for a whole process: a client there that
// hears late of another client's end may take the wake-up of the next client given that one's
// number, which then never runs, or crashes. Names with line ends cannot be asked for.
class JackLook {
public:
    JackLook();
    // Whether it reached the server.
    bool Ready() const { return ready_; }
    // Every MIDI port's full name, outputs first.
    std::vector<std::string> Ports();
    // The full names of the ports connected to this one; empty when there is no such port.
    std::vector<std::string> ConnectionsOf(const std::string& port);

private:
    std::vector<std::string> Ask(const std::string& question);

    ChildProcess process_;
    bool ready_ = false;
};
