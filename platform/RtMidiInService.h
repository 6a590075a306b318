#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/MidiInService.h"

namespace platform {

class JackGraph;

// The system's MIDI input service, on RtMidi: the ALSA sequencer where it can be opened and
// lists an input, otherwise a running JACK server, otherwise no device. A device is a port
// that MIDI can be read from, known by its full name; device numbers refer to the list of
// the last count, and open finds the listed port again by that name, never another one.
// No RtMidi type or exception leaves this class, and the libraries print nothing.
// Every member runs on the interface thread; the input callback runs on the library's input
// thread (on JACK, the server's process thread) from Start until Stop, Reset or Close.
class RtMidiInService final : public MidiInService {
public:
    RtMidiInService();
    ~RtMidiInService() override;

    // Lists the ports now (the scan) and returns how many there are.
    unsigned DeviceCount() override;
    // The listed port's name, fitted into the caps' 32 bytes and told apart from the other
    // listed names it would equal; the ids are 0.
    MidiResult GetCaps(unsigned device, MidiInCaps& caps) override;
    // Opens the listed port if it still exists: MidiBadDevice when it has gone,
    // MidiNotAvailable when the service fails. Input stays off until Start.
    MidiResult Open(MidiInHandle& handle, unsigned device, MidiInCallback callback,
                    std::uintptr_t instance) override;
    // There is no queue of system-exclusive buffers here: these three accept and do nothing.
    MidiResult PrepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult UnprepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult AddBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    // Lets short messages reach the callback.
    MidiResult Start(MidiInHandle handle) override;
    // Stop and Reset: later messages are dropped (one already being delivered may finish).
    MidiResult Stop(MidiInHandle handle) override;
    MidiResult Reset(MidiInHandle handle) override;
    // Disconnects and frees the device; when it returns, no callback runs any more. Always
    // succeeds, also when the server has gone.
    MidiResult Close(MidiInHandle handle) override;
    // Nothing is known beyond the messages: no loss counted, never gone.
    MidiResult GetHealth(MidiInHandle handle, MidiInHealthReport& health) override;

private:
    enum class Backend { Alsa, Jack };
    struct Port {
        Backend backend;
        std::string identity;  // RtMidi's full name on ALSA, the JACK port's full name on JACK
    };
    // The JACK client of our own that lists and connects ports: the one an open device keeps,
    // or a new one (see JackGraph on why there is only one while a device is open).
    std::shared_ptr<JackGraph> Graph();

    // The ports listed by the last count.
    std::vector<Port> ports_;
    std::weak_ptr<JackGraph> graph_;
};

}  // namespace platform
