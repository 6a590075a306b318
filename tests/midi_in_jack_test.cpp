// The port on a real MIDI service: a JACK server of the test's own, with instruments played by
// the test instrument program.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "JackPortChecks.h"
#include "JackTallyTest.h"
#include "TallyFixture.h"
#include "TestInstrument.h"
#include "capture/MidiIn.h"
#include "platform/JackGraph.h"

namespace {

using namespace std::chrono_literals;

class JackPortTest : public JackTallyTest {
protected:
    std::unique_ptr<TestInstrument> Start(const std::string& name, const std::vector<std::string>& options = {})
    {
        auto instrument = std::make_unique<TestInstrument>(name, options);
        EXPECT_TRUE(instrument->Ready()) << name << " did not open its port";
        return instrument;
    }

    // Scans and returns the list number of the device with this name, or -1.
    int ListedNumber(const std::string& name)
    {
        const int listed = ListMidiInDevices();
        for (int i = 0; i < listed; ++i)
            if (name == midiInDevices[i].name)
                return i;
        return -1;
    }

    int Open(int number)
    {
        selectedMidiIn = number;
        return OpenMidiIn();
    }

    // Opens a listed port and waits until notes from it reach our input.
    int OpenPort(const std::string& port)
    {
        const int result = Open(ListedNumber(port));
        if (result == 0) {
            EXPECT_EQ(SettledConnections(*graph, OurInput(), {port}), std::vector<std::string>{port});
        }
        return result;
    }

};

TEST_F(JackPortTest, OpensTheListedInstrumentAndCountsItsNotesExactly)
{
    auto keys = Start("keys", {"--pattern", "mixed", "--count", "300", "--seed", "11"});
    auto pads = Start("pads", {"--pattern", "mixed", "--count", "300", "--seed", "12"});

    EXPECT_EQ(ListMidiInDevices(), 2);
    EXPECT_EQ(midiInDeviceCount, 2u);
    const int number = ListedNumber("pads:out");
    ASSERT_GE(number, 0);
    ASSERT_EQ(Open(number), 0);
    EXPECT_TRUE(MidiInIsOpen());
    const std::vector<std::string> padsPort{"pads:out"};
    EXPECT_EQ(SettledConnections(*graph, OurInput(), padsPort), padsPort);

    ASSERT_TRUE(keys->Play());
    const auto sent = pads->Play();
    ASSERT_TRUE(sent);
    ASSERT_GT(sent->on, 0u);
    EXPECT_TRUE(WaitForNotes(sent->on + sent->off));
    EXPECT_EQ(TallyHits(), sent->hits);
    EXPECT_EQ(velocityTally.totalNotesOn.load(), sent->on);
    EXPECT_EQ(velocityTally.totalNotesOff.load(), sent->off);
}

TEST_F(JackPortTest, CloseStopsCountingAndReopeningAccumulates)
{
    auto sweep = Start("sweep", {"--pattern", "sweep", "--count", "127"});
    ASSERT_EQ(OpenPort("sweep:out"), 0);
    ASSERT_TRUE(sweep->Play());
    ASSERT_TRUE(WaitForNotes(254));
    Hits once{};
    once.fill(1);
    once[0] = 127;
    EXPECT_EQ(TallyHits(), once);

    CloseMidiIn();
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_TRUE(SettledConnections(*graph, sweep->Port(), {}).empty());
    ASSERT_TRUE(sweep->Play());
    std::this_thread::sleep_for(200ms);  // some forty periods in which a stray note would arrive
    EXPECT_EQ(TallyHits(), once);

    ASSERT_EQ(OpenPort("sweep:out"), 0);
    ASSERT_TRUE(sweep->Play());
    EXPECT_TRUE(WaitForNotes(2 * 254));
    Hits twice{};
    twice.fill(2);
    twice[0] = 254;
    EXPECT_EQ(TallyHits(), twice);
}

TEST_F(JackPortTest, InstrumentQuittingWhileOpenLeavesAPortThatCloses)
{
    auto keys = Start("keys", {"--pattern", "random", "--count", "50"});
    ASSERT_EQ(OpenPort("keys:out"), 0);
    const auto sent = keys->Play();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(WaitForNotes(sent->on + sent->off));

    ASSERT_TRUE(keys->Quit());
    std::this_thread::sleep_for(50ms);
    CloseMidiIn();
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_TRUE(OurInputs(*graph).empty());
    EXPECT_EQ(ListMidiInDevices(), 0);
    EXPECT_EQ(ListedNumber("keys:out"), -1);
    EXPECT_EQ(TallyHits(), sent->hits);
}

// The server ending by itself (TERM) or dying (KILL) while a port is open: a scan meanwhile
// finds nothing, close comes back at once (this checks for a hang, not a speed), and so does
// the next scan; once a new server of the name runs, a scan finds its ports and they count.
// One server per case: libjack serves one server per process while any client of it is open.
class JackServerGoneTest : public JackPortTest, public testing::WithParamInterface<int> {};

TEST_P(JackServerGoneTest, PortStillClosesAndTheNextServerIsFound)
{
    auto keys = Start("keys");
    ASSERT_EQ(OpenPort("keys:out"), 0);
    ASSERT_TRUE(keys->Play());
    EXPECT_TRUE(WaitForNotes(254));

    server.Kill(GetParam());
    std::this_thread::sleep_for(50ms);  // for libjack to notice
    EXPECT_EQ(ScanMidiInDevices(), -1);
    const auto start = std::chrono::steady_clock::now();
    CloseMidiIn();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_EQ(ListMidiInDevices(), 0);

    server.Restart();
    ASSERT_TRUE(server.Ready()) << server.Output();
    ClearVelocityData();
    auto pads = Start("pads", {"--pattern", "random", "--count", "40"});
    ASSERT_EQ(OpenPort("pads:out"), 0);
    const auto sent = pads->Play();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(WaitForNotes(sent->on + sent->off));
    EXPECT_EQ(TallyHits(), sent->hits);
}

INSTANTIATE_TEST_SUITE_P(Signals, JackServerGoneTest, testing::Values(SIGTERM, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? "Stopped" : "Killed";
                         });

// JACK gives a new port the lowest free slot, so a port that starts after another has ended
// can take the ended one's place in the list.
TEST_F(JackPortTest, ChosenPortGoneBeforeOpenFailsAndOpensNothingElse)
{
    auto keys = Start("keys");
    const int number = ListedNumber("keys:out");
    ASSERT_EQ(number, 0);
    ASSERT_TRUE(keys->Quit());
    auto pads = Start("pads");
    ASSERT_EQ(graph->MidiSources(), std::vector<std::string>{"pads:out"});

    EXPECT_EQ(Open(number), -1);
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_TRUE(OurInputs(*graph).empty());
    EXPECT_TRUE(SettledConnections(*graph, "pads:out", {}).empty());
    ASSERT_TRUE(pads->Play());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(NotesCounted(), 0u);
}

TEST_F(JackPortTest, PortAppearingBeforeOpenDoesNotChangeWhatIsOpened)
{
    auto early = Start("early");
    auto keys = Start("keys", {"--pattern", "random", "--count", "100", "--seed", "3"});
    ASSERT_TRUE(early->Quit());
    const int number = ListedNumber("keys:out");
    ASSERT_EQ(number, 0);
    auto pads = Start("pads", {"--pattern", "random", "--count", "100", "--seed", "4"});
    ASSERT_EQ(graph->MidiSources(), (std::vector<std::string>{"pads:out", "keys:out"})) << "the list shifted";

    ASSERT_EQ(Open(number), 0);
    const std::vector<std::string> keysPort{"keys:out"};
    EXPECT_EQ(SettledConnections(*graph, OurInput(), keysPort), keysPort);
    ASSERT_TRUE(pads->Play());
    const auto sent = keys->Play();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(WaitForNotes(sent->on + sent->off));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(TallyHits(), sent->hits);
}

// Everything the program does with MIDI prints nothing, with a server and without one.
TEST(JackSilence, ScanOpenAndClosePrintNothing)
{
    {
        JackServer server(QUORVATH_JACK_SERVER);
        ASSERT_TRUE(server.Ready()) << server.Output();
        TestInstrument keys("keys", {});
        ASSERT_TRUE(keys.Ready());
        ChildProcess probe({QUORVATH_SILENT_PROBE}, ChildProcess::Errors::WithOutput);
        EXPECT_EQ(probe.ReadAll(10s), "");
        const auto status = probe.Wait(10s);
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1) << "lists the instrument and opens it";
    }
    // The server above has gone, and its name is still the default one.
    ChildProcess probe({QUORVATH_SILENT_PROBE}, ChildProcess::Errors::WithOutput);
    EXPECT_EQ(probe.ReadAll(10s), "");
    const auto status = probe.Wait(10s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "lists nothing";
}

}  // namespace
