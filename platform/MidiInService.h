// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// Our stand-in for the operating system's MIDI input service: a handful of free functions
// that the capture module calls, forwarded to the service in use. The system's service
// (SystemMidiInService over the system's back ends) is used unless a test installs another.
//
// Results are 0 on success and non-zero on failure. Everything runs on the interface thread
// except the input callback, which runs on a thread of the service.
namespace platform {

// An open input device; null when none.
struct MidiInDevice;
using MidiInHandle = MidiInDevice*;

using MidiResult = std::uint32_t;
inline constexpr MidiResult MidiOk = 0;
inline constexpr MidiResult MidiBadDevice = 2;      // no such device, or it has gone
inline constexpr MidiResult MidiNotAvailable = 4;   // the service refused or failed
inline constexpr MidiResult MidiInvalidHandle = 5;
inline constexpr MidiResult MidiStillPlaying = 65;  // close refused for now: call again later

// What the input callback is told.
inline constexpr std::uint32_t MIM_OPEN = 0x3C1;
inline constexpr std::uint32_t MIM_CLOSE = 0x3C2;
// param1: packed short message; param2: when the service received it, in microseconds of the
// steady clock (std::chrono::steady_clock, CLOCK_MONOTONIC).
inline constexpr std::uint32_t MIM_DATA = 0x3C3;
inline constexpr std::uint32_t MIM_LONGDATA = 0x3C4;
inline constexpr std::uint32_t MIM_ERROR = 0x3C5;
inline constexpr std::uint32_t MIM_LONGERROR = 0x3C6;
inline constexpr std::uint32_t MIM_MOREDATA = 0x3CC;
// Ours, beyond what a short message tells: input the service could not pass on, told where it
// happened. param1: how many messages the service dropped (MIM_OVERRUN), at least how many where
// it could not tell the number (MIM_OVERRUN_AT_LEAST), the rest of those once it can, which makes
// them exact (MIM_OVERRUN_REST, possibly 0), or how many periods the input did not read
// (MIM_PERIODS_MISSED); param2: when, as for MIM_DATA.
inline constexpr std::uint32_t MIM_OVERRUN = 0x3E0;
inline constexpr std::uint32_t MIM_PERIODS_MISSED = 0x3E1;
inline constexpr std::uint32_t MIM_OVERRUN_AT_LEAST = 0x3E2;
inline constexpr std::uint32_t MIM_OVERRUN_REST = 0x3E3;

// Called on the service's input thread from open until close has returned.
using MidiInCallback = void (*)(MidiInHandle device, std::uint32_t message, std::uintptr_t instance,
                                std::uintptr_t param1, std::uintptr_t param2);

inline constexpr int MidiInNameSize = 32;

struct MidiInCaps {
    std::uint16_t manufacturerId;
    std::uint16_t productId;
    char name[MidiInNameSize];  // UTF-8, NUL-terminated
};

// What the service knows of an open device now, beyond its messages and losses (which reach the
// callback).
struct MidiInHealthReport {
    bool sourceGone;  // the device has gone; input resumes if it comes back
};

// Describes a buffer for system-exclusive input.
struct MidiInBufferHeader {
    char* data;
    std::uint32_t bufferLength;
    std::uint32_t flags;
};

// Number of input devices now; device numbers run from 0 to count - 1.
unsigned MidiInDeviceCount();
// Capabilities of a device numbered by the last count.
MidiResult MidiInGetCaps(unsigned device, MidiInCaps& caps);
// The full name the service knows a device numbered by the last count by (never cut).
MidiResult MidiInGetFullName(unsigned device, std::string& name);
// Opens a device numbered by the last count; the callback receives MIM_DATA, MIM_OVERRUN,
// MIM_OVERRUN_AT_LEAST, MIM_OVERRUN_REST and MIM_PERIODS_MISSED once started.
MidiResult MidiInOpen(MidiInHandle& handle, unsigned device, MidiInCallback callback, std::uintptr_t instance);
MidiResult MidiInPrepareBuffer(MidiInHandle handle, MidiInBufferHeader& header);
MidiResult MidiInUnprepareBuffer(MidiInHandle handle, MidiInBufferHeader& header);
// Queues a prepared buffer for system-exclusive input.
MidiResult MidiInAddBuffer(MidiInHandle handle, MidiInBufferHeader& header);
MidiResult MidiInStart(MidiInHandle handle);
// Once it returns, everything received before the call has reached the callback (or is told
// lost there), and nothing later reaches it until the next start.
MidiResult MidiInStop(MidiInHandle handle);
// Stops input and returns every queued buffer.
MidiResult MidiInReset(MidiInHandle handle);
// 0: closed, no callback runs any more. Otherwise the device is still open: call again later.
MidiResult MidiInClose(MidiInHandle handle);
// What the service reports of an open device now.
MidiResult MidiInGetHealth(MidiInHandle handle, MidiInHealthReport& health);
// Pauses the calling thread.
void SleepMilliseconds(unsigned milliseconds);

// A MIDI input service. Implementations: the system's and a scriptable fake for tests.
class MidiInService {
public:
    virtual ~MidiInService() = default;
    virtual unsigned DeviceCount() = 0;
    virtual MidiResult GetCaps(unsigned device, MidiInCaps& caps) = 0;
    virtual MidiResult GetFullName(unsigned device, std::string& name) = 0;
    virtual MidiResult Open(MidiInHandle& handle, unsigned device, MidiInCallback callback,
                            std::uintptr_t instance) = 0;
    virtual MidiResult PrepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) = 0;
    virtual MidiResult UnprepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) = 0;
    virtual MidiResult AddBuffer(MidiInHandle handle, MidiInBufferHeader& header) = 0;
    virtual MidiResult Start(MidiInHandle handle) = 0;
    virtual MidiResult Stop(MidiInHandle handle) = 0;
    virtual MidiResult Reset(MidiInHandle handle) = 0;
    virtual MidiResult Close(MidiInHandle handle) = 0;
    virtual MidiResult GetHealth(MidiInHandle handle, MidiInHealthReport& health) = 0;
};

// Makes the functions above use this service; null brings back the system's.
// Only while no device is open.
void UseMidiInService(MidiInService* service);

}  // namespace platform
