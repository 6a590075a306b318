// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests on a JACK server look at: the input port that the system's service opens for
// this process (and, from TallyChecks.h, the tally's counts).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "TallyChecks.h"
#include "platform/JackGraph.h"

// Full names of the MIDI input ports that the system's service has open: its client's name is
// "Oxtarel Quorvath", or what libjack made of it when another client held that name.
inline bool IsOurInput(const std::string& name)
{
    const std::string client = "Oxtarel Quorvath", port = ":input";
    if (name.size() < client.size() + port.size() || name.compare(0, client.size(), client) != 0
        || name.compare(name.size() - port.size(), port.size(), port) != 0)
        return false;
    // libjack's suffix when another client held the name: "-" and a number.
    const std::string suffix = name.substr(client.size(), name.size() - client.size() - port.size());
    return suffix.empty()
           || (suffix.size() > 1 && suffix[0] == '-'
               && std::all_of(suffix.begin() + 1, suffix.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

inline std::vector<std::string> OurInputs(const platform::JackGraph& graph)
{
    std::vector<std::string> inputs;
    for (std::string& name : graph.MidiDestinations())
        if (IsOurInput(name))
            inputs.push_back(std::move(name));
    return inputs;
}

// The full name of the one input port that the service has open; empty when there is not one.
inline std::string OurInput()
{
    const auto graph = platform::JackGraph::Open("quorvath-test-look");
    const auto inputs = graph ? OurInputs(*graph) : std::vector<std::string>{};
    return inputs.size() == 1 ? inputs.front() : "";
}

// The ports connected to this one once they are the expected ones, or after three seconds: other
// clients see a change of connections only from the server's next process cycle on, which on a
// busy machine under a sanitizer can be well over a second away.
inline std::vector<std::string> SettledConnections(const platform::JackGraph& graph, const std::string& port,
                                                   const std::vector<std::string>& expected)
{
    std::vector<std::string> connections;
    Eventually([&] { return (connections = graph.ConnectionsOf(port)) == expected; }, std::chrono::seconds(3));
    return connections;
}

// The list number of a port as a scan lists it (in the server's order); -1 when there is none.
inline int ListPosition(const std::string& fullName)
{
    const auto graph = platform::JackGraph::Open("quorvath-test-look");
    const auto sources = graph ? graph->MidiSources() : std::vector<std::string>{};
    const auto found = std::find(sources.begin(), sources.end(), fullName);
    return found == sources.end() ? -1 : static_cast<int>(found - sources.begin());
}

// Waits until our input is connected to this source as other clients see it, and so as the
// server routes notes: until then, a note from the source may still go by the server's old
// graph, to nowhere. False when that does not happen within three seconds.
inline bool OurInputConnectedTo(const std::string& source)
{
    const auto graph = platform::JackGraph::Open("quorvath-test-look");
    return graph && SettledConnections(*graph, OurInput(), {source}) == std::vector<std::string>{source};
}
