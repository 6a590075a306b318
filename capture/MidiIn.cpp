// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/MidiIn.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "capture/EventRing.h"
#include "capture/KeyTally.h"
#include "capture/LossTally.h"
#include "capture/NearestName.h"
#include "platform/PortName.h"

using namespace platform;

// Finds the MIDI inputs, opens one and turns what the service reports on it into counts and
// captured events. A scan fills the table and the device count, and the name functions then take
// that count as their range. FindMidiInDevice yields a device number, and OpenMidiIn reads the
// number to open from selectedMidiIn. While input runs, MidiInProc applies clears and writes the
// tallies; the interface side applies a clear only before opening and after a completed close.
MidiInDeviceEntry midiInDevices[MaxMidiInDevices];
std::uint32_t midiInDeviceCount = 0;
std::int32_t selectedMidiIn = -1;
char LongMessageBuffer[LongMessageBufferSize];
MidiInBufferHeader LongMessageHeader;

namespace {

// Not null after a close that was given up. CloseMidiIn goes by this handle, the other functions
// by midiInOpen.
MidiInHandle midiInHandle = nullptr;
bool midiInOpen = false;

// A close that the service keeps refusing is given up after this long; the port then stays
// open, because its callback may still run.
constexpr auto CloseRetryLimit = std::chrono::seconds(1);

}  // namespace

int ScanMidiInDevices()
{
    // Emptied first, so that entries past the point where the scan stops do not keep a device of
    // an earlier scan.
    for (auto& entry : midiInDevices) {
        entry.manufacturerId = 0;
        entry.productId = 0;
        entry.name[0] = '\0';
    }

    midiInDeviceCount = MidiInDeviceCount();
    if (midiInDeviceCount == 0)
        return -1;

    int i = 0;
    // With 12 devices the count stays 12 while 10 entries are filled; if device 3 cannot be read,
    // entries 0 to 2 are filled and 3 is returned.
    while (static_cast<std::uint32_t>(i) < midiInDeviceCount && i < MaxMidiInDevices) {
        MidiInCaps caps;
        if (MidiInGetCaps(static_cast<unsigned>(i), caps) != MidiOk)
            break;
        midiInDevices[i].manufacturerId = caps.manufacturerId;
        midiInDevices[i].productId = caps.productId;
        std::memcpy(midiInDevices[i].name, caps.name, sizeof caps.name);
        midiInDevices[i].name[sizeof caps.name - 1] = '\0';
        ++i;
    }
    return i;
}

int ListMidiInDevices()
{
    if (MidiInIsOpen())
        return 0;
    const int filled = ScanMidiInDevices();
    // A device number holds for one scan only: after a new one, the earlier choice could mean
    // another device.
    selectedMidiIn = -1;
    return filled < 0 ? 0 : filled;
}

std::vector<std::string> MidiInDeviceFullNames()
{
    std::vector<std::string> names;
    for (std::uint32_t device = 0; device < midiInDeviceCount; ++device) {
        std::string name;
        // An unreadable name is left out, so places shift: with device 1 of 3 unreadable, device 2
        // stands at index 1. FindMidiInDevice needs device numbers and therefore builds its own
        // list.
        if (MidiInGetFullName(device, name) == MidiOk)
            names.push_back(std::move(name));
    }
    return names;
}

namespace {

// The names a list of full names is listed by.
std::vector<std::string> ListedNames(const std::vector<std::string>& fullNames)
{
    constexpr std::size_t Uncut = std::string::npos;
    std::vector<std::string> listed;
    for (const std::string& name : fullNames)
        listed.push_back(FitPortName(name, PortNameStyle::Jack, Uncut));
    // Uncut full names hold their address or their client's unique name: two are equal only
    // when their '?' hide different characters, and then the list's order decides.
    DistinguishFittedNames(listed, fullNames, std::vector<int>(listed.size()), Uncut);
    return listed;
}

}  // namespace

std::vector<std::string> MidiInDeviceListedNames() { return ListedNames(MidiInDeviceFullNames()); }

std::int32_t FindMidiInDevice(const std::string& name)
{
    // The empty name is refused because it would equal the entry of a device whose name cannot be
    // read.
    if (name.empty() || MidiInIsOpen() || ScanMidiInDevices() < 0)
        return -1;
    // By device number; an unreadable name stays empty, which no name given matches.
    std::vector<std::string> fullNames(midiInDeviceCount);
    for (std::uint32_t device = 0; device < midiInDeviceCount; ++device)
        MidiInGetFullName(device, fullNames[device]);
    // Full names go first, so a device is found by its own name even if another is listed by the
    // same text.
    auto at = std::find(fullNames.begin(), fullNames.end(), name);
    if (at == fullNames.end()) {
        const std::vector<std::string> listed = ListedNames(fullNames);
        // Both lists have one entry per device, so an offset in one holds in the other; with no
        // match it is the full size and gives fullNames.end().
        at = fullNames.begin() + (std::find(listed.begin(), listed.end(), name) - listed.begin());
    }
    return at == fullNames.end() ? -1 : static_cast<std::int32_t>(at - fullNames.begin());
}

MidiInNameHint MidiInNearestListedName(const std::string& name)
{
    const std::vector<std::string> listed = MidiInDeviceListedNames();
    const std::optional<std::size_t> nearest = NearestName(name, listed);
    return {FitPortName(name, PortNameStyle::Jack, std::string::npos), nearest ? listed[*nearest] : std::string()};
}

std::string MidiInDeviceShownName(std::uint32_t device)
{
    MidiInCaps caps;
    if (MidiInGetCaps(device, caps) != MidiOk)
        return {};
    caps.name[sizeof caps.name - 1] = '\0';
    return caps.name;
}

bool MidiInIsOpen() { return midiInOpen; }

int OpenMidiIn()
{
    // No input runs yet, so a pending clear is carried out here rather than at the first message.
    ApplyRequestedClear();
    midiInHandle = nullptr;
    if (MidiInOpen(midiInHandle, static_cast<unsigned>(selectedMidiIn), MidiInProc, 0) != MidiOk) {
        // Back to null, so that CloseMidiIn does not try to close a device that never opened.
        midiInHandle = nullptr;
        return -1;
    }

    std::memset(LongMessageBuffer, 0, sizeof LongMessageBuffer);
    // The service works with the header and the buffer after this function returns, so both must
    // outlive it, as globals do.
    LongMessageHeader.data = LongMessageBuffer;
    LongMessageHeader.bufferLength = sizeof LongMessageBuffer;
    LongMessageHeader.flags = 0;

    if (MidiInPrepareBuffer(midiInHandle, LongMessageHeader) != MidiOk) {
        MidiInClose(midiInHandle);
        midiInHandle = nullptr;
        return -2;
    }
    MidiInAddBuffer(midiInHandle, LongMessageHeader);
    MidiInStart(midiInHandle);

    midiInOpen = true;
    return 0;
}

void CloseMidiIn()
{
    if (midiInHandle != nullptr) {
        // Undoes OpenMidiIn from its end: input stops, the buffer is released, and only then is
        // the handle closed.
        MidiInStop(midiInHandle);
        MidiInReset(midiInHandle);
        MidiInUnprepareBuffer(midiInHandle, LongMessageHeader);

        const auto giveUpAt = std::chrono::steady_clock::now() + CloseRetryLimit;
        while (MidiInClose(midiInHandle) != MidiOk) {
            // Tested after a refusal, so at least one close is tried. Giving up leaves the handle
            // and midiInOpen set: no clear is applied beside a callback that may still run, and a
            // later call tries again.
            if (std::chrono::steady_clock::now() >= giveUpAt)
                return;
            SleepMilliseconds(1);
        }
        midiInHandle = nullptr;
    }
    midiInOpen = false;
    // No input runs any more: a clear asked for from now on waits for the next open.
    ApplyRequestedClear();
}

MidiInHealthReport MidiInHealth()
{
    MidiInHealthReport health{false};
    // A failed query reads like a closed port, and what it left in health is dropped.
    if (!midiInOpen || MidiInGetHealth(midiInHandle, health) != MidiOk)
        return {false};
    return health;
}

void MidiInProc(MidiInHandle, std::uint32_t message, std::uintptr_t, std::uintptr_t param1, std::uintptr_t param2)
{
    switch (message) {
    case MIM_DATA: {
        const auto packed = static_cast<std::uint32_t>(param1);
        ApplyRequestedClear();
        // The key first: the velocity tally's dataChanged, raised last, then covers both.
        CountKeyMessage(packed);
        CountShortMessage(packed);
        // Gets every short message, also those that neither tally counts, such as a control
        // change.
        CaptureEvent(packed, static_cast<std::uint64_t>(param2));
        break;
    }
    case MIM_OVERRUN:
    case MIM_OVERRUN_AT_LEAST:
        // Before counting, or the pending clear would wipe this loss too. Exactly 5 lost and then
        // at least 3 give messagesLost 8 and lowerBounds 1; a rest of 4 makes them 12 and 0.
        ApplyRequestedClear();
        CountLoss(lossTally.messagesLost, param1);
        if (message == MIM_OVERRUN_AT_LEAST)
            CountLoss(lossTally.lowerBounds, 1);
        CaptureLoss(message == MIM_OVERRUN ? MessagesLostMark : MessagesLostAtLeastMark, param1,
                    static_cast<std::uint64_t>(param2));
        break;
    case MIM_OVERRUN_REST:
        ApplyRequestedClear();
        CountLoss(lossTally.messagesLost, param1);
        lossTally.lowerBounds.Set(0);
        // A rest of 0 settles the figure without a further loss, so there is nothing to mark.
        if (param1 != 0)
            CaptureLoss(MessagesLostMark, param1, static_cast<std::uint64_t>(param2));
        break;
    case MIM_PERIODS_MISSED:
        ApplyRequestedClear();
        CountLoss(lossTally.periodsMissed, param1);
        CaptureLoss(PeriodsMissedMark, param1, static_cast<std::uint64_t>(param2));
        break;
    default:
        break;
    }
}
