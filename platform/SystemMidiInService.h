// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/MidiBackend.h"
#include "platform/MidiInService.h"
#include "platform/ServiceWorker.h"

namespace platform {

// The system's MIDI input service over a list of back ends: the first one that lists any source
// is used, and its sources are the devices, hardware first, then software, then pass-through
// ports, each kind in the back end's order. A device is known by its source's full name; device
// numbers refer to the list of the last count, and open finds that source again by its name,
// never another one.
//
// Every call into a back end runs on the service's worker thread, and no member waits for it
// longer than the bound: a back end that does not answer in time makes a count list nothing, an
// open fail (MidiNotAvailable) and a close succeed, and whatever it does later is taken back on
// the worker (an input opened too late is closed; a device closed too late is freed there).
// Every member runs on the interface thread; the input callback runs on the back end's input
// thread from Start until Stop, Reset or Close.
class SystemMidiInService final : public MidiInService {
public:
    static constexpr std::chrono::milliseconds DefaultBound{1000};

    explicit SystemMidiInService(std::vector<std::unique_ptr<MidiBackend>> backends,
                                 std::chrono::milliseconds bound = DefaultBound);
    // Waits for the worker: only when no back end can block it any more.
    ~SystemMidiInService() override;

    // Lists the sources now (the scan) and returns how many there are; 0 when none answers in time.
    unsigned DeviceCount() override;
    // The listed source's name, fitted into the caps' 32 bytes and told apart from the others
    // listed; the ids are 0.
    MidiResult GetCaps(unsigned device, MidiInCaps& caps) override;
    // The listed source's full name.
    MidiResult GetFullName(unsigned device, std::string& name) override;
    // Opens the listed source if it still exists: MidiBadDevice when it has gone,
    // MidiNotAvailable when the back end fails or does not answer in time. Input stays off
    // until Start.
    MidiResult Open(MidiInHandle& handle, unsigned device, MidiInCallback callback,
                    std::uintptr_t instance) override;
    // There is no queue of system-exclusive buffers here: these three accept and do nothing.
    MidiResult PrepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult UnprepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult AddBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    // Connects the device to its source and lets its messages reach the callback; the connection
    // is made before it returns, or within the bound, or later on the worker.
    MidiResult Start(MidiInHandle handle) override;
    // Stop and Reset: everything the device received before the call reaches the callback, or
    // is told lost there, before they return (within a quarter of the bound); from then on no
    // message reaches the callback until the next Start.
    MidiResult Stop(MidiInHandle handle) override;
    MidiResult Reset(MidiInHandle handle) override;
    // Stops the device and has the back end close it; always succeeds, within the bound. Once it
    // returns no callback runs any more, and the handle is not valid.
    MidiResult Close(MidiInHandle handle) override;
    // What the back end knows of the open device: whether its source has gone.
    MidiResult GetHealth(MidiInHandle handle, MidiInHealthReport& health) override;

private:
    struct Listed {
        MidiBackend* backend;
        MidiSource source;
    };

    std::vector<std::unique_ptr<MidiBackend>> backends_;  // used on the worker thread only
    std::chrono::milliseconds bound_;
    std::vector<Listed> listed_;  // the sources of the last count
    std::vector<std::string> shown_;  // their names as shown, fitted to the caps
    // Declared last, so ended first, while the back ends its work uses still exist.
    ServiceWorker worker_;
};

}  // namespace platform
