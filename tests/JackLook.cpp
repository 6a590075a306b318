// SPDX-License-Identifier: GPL-3.0-or-later
#include "JackLook.h"

#include <chrono>

using namespace std::chrono_literals;

// Puts each question to a child process as one line and gathers its answer up to an empty line.
JackLook::JackLook() : process_({QUORVATH_JACK_LOOK}) { ready_ = process_.ReadLine(10s) == "ready"; }

std::vector<std::string> JackLook::Ports() { return Ask("ports"); }

std::vector<std::string> JackLook::ConnectionsOf(const std::string& port) { return Ask("connections " + port); }

std::vector<std::string> JackLook::Ask(const std::string& question)
{
    std::vector<std::string> names;
    if (!ready_)
        return names;
    process_.WriteLine(question);
    while (const auto line = process_.ReadLine(10s)) {
        if (line->empty())
            return names;
        names.push_back(*line);
    }
    // A late answer would otherwise be read as the next question's, so from here on Ask returns
    // nothing at once.
    ready_ = false;
    return names;
}
