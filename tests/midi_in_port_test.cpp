// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "FakeMidiInService.h"
#include "TallyFixture.h"
#include "capture/MidiIn.h"

namespace {

using platform::FakeMidiInService;
using Calls = std::vector<std::string>;

// Runs the MIDI input code against a fake service and checks return codes, the device table, the
// note counters and the exact order of service calls. SetUp installs the fake after the base
// set-up, and TearDown closes the port while the fake is still in place. A test sets a device
// list, lists it, picks selectedMidiIn and opens, in that order, because listing is expected to
// reset the selection to -1. The fake records each call as text until ForgetCalls, so a test
// forgets the preparatory calls before it compares a sequence.
class PortTest : public TallyTest {
protected:
    void SetUp() override
    {
        TallyTest::SetUp();
        platform::UseMidiInService(&fake);
    }
    void TearDown() override
    {
        // Refusals left over from a test come off first; with them pending, the close below would
        // retry for about a second and leave the port open.
        fake.RefuseCloses(0);
        CloseMidiIn();
        // The fake is a member and dies with the fixture, so its pointer is withdrawn here, after
        // the last close that needs it.
        platform::UseMidiInService(nullptr);
    }

    void Devices(std::vector<FakeMidiInService::Device> devices) { fake.SetDevices(std::move(devices)); }

    // The selection is set after listing, which would reset it. A failed ASSERT leaves only this
    // helper, not the calling test.
    void OpenDevice(int device)
    {
        ListMidiInDevices();
        selectedMidiIn = device;
        ASSERT_EQ(OpenMidiIn(), 0);
        fake.ForgetCalls();
    }

    // Messages are packed with the status in the low byte: 0x00403C90 is status 0x90, key 0x3C,
    // velocity 0x40 (64). Waiting for delivery lets the caller read the counters straight
    // afterwards.
    void Play(const std::vector<std::uint32_t>& messages)
    {
        fake.Send(messages);
        fake.WaitUntilDelivered();
    }

    FakeMidiInService fake;
};

TEST_F(PortTest, ScanFillsTheTableInDeviceOrder)
{
    Devices({{"Keys"}, {"Pads"}});
    selectedMidiIn = 1;
    EXPECT_EQ(ListMidiInDevices(), 2);
    EXPECT_EQ(selectedMidiIn, -1);
    EXPECT_EQ(midiInDeviceCount, 2u);
    EXPECT_STREQ(midiInDevices[0].name, "Keys");
    EXPECT_STREQ(midiInDevices[1].name, "Pads");
    EXPECT_STREQ(midiInDevices[2].name, "");
}

// The result counts the names read before the failure (1), while midiInDeviceCount keeps the
// number the service reported (3). The third device is never asked for.
TEST_F(PortTest, ScanStopsAtTheFirstUnreadableDevice)
{
    Devices({{"A"}, {"B", false}, {"C"}});
    EXPECT_EQ(ScanMidiInDevices(), 1);
    EXPECT_EQ(midiInDeviceCount, 3u);
    EXPECT_STREQ(midiInDevices[0].name, "A");
    EXPECT_STREQ(midiInDevices[1].name, "");
    EXPECT_STREQ(midiInDevices[2].name, "");
    EXPECT_EQ(fake.Calls(), (Calls{"count", "caps 0", "caps 1"}));
}

TEST_F(PortTest, TableHoldsTenOfTwelveDevices)
{
    std::vector<FakeMidiInService::Device> devices;
    for (int i = 0; i < 12; ++i)
        devices.push_back({"Device " + std::to_string(i)});
    Devices(devices);
    EXPECT_EQ(ScanMidiInDevices(), 10);
    EXPECT_EQ(midiInDeviceCount, 12u);
    EXPECT_STREQ(midiInDevices[9].name, "Device 9");
}

// With no device the scan gives -1 and the list turns that into 0. An unreadable first device also
// lists as 0, yet the count stays 2.
TEST_F(PortTest, NoDeviceOrAnUnreadableFirstOneListsNothing)
{
    Devices({});
    EXPECT_EQ(ScanMidiInDevices(), -1);
    EXPECT_EQ(ListMidiInDevices(), 0);

    Devices({{"A", false}, {"B"}});
    EXPECT_EQ(ListMidiInDevices(), 0);
    EXPECT_EQ(midiInDeviceCount, 2u);
}

// Entry 1 must be cleared although the second scan finds just one device, or "B" would linger.
TEST_F(PortTest, ScanReplacesNamesOfAnEarlierScan)
{
    Devices({{"Long device name"}, {"B"}});
    ScanMidiInDevices();
    Devices({{"X"}});
    EXPECT_EQ(ScanMidiInDevices(), 1);
    EXPECT_STREQ(midiInDevices[0].name, "X");
    EXPECT_STREQ(midiInDevices[1].name, "");
}

TEST_F(PortTest, ListWhileOpenChangesNothing)
{
    Devices({{"A"}, {"B"}});
    OpenDevice(1);
    Devices({{"C"}});
    EXPECT_EQ(ListMidiInDevices(), 0);
    EXPECT_EQ(selectedMidiIn, 1);
    EXPECT_EQ(midiInDeviceCount, 2u);
    EXPECT_STREQ(midiInDevices[1].name, "B");
    EXPECT_TRUE(fake.Calls().empty());
}

// The buffer is prepared and queued before input starts. On closing, reset comes before unprepare
// because, as in the Windows multimedia API, a buffer still queued cannot be unprepared.
TEST_F(PortTest, OpenAndCloseCallTheServiceInOrder)
{
    Devices({{"A"}, {"B"}});
    ListMidiInDevices();
    selectedMidiIn = 1;
    fake.ForgetCalls();
    EXPECT_EQ(OpenMidiIn(), 0);
    EXPECT_TRUE(MidiInIsOpen());
    EXPECT_EQ(fake.OpenedDevice(), 1u);
    EXPECT_EQ(fake.Calls(), (Calls{"open 1", "prepare", "add buffer", "start"}));
    EXPECT_EQ(LongMessageHeader.data, LongMessageBuffer);
    EXPECT_EQ(LongMessageHeader.bufferLength, 1024u);

    fake.ForgetCalls();
    CloseMidiIn();
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_FALSE(fake.DeviceIsOpen());
    EXPECT_EQ(fake.Calls(), (Calls{"stop", "reset", "unprepare", "close"}));
}

TEST_F(PortTest, RefusedOpenLeavesThePortClosed)
{
    Devices({{"A"}});
    ListMidiInDevices();
    selectedMidiIn = 0;
    fake.RefuseOpens(1);
    EXPECT_EQ(OpenMidiIn(), -1);
    EXPECT_FALSE(MidiInIsOpen());

    selectedMidiIn = 5;  // names no device
    EXPECT_EQ(OpenMidiIn(), -1);
    EXPECT_FALSE(MidiInIsOpen());

    fake.ForgetCalls();
    CloseMidiIn();
    EXPECT_TRUE(fake.Calls().empty()) << "nothing to close";
}

// Result -2 tells a refused prepare from a refused open (-1). The single close is itself refused
// here, and still there is no retry and the port counts as closed.
TEST_F(PortTest, RefusedPrepareClosesExactlyOnce)
{
    Devices({{"A"}});
    ListMidiInDevices();
    selectedMidiIn = 0;
    fake.RefusePrepares(1);
    fake.RefuseCloses(5);
    fake.ForgetCalls();
    EXPECT_EQ(OpenMidiIn(), -2);
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_EQ(fake.Calls(), (Calls{"open 0", "prepare", "close"}));
}

// Three refusals and one acceptance make four closes; stop, reset and unprepare are not repeated.
TEST_F(PortTest, RefusedCloseIsRetriedUntilAccepted)
{
    Devices({{"A"}});
    OpenDevice(0);
    fake.RefuseCloses(3);
    CloseMidiIn();
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_FALSE(fake.DeviceIsOpen());
    EXPECT_EQ(fake.Calls(), (Calls{"stop", "reset", "unprepare", "close", "close", "close", "close"}));
}

// A close that is refused for ever gives up after about a second and leaves the port open,
// because its callback may still run; a later close can still succeed.
TEST_F(PortTest, CloseRefusedForEverGivesUpAndStaysOpen)
{
    Devices({{"A"}});
    OpenDevice(0);
    fake.RefuseCloses(1 << 30);
    const auto start = std::chrono::steady_clock::now();
    CloseMidiIn();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the retries really went on for about a second; the upper one
    // leaves room for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_TRUE(MidiInIsOpen());
    EXPECT_TRUE(fake.DeviceIsOpen());

    fake.RefuseCloses(0);
    CloseMidiIn();
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_FALSE(fake.DeviceIsOpen());
}

TEST_F(PortTest, NotesAreCountedOnlyWhileOpenAndAccumulateOverReopens)
{
    Devices({{"A"}});
    Play({0x00403C90});  // before any open
    OpenDevice(0);
    // The note-on with velocity 0 and the note-off with velocity 64 both count at index 0, hence 2
    // there. The controller message 0x007F07B0 counts nowhere, so two notes on remain, at 64 and
    // 100.
    Play({0x00403C90, 0x00003C90, 0x00403C80, 0x007F07B0, 0x00643C91});
    EXPECT_EQ(velocityTally.velocityHits[64].load(), 1u);
    EXPECT_EQ(velocityTally.velocityHits[100].load(), 1u);
    EXPECT_EQ(velocityTally.velocityHits[0].load(), 2u);
    EXPECT_EQ(velocityTally.totalNotesOn.load(), 2u);

    CloseMidiIn();
    Play({0x00403C90});
    EXPECT_EQ(velocityTally.velocityHits[64].load(), 1u);

    // Opening again must not clear the tally: index 64 goes from 1 to 2 and the notes on from 2 to
    // 3.
    OpenDevice(0);
    Play({0x00403C90});
    EXPECT_EQ(velocityTally.velocityHits[64].load(), 2u);
    EXPECT_EQ(velocityTally.totalNotesOn.load(), 3u);
}

// The same note-on data goes with each message type, so the type alone decides whether it is
// counted. The callback is called directly, with no port open.
TEST_F(PortTest, CallbackCountsOnlyShortMessages)
{
    for (std::uint32_t message : {platform::MIM_OPEN, platform::MIM_CLOSE, platform::MIM_LONGDATA,
                                  platform::MIM_ERROR, platform::MIM_LONGERROR, platform::MIM_MOREDATA, 0u})
        MidiInProc(nullptr, message, 0, 0x00403C90, 0);
    EXPECT_EQ(velocityTally.velocityHits[64].load(), 0u);
    EXPECT_FALSE(velocityTally.dataChanged.load());
    MidiInProc(nullptr, platform::MIM_DATA, 0, 0x00403C90, 1234);
    EXPECT_EQ(velocityTally.velocityHits[64].load(), 1u);
}

}  // namespace
