// SPDX-License-Identifier: GPL-3.0-or-later
// Answers questions about the JACK graph of JACK_DEFAULT_SERVER's server from a client of its
// own, one line each on standard input: "ports" lists every port, "connections NAME" what the
// port of that full name is connected to. Each answer is a name per line, then an empty line.
#include <iostream>
#include <string>

#include "platform/JackGraph.h"

int main()
{
    const auto graph = platform::JackGraph::Open("quorvath-test-look");
    if (!graph)
        return 1;
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        std::vector<std::string> names;
        if (line == "ports") {
            names = graph->MidiSources();
            for (std::string& name : graph->MidiDestinations())
                names.push_back(std::move(name));
        } else if (line.rfind("connections ", 0) == 0) {
            names = graph->ConnectionsOf(line.substr(12));
        }
        for (const std::string& name : names)
            std::cout << name << '\n';
        std::cout << std::endl;
    }
    return 0;
}
