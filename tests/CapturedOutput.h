// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>

// Everything this process writes on its standard output and error, from any thread, while the
// capture runs: what the code under test prints lands here instead of on the terminal.
class CapturedOutput {
public:
    CapturedOutput() = default;
    ~CapturedOutput() { Stop(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Sends file descriptors 1 and 2 to a file of our own; false when that cannot be done.
    bool Start();
    // Puts 1 and 2 back and returns what was written meanwhile; empty when not started.
    std::string Stop();

private:
    std::FILE* captured_ = nullptr;
    int savedOut_ = -1;
    int savedErr_ = -1;
};
