// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The MidiIn module: the velocity tally and the one MIDI input port that feeds it.
// Scan, open and close run on the interface thread; the capture callback runs on the
// MIDI service's input thread and touches nothing but the tallies and the captured events.

#include <cstdint>
#include <string>
#include <vector>

#include "capture/VelocityTally.h"
#include "platform/MidiInService.h"

inline constexpr int MaxMidiInDevices = 10;

struct MidiInDeviceEntry {
    std::uint16_t manufacturerId;
    std::uint16_t productId;
    char name[platform::MidiInNameSize];  // UTF-8, NUL-terminated; empty when unreadable
};

// Entry i describes device number i of the last scan.
extern MidiInDeviceEntry midiInDevices[MaxMidiInDevices];
// Number of input devices the system reported at the last scan (may exceed the table).
extern std::uint32_t midiInDeviceCount;
// Device number to open; -1 when none is chosen. Reset by every list.
extern std::int32_t selectedMidiIn;

// Buffer for system-exclusive input and the header that describes it; queued at open.
inline constexpr int LongMessageBufferSize = 1024;
extern char LongMessageBuffer[LongMessageBufferSize];
extern platform::MidiInBufferHeader LongMessageHeader;

// Fills the device table; returns the number of entries filled, or -1 when there is no device.
// Stops at the first device whose capabilities cannot be read.
int ScanMidiInDevices();
// Scans unless the port is open and resets selectedMidiIn; returns the entries filled (0 if none).
int ListMidiInDevices();
// Scans unless the port is open and returns the number of the device whose full name is name,
// byte for byte, or else of the device listed by that name (MidiInDeviceListedNames: what a user
// copies from the list); any device the service reports, also beyond the table's ten. -1 when
// there is none. Leaves selectedMidiIn alone.
std::int32_t FindMidiInDevice(const std::string& name);
// The full names of all devices of the last scan, in its order (also beyond the table's ten).
std::vector<std::string> MidiInDeviceFullNames();
// The names the command line lists the devices of the last scan by, in its order: each full name
// with control, invisible and invalid characters as '?', as the table shows names, uncut, and
// equal ones told apart by "~2", "~3", ...
std::vector<std::string> MidiInDeviceListedNames();
// For a name that FindMidiInDevice found no device by: the name as --list would show it, and the
// listed name of the last scan nearest to it (NearestName), empty when none is listed.
struct MidiInNameHint {
    std::string asked;
    std::string nearest;
};
MidiInNameHint MidiInNearestListedName(const std::string& name);
// The name a device of the last scan is shown by (as in the table); empty when unreadable.
std::string MidiInDeviceShownName(std::uint32_t device);
// Whether a device is open.
bool MidiInIsOpen();
// Opens device selectedMidiIn and starts input: 0, or -1 when the device cannot be opened,
// -2 when its buffer cannot be prepared. Only while closed and with a device chosen.
int OpenMidiIn();
// Stops and closes the open device, if any; afterwards no note is counted.
void CloseMidiIn();
// What the service reports of the open device: whether it has gone. False while closed. What it
// lost is counted in the loss tally (LossTally.h).
platform::MidiInHealthReport MidiInHealth();
// The capture callback; called by the MIDI service on its input thread, never by the program.
// For MIM_DATA, param1 is the packed message and param2 the time the service received it, in
// microseconds of the steady clock; it counts the message in the tallies and captures it. For
// MIM_OVERRUN, MIM_OVERRUN_AT_LEAST, MIM_OVERRUN_REST and MIM_PERIODS_MISSED, param1 is how many
// messages (at least, or the rest) or periods were lost and param2 when; it counts them in the
// loss tally and captures a loss mark there.
void MidiInProc(platform::MidiInHandle device, std::uint32_t message, std::uintptr_t instance,
                std::uintptr_t param1, std::uintptr_t param2);
