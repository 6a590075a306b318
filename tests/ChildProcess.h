// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A program the tests run beside themselves: its standard input is ours to write, its standard
// output (and error, when asked) ours to read. It is killed by its process id when this object
// goes, and by the kernel if the test program dies first.
class ChildProcess {
public:
    enum class Errors { Discard, WithOutput };

    ChildProcess(const std::vector<std::string>& argv, Errors errors = Errors::Discard);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Writes a line to its standard input.
    void WriteLine(const std::string& line);
    // Closes its standard input.
    void CloseInput();
    // The next line of its output, or nothing when none comes in time or the output ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Everything it writes until its output ends (at most the timeout).
    std::string ReadAll(std::chrono::milliseconds timeout);
    void Signal(int signal);
    // Its exit status as waitpid gives it, or nothing when it has not ended in time.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // Its peak resident memory in KiB, once Wait has seen it end; 0 before.
    long PeakResidentKiB() const { return peakResidentKiB_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
    std::optional<int> status_;
    long peakResidentKiB_ = 0;
};
