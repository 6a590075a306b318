// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

// What a test instrument reports having sent since it started.
struct Sent {
    using Hits = std::array<std::uint64_t, 128>;
    std::uint64_t on = 0;
    std::uint64_t off = 0;
    Hits hits{};

    // What was sent after an earlier report.
    Sent Since(const Sent& earlier) const;
};

// The test instrument program on the JACK server of JACK_DEFAULT_SERVER, playing its pattern
// once for every request. Its port is NAME:out.
class TestInstrument {
public:
    TestInstrument(const std::string& name, const std::vector<std::string>& options);

    // Whether its port opened.
    bool Ready() const { return ready_; }
    std::string Port() const { return name_ + ":out"; }
    // Plays once and returns its account of everything sent so far; nothing when none came in time.
    std::optional<Sent> Play();
    // Asks for a play and returns at once; Report then gives its account.
    void Request();
    std::optional<Sent> Report(std::chrono::milliseconds timeout);
    // Ends it with SIGTERM and waits; false when it did not end in time.
    bool Quit();

private:
    std::string name_;
    ChildProcess process_;
    bool ready_ = false;
};
