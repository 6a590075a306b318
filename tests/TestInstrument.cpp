// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestInstrument.h"

#include <csignal>
#include <sstream>

namespace {

using namespace std::chrono_literals;

// Runs the instrument as a child process and talks to it in lines of text. The constructor waits
// for its ready line; after that a "play" line asks for a "sent" line, parsed here into running
// totals. Since subtracts two such totals.
std::optional<Sent> ParseSent(const std::string& line)
{
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "sent")
        return std::nullopt;
    Sent sent;
    while (words >> word) {
        const auto equals = word.find('=');
        const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        if (key == "on")
            sent.on = std::stoull(value);
        else if (key == "off")
            sent.off = std::stoull(value);
        else if (key == "hits") {
            // For example, hits=60:2,64:1 sets hits[60] to 2 and hits[64] to 1; entries not named
            // stay 0, and an index above 127 makes at() throw.
            std::istringstream pairs(value);
            std::string pair;
            while (std::getline(pairs, pair, ','))
                sent.hits.at(std::stoul(pair.substr(0, pair.find(':')))) = std::stoull(pair.substr(pair.find(':') + 1));
        }
    }
    return sent;
}

std::vector<std::string> Command(const std::string& name, const std::vector<std::string>& options)
{
    std::vector<std::string> argv{QUORVATH_INSTRUMENT, "--name", name, "--on-input", "--linger", "0"};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}

}  // namespace

Sent Sent::Since(const Sent& earlier) const
{
    Sent delta;
    // Unsigned totals wrap if earlier is really the later report.
    delta.on = on - earlier.on;
    delta.off = off - earlier.off;
    for (std::size_t v = 0; v < hits.size(); ++v)
        delta.hits[v] = hits[v] - earlier.hits[v];
    return delta;
}

TestInstrument::TestInstrument(const std::string& name, const std::vector<std::string>& options)
    : name_(name), process_(Command(name, options))
{
    const auto line = process_.ReadLine(10s);
    // For the name keys only "ready port=keys:out" will do; a timeout or other text leaves ready_
    // false.
    ready_ = line && *line == "ready port=" + Port();
}

std::optional<Sent> TestInstrument::Play()
{
    Request();
    return Report(10s);
}

void TestInstrument::Request() { process_.WriteLine("play"); }

std::optional<Sent> TestInstrument::Report(std::chrono::milliseconds timeout)
{
    const auto line = process_.ReadLine(timeout);
    // A timeout and a line not starting with the word sent look the same to the caller.
    return line ? ParseSent(*line) : std::nullopt;
}

bool TestInstrument::Quit()
{
    process_.Signal(SIGTERM);
    return process_.Wait(5s).has_value();
}
