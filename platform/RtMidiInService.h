#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/MidiInService.h"

namespace platform {

// The system's MIDI input service, on RtMidi: the ALSA sequencer where it can be opened and
// lists an input, otherwise a running JACK server, otherwise no device. No RtMidi type or
// exception leaves this class; the library's own messages are silenced.
class RtMidiInService final : public MidiInService {
public:
    RtMidiInService();
    ~RtMidiInService() override;

    unsigned DeviceCount() override;
    MidiResult GetCaps(unsigned device, MidiInCaps& caps) override;
    MidiResult Open(MidiInHandle& handle, unsigned device, MidiInCallback callback,
                    std::uintptr_t instance) override;
    MidiResult PrepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult UnprepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult AddBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult Start(MidiInHandle handle) override;
    MidiResult Stop(MidiInHandle handle) override;
    MidiResult Reset(MidiInHandle handle) override;
    MidiResult Close(MidiInHandle handle) override;

private:
    struct Port;
    // The ports listed by the last count, with the service they were found on.
    std::vector<Port> ports_;
};

}  // namespace platform
