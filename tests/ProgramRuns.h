// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program run from its command line by a test (QUORVATH_PROGRAM names it), and what its
// report must hold for what a test played.

#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TestInstrument.h"
#include "capture/VelocityTally.h"
#include "results/ResultsReport.h"

// The program's command with these arguments.
inline std::vector<std::string> ProgramCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{QUORVATH_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// Everything the program writes until it ends by itself: its exit code (-1 when it did not end
// by itself in time) and its output (and errors, when it was started with them).
inline std::pair<int, std::string> Ended(ChildProcess& program)
{
    using namespace std::chrono_literals;
    const std::string output = program.ReadAll(30s);
    const auto status = program.Wait(5s);
    EXPECT_TRUE(status && WIFEXITED(*status)) << "the program did not end by itself"
                                               << (status && WIFSIGNALED(*status) ? ": killed by a signal" : "");
    return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, output};
}

// Asks a running program to end with this signal, as Ended tells it.
inline std::pair<int, std::string> Stopped(ChildProcess& program, int signal)
{
    program.Signal(signal);
    return Ended(program);
}

// Runs the program with these arguments until it ends by itself, as Ended tells it.
inline std::pair<int, std::string> RunProgram(const std::vector<std::string>& arguments,
                                              ChildProcess::Errors errors = ChildProcess::Errors::Discard)
{
    ChildProcess program(ProgramCommand(arguments), errors);
    return Ended(program);
}

// Runs the program with these arguments under bash, its standard output as the script sets it
// ("$0" is the program, "$@" its arguments; for instance 'exec "$0" "$@" >&-'): its exit code as
// the script ends (-1 when it did not end by itself) and what it wrote on its standard error.
inline std::pair<int, std::string> RunProgramRedirected(const std::string& script,
                                                        const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"/bin/bash", "-c", script};
    const std::vector<std::string> program = ProgramCommand(arguments);
    argv.insert(argv.end(), program.begin(), program.end());
    ChildProcess shell(argv, ChildProcess::Errors::WithOutput);
    return Ended(shell);
}

// The report the program must write for these counts, from the input of this full name.
inline std::string ExpectedReport(const Sent& sent, const std::string& device)
{
    static VelocityTally tally;
    for (int v = 0; v < 128; ++v)
        tally.velocityHits[v] = static_cast<std::uint32_t>(sent.hits[v]);
    tally.totalNotesOn = static_cast<std::uint32_t>(sent.on);
    tally.totalNotesOff = static_cast<std::uint32_t>(sent.off);
    return BuildResultsReport(tally, "MIDI In: " + device);
}

// A file's bytes; empty when there is none.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The number a report gives on its line that starts with this name ("Total Notes On", say);
// -1 when it has no such line.
inline long ReportedCount(const std::string& report, const std::string& name)
{
    const std::size_t line = report.find("\r\n" + name + " ");
    const std::size_t colon = line == std::string::npos ? line : report.find(": ", line);
    const std::size_t end = colon == std::string::npos ? colon : report.find("\r\n", colon);
    if (end == std::string::npos)
        return -1;
    const std::string digits = report.substr(colon + 2, end - colon - 2);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos ? std::stol(digits) : -1;
}
