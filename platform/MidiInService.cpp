// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MidiInService.h"

#include <chrono>
#include <thread>

#include "platform/SystemBackends.h"
#include "platform/SystemMidiInService.h"

namespace platform {
namespace {

// Passes the free MIDI functions on to one current service and returns its results unchanged; the
// sleep function stands apart and needs no service. The current service is a plain pointer that
// Service() fills on demand and UseMidiInService() overwrites. No lock guards it, so both belong
// on the interface thread.
MidiInService* activeService = nullptr;

MidiInService& Service()
{
    // Null on the first forwarded call and again after a reset to null. The static is initialised
    // once, so both cases get the same system service, and a service installed beforehand keeps
    // the back ends from being made.
    if (activeService == nullptr) {
        // Never destroyed: at the program's end its worker may still be stuck in a call to a
        // server that does not answer, and nothing may wait for it then.
        static MidiInService* const systemService = new SystemMidiInService(MakeSystemBackends());
        activeService = systemService;
    }
    return *activeService;
}

}  // namespace

// The pointer is borrowed, so the service must outlive its use here. Handles go to whichever
// service is current, not to the one that opened them.
void UseMidiInService(MidiInService* service) { activeService = service; }

unsigned MidiInDeviceCount() { return Service().DeviceCount(); }
MidiResult MidiInGetCaps(unsigned device, MidiInCaps& caps) { return Service().GetCaps(device, caps); }
MidiResult MidiInGetFullName(unsigned device, std::string& name) { return Service().GetFullName(device, name); }
MidiResult MidiInOpen(MidiInHandle& handle, unsigned device, MidiInCallback callback, std::uintptr_t instance)
{
    return Service().Open(handle, device, callback, instance);
}
MidiResult MidiInPrepareBuffer(MidiInHandle handle, MidiInBufferHeader& header)
{
    return Service().PrepareBuffer(handle, header);
}
MidiResult MidiInUnprepareBuffer(MidiInHandle handle, MidiInBufferHeader& header)
{
    return Service().UnprepareBuffer(handle, header);
}
MidiResult MidiInAddBuffer(MidiInHandle handle, MidiInBufferHeader& header)
{
    return Service().AddBuffer(handle, header);
}
MidiResult MidiInStart(MidiInHandle handle) { return Service().Start(handle); }
MidiResult MidiInStop(MidiInHandle handle) { return Service().Stop(handle); }
MidiResult MidiInReset(MidiInHandle handle) { return Service().Reset(handle); }
MidiResult MidiInClose(MidiInHandle handle) { return Service().Close(handle); }
MidiResult MidiInGetHealth(MidiInHandle handle, MidiInHealthReport& health)
{
    return Service().GetHealth(handle, health);
}

void SleepMilliseconds(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
