#include "platform/RtMidiInService.h"

#include <cstring>

#include <rtmidi/RtMidi.h>

namespace platform {

struct RtMidiInService::Port {
    RtMidi::Api api;
    std::string identity;
};

struct MidiInDevice {
    std::unique_ptr<RtMidiIn> input;
    MidiInCallback callback;
    std::uintptr_t instance;
};

namespace {

void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

std::unique_ptr<RtMidiIn> MakeInput(RtMidi::Api api)
{
    try {
        auto input = std::make_unique<RtMidiIn>(api, "Oxtarel Quorvath");
        input->setErrorCallback(IgnoreError);
        return input;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

void Forward(double, std::vector<unsigned char>* message, void* userData)
{
    auto* device = static_cast<MidiInDevice*>(userData);
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < message->size() && i < 3; ++i)
        packed |= static_cast<std::uint32_t>((*message)[i]) << (8 * i);
    device->callback(device, MIM_DATA, device->instance, packed, 0);
}

}  // namespace

RtMidiInService::RtMidiInService() = default;
RtMidiInService::~RtMidiInService() = default;

unsigned RtMidiInService::DeviceCount()
{
    ports_.clear();
    for (RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
        auto input = MakeInput(api);
        if (!input)
            continue;
        const unsigned count = input->getPortCount();
        for (unsigned i = 0; i < count; ++i)
            ports_.push_back({api, input->getPortName(i)});
        if (!ports_.empty())
            break;
    }
    return static_cast<unsigned>(ports_.size());
}

MidiResult RtMidiInService::GetCaps(unsigned device, MidiInCaps& caps)
{
    if (device >= ports_.size())
        return MidiBadDevice;
    caps.manufacturerId = 0;
    caps.productId = 0;
    std::memset(caps.name, 0, sizeof caps.name);
    std::strncpy(caps.name, ports_[device].identity.c_str(), sizeof caps.name - 1);
    return MidiOk;
}

MidiResult RtMidiInService::Open(MidiInHandle& handle, unsigned device, MidiInCallback callback,
                                 std::uintptr_t instance)
{
    if (device >= ports_.size())
        return MidiBadDevice;
    auto input = MakeInput(ports_[device].api);
    if (!input)
        return MidiNotAvailable;
    const unsigned count = input->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (input->getPortName(i) != ports_[device].identity)
            continue;
        auto opened = std::make_unique<MidiInDevice>(MidiInDevice{std::move(input), callback, instance});
        opened->input->ignoreTypes(true, true, true);
        opened->input->setCallback(Forward, opened.get());
        opened->input->openPort(i, "input");
        if (!opened->input->isPortOpen())
            return MidiNotAvailable;
        handle = opened.release();
        return MidiOk;
    }
    return MidiBadDevice;
}

MidiResult RtMidiInService::PrepareBuffer(MidiInHandle handle, MidiInBufferHeader&)
{
    return handle ? MidiOk : MidiInvalidHandle;
}
MidiResult RtMidiInService::UnprepareBuffer(MidiInHandle handle, MidiInBufferHeader&)
{
    return handle ? MidiOk : MidiInvalidHandle;
}
MidiResult RtMidiInService::AddBuffer(MidiInHandle handle, MidiInBufferHeader&)
{
    return handle ? MidiOk : MidiInvalidHandle;
}
MidiResult RtMidiInService::Start(MidiInHandle handle) { return handle ? MidiOk : MidiInvalidHandle; }
MidiResult RtMidiInService::Stop(MidiInHandle handle) { return handle ? MidiOk : MidiInvalidHandle; }
MidiResult RtMidiInService::Reset(MidiInHandle handle) { return handle ? MidiOk : MidiInvalidHandle; }

MidiResult RtMidiInService::Close(MidiInHandle handle)
{
    if (handle == nullptr)
        return MidiInvalidHandle;
    delete handle;
    return MidiOk;
}

}  // namespace platform
