#include "platform/RtMidiInService.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include "platform/JackGraph.h"
#include "platform/PortName.h"
#include "platform/QuietLibraries.h"

namespace platform {

struct MidiInDevice {
    MidiInCallback callback;
    std::uintptr_t instance;
    // Read by the input thread for every message; written by Start, Stop and Reset.
    std::atomic<bool> started{false};
    // On JACK, our client that connected the input; it outlives the input's own client.
    std::shared_ptr<JackGraph> graph;
    // Declared last, so destroyed first: its destructor is what ends the input thread.
    std::unique_ptr<RtMidiIn> input;
};

namespace {

constexpr const char* ClientName = "Oxtarel Quorvath";
constexpr const char* InputPortName = "input";

void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

// RtMidi reports errors during construction on the console and by throwing: each back end is
// therefore checked before an RtMidi object is made for it.
std::unique_ptr<RtMidiIn> MakeInput(RtMidi::Api api, const std::string& clientName)
{
    try {
        auto input = std::make_unique<RtMidiIn>(api, clientName);
        input->setErrorCallback(IgnoreError);
        return input;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool AlsaSequencerOpens()
{
    snd_seq_t* sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        return false;
    snd_seq_close(sequencer);
    return true;
}

// Input thread: no lock, no allocation, no output.
void Forward(double, std::vector<unsigned char>* message, void* userData)
{
    auto* device = static_cast<MidiInDevice*>(userData);
    if (!device->started.load(std::memory_order_acquire) || message->empty())
        return;
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < message->size() && i < 3; ++i)
        packed |= static_cast<std::uint32_t>((*message)[i]) << (8 * i);
    device->callback(device, MIM_DATA, device->instance, packed, 0);
}

void Listen(RtMidiIn& input, MidiInDevice& device)
{
    input.ignoreTypes(true, true, true);
    input.setCallback(Forward, &device);
}

// RtMidi's ALSA back end opens by index, so the index is looked up by name and the name
// checked again once open: a list that shifted in between fails the open.
MidiResult OpenAlsa(MidiInDevice& device, const std::string& identity)
{
    if (!AlsaSequencerOpens())
        return MidiNotAvailable;
    auto input = MakeInput(RtMidi::LINUX_ALSA, ClientName);
    if (!input)
        return MidiNotAvailable;
    const unsigned count = input->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (input->getPortName(i) != identity)
            continue;
        Listen(*input, device);
        input->openPort(i, InputPortName);
        if (!input->isPortOpen() || input->getPortName(i) != identity)
            return MidiBadDevice;
        device.input = std::move(input);
        return MidiOk;
    }
    return MidiBadDevice;
}

// RtMidi's JACK back end opens by index and ignores a failed connection, so the input is made
// as a port of our own, under a client name unique to this process, and connected to the source
// by name with our other client.
MidiResult OpenJack(MidiInDevice& device, const std::string& source, std::shared_ptr<JackGraph> graph)
{
    if (!graph || graph->Lost())
        return MidiNotAvailable;
    if (!graph->HasPort(source))
        return MidiBadDevice;
    const std::string clientName = std::string(ClientName) + " " + std::to_string(getpid());
    const std::string destination = clientName + ":" + InputPortName;
    if (graph->HasPort(destination))
        return MidiNotAvailable;  // another input of ours is open: a name of ours must be unique
    auto input = MakeInput(RtMidi::UNIX_JACK, clientName);
    if (!input)
        return MidiNotAvailable;
    Listen(*input, device);
    input->openVirtualPort(InputPortName);
    if (!graph->HasPort(destination))
        return MidiNotAvailable;
    if (!graph->Connect(source, destination))
        return graph->HasPort(source) ? MidiNotAvailable : MidiBadDevice;
    device.graph = std::move(graph);
    device.input = std::move(input);
    return MidiOk;
}

MidiResult CheckHandle(MidiInHandle handle) { return handle != nullptr ? MidiOk : MidiInvalidHandle; }

}  // namespace

RtMidiInService::RtMidiInService() { QuietMidiLibraries(); }
RtMidiInService::~RtMidiInService() = default;

unsigned RtMidiInService::DeviceCount()
{
    ports_.clear();
    if (AlsaSequencerOpens()) {
        if (auto input = MakeInput(RtMidi::LINUX_ALSA, ClientName)) {
            const unsigned count = input->getPortCount();
            for (unsigned i = 0; i < count; ++i)
                ports_.push_back({Backend::Alsa, input->getPortName(i)});
        }
    }
    if (ports_.empty()) {
        const auto graph = Graph();
        if (graph && !graph->Lost())
            for (auto& name : graph->MidiSources())
                ports_.push_back({Backend::Jack, std::move(name)});
    }
    return static_cast<unsigned>(ports_.size());
}

std::shared_ptr<JackGraph> RtMidiInService::Graph()
{
    if (auto graph = graph_.lock())
        return graph;
    std::shared_ptr<JackGraph> graph = JackGraph::Open(ClientName);
    graph_ = graph;
    return graph;
}

MidiResult RtMidiInService::GetCaps(unsigned device, MidiInCaps& caps)
{
    if (device >= ports_.size())
        return MidiBadDevice;
    std::vector<std::string> names, identities;
    for (const Port& port : ports_) {
        names.push_back(FitPortName(port.identity, port.backend == Backend::Alsa ? PortNameStyle::Alsa : PortNameStyle::Jack,
                                    sizeof caps.name - 1));
        identities.push_back(port.identity);
    }
    DistinguishFittedNames(names, identities, sizeof caps.name - 1);
    const std::string& name = names[device];
    caps.manufacturerId = 0;
    caps.productId = 0;
    std::memset(caps.name, 0, sizeof caps.name);
    std::memcpy(caps.name, name.data(), name.size());
    return MidiOk;
}

MidiResult RtMidiInService::Open(MidiInHandle& handle, unsigned device, MidiInCallback callback,
                                 std::uintptr_t instance)
{
    if (device >= ports_.size() || callback == nullptr)
        return MidiBadDevice;
    auto opened = std::make_unique<MidiInDevice>();
    opened->callback = callback;
    opened->instance = instance;
    const Port& port = ports_[device];
    const MidiResult result =
        port.backend == Backend::Alsa ? OpenAlsa(*opened, port.identity) : OpenJack(*opened, port.identity, Graph());
    if (result != MidiOk)
        return result;
    handle = opened.release();
    return MidiOk;
}

MidiResult RtMidiInService::PrepareBuffer(MidiInHandle handle, MidiInBufferHeader&) { return CheckHandle(handle); }
MidiResult RtMidiInService::UnprepareBuffer(MidiInHandle handle, MidiInBufferHeader&) { return CheckHandle(handle); }
MidiResult RtMidiInService::AddBuffer(MidiInHandle handle, MidiInBufferHeader&) { return CheckHandle(handle); }

MidiResult RtMidiInService::Start(MidiInHandle handle)
{
    if (handle == nullptr)
        return MidiInvalidHandle;
    handle->started.store(true, std::memory_order_release);
    return MidiOk;
}

MidiResult RtMidiInService::Stop(MidiInHandle handle)
{
    if (handle == nullptr)
        return MidiInvalidHandle;
    handle->started.store(false, std::memory_order_release);
    return MidiOk;
}

MidiResult RtMidiInService::Reset(MidiInHandle handle) { return Stop(handle); }

MidiResult RtMidiInService::Close(MidiInHandle handle)
{
    if (handle == nullptr)
        return MidiInvalidHandle;
    handle->started.store(false, std::memory_order_release);
    // Destroying the RtMidi object closes its client, which waits for the input thread to end;
    // our JACK client goes after it, so no client of ours opens in between.
    delete handle;
    return MidiOk;
}

MidiResult RtMidiInService::GetHealth(MidiInHandle handle, MidiInHealthReport& health)
{
    if (handle == nullptr)
        return MidiInvalidHandle;
    health = {0, false};
    return MidiOk;
}

}  // namespace platform
