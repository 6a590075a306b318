// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JackGraph.h"

#include <cerrno>

#include <jack/jack.h>

#include "platform/QuietLibraries.h"

namespace platform {

jack_port_t* PortNamed(jack_client_t* client, const std::string& fullName)
{
    jack_port_t* port = jack_port_by_name(client, fullName.c_str());
    // The lookup may have matched an alias, so the port's real name is compared too: asked for
    // "a:in", a port named "b:in" that has "a:in" as an alias gives null.
    return port != nullptr && fullName == jack_port_name(port) ? port : nullptr;
}

std::vector<std::string> TakePortNames(const char** names)
{
    std::vector<std::string> list;
    // libjack gives null, not an empty array, when nothing matches.
    if (names == nullptr)
        return list;
    // The array carries no count; a null pointer ends it.
    for (const char** name = names; *name != nullptr; ++name)
        list.emplace_back(*name);
    // Only after the names are copied, since this one call releases the whole list.
    jack_free(names);
    return list;
}

std::unique_ptr<JackGraph> JackGraph::Open(const std::string& clientName)
{
    QuietMidiLibraries();
    jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
    if (client == nullptr)
        return nullptr;
    std::unique_ptr<JackGraph> graph(new JackGraph(client));
    // The callback holds the graph's own address, which stays the same when the unique_ptr is
    // handed to the caller.
    jack_on_shutdown(client, MarkLost, graph.get());
    return graph;
}

JackGraph::~JackGraph()
{
    if (!Lost())
        jack_client_close(client_);
}

void JackGraph::MarkLost(void* graph) { static_cast<JackGraph*>(graph)->lost_.store(true, std::memory_order_release); }

std::vector<std::string> JackGraph::MidiSources() const
{
    // The null name pattern matches every port. Directions are the server's: a port we read from
    // is an output to JACK.
    return TakePortNames(jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput));
}

std::vector<std::string> JackGraph::MidiDestinations() const
{
    return TakePortNames(jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput));
}

bool JackGraph::IsPhysical(const std::string& name) const
{
    jack_port_t* port = PortNamed(client_, name);
    return port != nullptr && (jack_port_flags(port) & JackPortIsPhysical) != 0;
}

bool JackGraph::HasPort(const std::string& name) const { return PortNamed(client_, name) != nullptr; }

std::vector<std::string> JackGraph::ConnectionsOf(const std::string& name) const
{
    jack_port_t* port = PortNamed(client_, name);
    if (port == nullptr)
        return {};
    // A port with no connections gives an empty list too, so callers tell it from a missing port
    // by HasPort.
    return TakePortNames(jack_port_get_all_connections(client_, port));
}

bool JackGraph::Connect(const std::string& source, const std::string& destination)
{
    const int result = jack_connect(client_, source.c_str(), destination.c_str());
    // EEXIST means the two were connected already, so repeating a connect succeeds.
    return result == 0 || result == EEXIST;
}

jack_nframes_t JackGraph::FrameTime() const { return jack_frame_time(client_); }

jack_nframes_t JackGraph::PeriodFrames() const { return jack_get_buffer_size(client_); }

}  // namespace platform
