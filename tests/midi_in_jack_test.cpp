// SPDX-License-Identifier: GPL-3.0-or-later
// The port on a real MIDI service: a JACK server of the test's own, with instruments played by
// the test instrument program.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "JackLook.h"
#include "JackPortChecks.h"
#include "JackSource.h"
#include "JackTallyTest.h"
#include "TallyFixture.h"
#include "TestInstrument.h"
#include "capture/EventRing.h"
#include "capture/LossTally.h"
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
            AwaitLinksLive();
        }
        return result;
    }

    // The source of this client name starts again: the input connects to it by itself and counts
    // what it plays. The tally then holds note 41, played before the source went, note 42, played
    // now, and nothing else.
    void ExpectSourceBackAndCounted(std::unique_ptr<JackSource>& source, const std::string& client)
    {
        source = std::make_unique<JackSource>(client, "out");
        ASSERT_TRUE(source->Ready());
        EXPECT_TRUE(Eventually([] { return !MidiInHealth().sourceGone; }));
        ASSERT_TRUE(OurInputConnectedTo(client + ":out"));
        AwaitLinksLive();
        source->SendNoteOn(42);
        EXPECT_TRUE(WaitForNotes(2));
        ASSERT_TRUE(source->Cycles(3));  // for a note too many to come
        Hits expected{};
        expected[41] = 1;
        expected[42] = 1;
        EXPECT_EQ(TallyHits(), expected);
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

// A device that plays the moment it sees the connection, as a drum module sending its pads'
// settings does: nothing it sends is lost between the connection and the start of counting.
TEST_F(JackPortTest, NotesSentTheMomentTheInputConnectsAreCounted)
{
    JackSource source("eager", "out");
    ASSERT_TRUE(source.Ready());
    std::vector<std::vector<std::uint8_t>> burst;
    Hits expected{};
    for (int i = 0; i < 600; ++i) {
        const auto velocity = static_cast<std::uint8_t>(1 + i % 127);
        burst.push_back({0x90, 60, velocity});
        ++expected[velocity];
    }
    source.SendWhenConnected(burst);
    ASSERT_EQ(Open(ListedNumber("eager:out")), 0);
    EXPECT_TRUE(WaitForNotes(burst.size()));
    ASSERT_TRUE(source.Cycles(3));  // for a note too many to come
    EXPECT_EQ(TallyHits(), expected);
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
    ASSERT_TRUE(PeriodsPass(3));  // for a stray note to come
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
    EXPECT_TRUE(Eventually([] { return MidiInHealth().sourceGone; }));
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

    // The test's look at the graph is a client of the old server: PipeWire's libjack would go on
    // showing that server's connections.
    graph.reset();
    clock.reset();
    server.Kill(GetParam());
    EXPECT_TRUE(Eventually([] { return ScanMidiInDevices() == -1; }));
    const auto start = std::chrono::steady_clock::now();
    CloseMidiIn();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_EQ(ListMidiInDevices(), 0);

    server.Restart();
    ASSERT_TRUE(server.Ready()) << server.Output();
    graph = platform::JackGraph::Open("quorvath-test-look");
    ASSERT_NE(graph, nullptr);
    ClearVelocityData();
    auto pads = Start("pads", {"--pattern", "random", "--count", "40"});
    ASSERT_EQ(OpenPort("pads:out"), 0);
    const auto sent = pads->Play();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(WaitForNotes(sent->on + sent->off));
    EXPECT_EQ(TallyHits(), sent->hits);
}

// The server goes and a new one of the name starts, and the source with it: the input, open
// all along, comes back on the new server by itself and counts the source's notes; scans and
// opens work again.
TEST_P(JackServerGoneTest, InputComesBackWithTheServerAndItsSource)
{
    auto source = std::make_unique<JackSource>("comeback", "out");
    ASSERT_TRUE(source->Ready());
    ASSERT_EQ(OpenPort("comeback:out"), 0);
    source->SendNoteOn(41);
    ASSERT_TRUE(WaitForNotes(1));

    // The test's own clients go while the server runs: libjack may free a client that lost its
    // server before that client has heard of it.
    source.reset();
    graph.reset();
    clock.reset();
    server.Kill(GetParam());
    EXPECT_TRUE(Eventually([] { return MidiInHealth().sourceGone; }));
    server.Restart();
    ASSERT_TRUE(server.Ready()) << server.Output();
    graph = platform::JackGraph::Open("quorvath-test-look");
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(MidiInIsOpen());
    ASSERT_NO_FATAL_FAILURE(ExpectSourceBackAndCounted(source, "comeback"));

    EXPECT_EQ(ScanMidiInDevices(), 1);
    CloseMidiIn();
    EXPECT_TRUE(OurInput().empty());
    ASSERT_EQ(OpenPort("comeback:out"), 0);
    source->SendNoteOn(43);
    EXPECT_TRUE(WaitForNotes(3));
}

// The server dies and a new one of the name starts but stops answering (SIGSTOP) while the input
// looks for it: closing the input comes back within the bound all the same, and once the server
// goes on, a scan and an open work and count.
TEST_F(JackPortTest, ClosingWhileTheNextServerStallsComesBackInTime)
{
    auto source = std::make_unique<JackSource>("comeback", "out");
    ASSERT_TRUE(source->Ready());
    ASSERT_EQ(OpenPort("comeback:out"), 0);
    source.reset();
    graph.reset();
    clock.reset();
    server.Kill(SIGKILL);
    EXPECT_TRUE(Eventually([] { return MidiInHealth().sourceGone; }));
    server.Restart();
    ASSERT_TRUE(server.Ready()) << server.Output();
    // A look from a process of its own, which a stalled server does not hold up.
    JackLook look;
    ASSERT_TRUE(look.Ready());
    server.Pause();
    // The input asks the stalled server for a client and waits for its answer, or it had its
    // client there just before the server stalled, which a close must then wait for.
    EXPECT_TRUE(Eventually([&] {
        const std::vector<std::string> ports = look.Ports();
        return server.WaitingClients() > 0 || std::any_of(ports.begin(), ports.end(), IsOurInput);
    }));

    const auto start = std::chrono::steady_clock::now();
    CloseMidiIn();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(MidiInIsOpen());
    server.Resume();

    source = std::make_unique<JackSource>("comeback", "out");
    ASSERT_TRUE(source->Ready());
    graph = platform::JackGraph::Open("quorvath-test-look");
    ASSERT_NE(graph, nullptr);
    int number = -1;
    EXPECT_TRUE(Eventually([&] { return (number = ListedNumber("comeback:out")) == 0; }));
    ASSERT_EQ(Open(number), 0);
    ASSERT_TRUE(OurInputConnectedTo("comeback:out"));
    ASSERT_EQ(OurInputs(*graph).size(), 1u);
    source->SendNoteOn(42);
    EXPECT_TRUE(WaitForNotes(1));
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
    ASSERT_TRUE(PeriodsPass(3));  // for a stray note to come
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
    ASSERT_TRUE(PeriodsPass(3));  // for a note too many to come
    EXPECT_EQ(TallyHits(), sent->hits);
}

// The sources are listed in the server's order (every one a program's port here, so Software),
// and never a port of our own, also while our input is open.
TEST_F(JackPortTest, ListsTheServersOrderAndNoPortOfOurs)
{
    auto a = Start("a");
    auto b = Start("b");
    auto c = Start("c");
    ASSERT_EQ(OpenPort("b:out"), 0);
    const std::vector<std::string> order = graph->MidiSources();
    ASSERT_EQ(order.size(), 3u);
    ASSERT_EQ(ScanMidiInDevices(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(midiInDevices[i].name, order[static_cast<std::size_t>(i)]);
    ASSERT_EQ(OurInputs(*graph).size(), 1u);
}

// Events as a broken or hostile sender may put them on a JACK port, each case in one period and
// followed by notes: only complete, well-formed notes count, and nothing hides a note after it.
TEST_F(JackPortTest, OnlyWellFormedNotesCountAndNothingHidesTheNextNote)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        std::vector<Bytes> events;
        std::vector<std::pair<int, std::uint64_t>> hits;  // velocity, count; notes off at 0
        std::uint64_t on, off;
    };
    Bytes longSysEx{0xF0};
    longSysEx.insert(longSysEx.end(), 20 * 1024, 0x55);
    Bytes longSysExEnded = longSysEx;
    longSysExEnded.push_back(0xF7);
    const std::vector<Case> cases = {
        {"truncated notes", {{0x90}, {0x90, 0x40}, {0x80}, {0x80, 0x40}, {0x90, 0x40, 33}}, {{33, 1}}, 1, 0},
        {"note on cut by a program change", {{0x90, 0xC0, 0x40}, {0x90, 0x41, 34}}, {{34, 1}}, 1, 0},
        {"clock inside a note on", {{0x90, 0xF8, 0x40, 0x50}}, {{0x50, 1}}, 1, 0},
        {"running status in one event", {{0x90, 0x40, 0x50, 0x41, 0x51, 0x42, 0x00}}, {{0x50, 1}, {0x51, 1}, {0, 1}}, 2, 1},
        {"unterminated sysex", {{0xF0, 0x01, 0x02, 0x03}, {0x90, 0x40, 35}, {0x80, 0x40, 0x00}}, {{35, 1}, {0, 1}}, 1, 1},
        {"sysex split over events", {{0xF0, 0x7E, 0x7F, 0x06}, {0x01, 0x40, 0x50, 0xF7}, {0x90, 0x40, 36}}, {{36, 1}}, 1, 0},
        {"sysex ended by a note in its event", {{0xF0, 0x01, 0x02, 0x90, 0x40, 37}}, {{37, 1}}, 1, 0},
        {"stray sysex end", {{0xF7}, {0x90, 0x40, 38}}, {{38, 1}}, 1, 0},
        {"20 KB sysex, unterminated", {longSysEx, {0x90, 0x40, 39}}, {{39, 1}}, 1, 0},
        {"20 KB sysex", {longSysExEnded, {0x90, 0x40, 40}}, {{40, 1}}, 1, 0},
    };
    JackSource source("raw", "out");
    ASSERT_TRUE(source.Ready());
    ASSERT_EQ(OpenPort("raw:out"), 0);
    for (const Case& c : cases) {
        ClearVelocityData();
        ASSERT_TRUE(source.SendEvents(c.events)) << c.name << " did not fit in a period";
        WaitForNotes(c.on + c.off);
        ASSERT_TRUE(source.Cycles(3)) << c.name;  // for a note too many to come
        Hits expected{};
        for (auto [velocity, count] : c.hits)
            expected[static_cast<std::size_t>(velocity)] = count;
        EXPECT_EQ(TallyHits(), expected) << c.name;
        EXPECT_EQ(velocityTally.totalNotesOn.load(), c.on) << c.name;
        EXPECT_EQ(velocityTally.totalNotesOff.load(), c.off) << c.name;
    }
}

// The source's program ends and starts again: the input stays open and says its source has gone
// meanwhile, and connects to the new port of the same name by itself.
TEST_F(JackPortTest, InputConnectsAgainWhenItsSourceComesBack)
{
    auto source = std::make_unique<JackSource>("comeback", "out");
    ASSERT_TRUE(source->Ready());
    ASSERT_EQ(OpenPort("comeback:out"), 0);
    EXPECT_FALSE(MidiInHealth().sourceGone);
    source->SendNoteOn(41);
    ASSERT_TRUE(WaitForNotes(1));

    source.reset();
    EXPECT_TRUE(Eventually([] { return MidiInHealth().sourceGone; }));
    EXPECT_TRUE(MidiInIsOpen());

    auto other = std::make_unique<JackSource>("bystander", "out");
    ASSERT_TRUE(other->Ready());
    source = std::make_unique<JackSource>("comeback", "out");
    ASSERT_TRUE(source->Ready());
    EXPECT_TRUE(Eventually([] { return !MidiInHealth().sourceGone; }));
    ASSERT_TRUE(OurInputConnectedTo("comeback:out"));
    AwaitLinksLive();
    other->SendNoteOn(50);
    source->SendNoteOn(42);
    EXPECT_TRUE(WaitForNotes(2));
    ASSERT_TRUE(source->Cycles(3));  // for a note too many to come
    Hits expected{};
    expected[41] = 1;
    expected[42] = 1;
    EXPECT_EQ(TallyHits(), expected);
}

// Another client's port that has the source's full name as an alias, while the source has gone:
// JACK finds ports by their aliases too, but the input follows the source's real name only, so
// it never connects to that port nor counts its notes, and connects to the source once it is back.
TEST_F(JackPortTest, APortWithTheSourcesNameOnlyAsAnAliasIsNeverConnected)
{
    auto source = std::make_unique<JackSource>("comeback", "out");
    ASSERT_TRUE(source->Ready());
    ASSERT_EQ(OpenPort("comeback:out"), 0);
    source->SendNoteOn(41);
    ASSERT_TRUE(WaitForNotes(1));
    source.reset();
    EXPECT_TRUE(Eventually([] { return MidiInHealth().sourceGone; }));

    auto impostor = std::make_unique<JackSource>("impostor", "out", "comeback:out");
    ASSERT_TRUE(impostor->Ready());
    // A port appearing after the alias was set has the input look for its source again.
    JackSource bystander("bystander", "out");
    ASSERT_TRUE(bystander.Ready());
    // The input has looked since the bystander came once it has cut a connection made after that.
    ASSERT_TRUE(graph->Connect("bystander:out", OurInput()));
    EXPECT_TRUE(SettledConnections(*graph, OurInput(), {}).empty());
    impostor->SendNoteOn(50);
    ASSERT_TRUE(impostor->Cycles(3));  // for its note to come, were it connected
    EXPECT_TRUE(graph->ConnectionsOf(OurInput()).empty());
    EXPECT_EQ(NotesCounted(), 1u);
    EXPECT_TRUE(MidiInHealth().sourceGone);

    // JACK gives no port the source's name while another answers to it.
    impostor.reset();
    ExpectSourceBackAndCounted(source, "comeback");
}

// Another client connects its port to our input, as jack_connect does, while the source is
// connected and while it has gone: nothing it sends is counted, the connection is cut, and the
// source's notes are counted exactly.
TEST_F(JackPortTest, AnotherClientConnectingToOurInputAddsNothing)
{
    auto source = std::make_unique<JackSource>("chosen", "out");
    JackSource intruder("intruder", "out");
    ASSERT_TRUE(source->Ready());
    ASSERT_TRUE(intruder.Ready());
    ASSERT_EQ(OpenPort("chosen:out"), 0);
    const std::string input = OurInput();
    const auto intrude = [&] {
        EXPECT_TRUE(graph->Connect("intruder:out", input));
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(intruder.SendEvents({{0x90, 60, 50}}));  // one note a period
    };
    const std::vector<std::string> chosen{"chosen:out"};

    intrude();
    EXPECT_EQ(SettledConnections(*graph, input, chosen), chosen);
    source->SendNoteOn(41);
    EXPECT_TRUE(WaitForNotes(1));

    source.reset();
    EXPECT_TRUE(Eventually([] { return MidiInHealth().sourceGone; }));
    intrude();
    EXPECT_TRUE(SettledConnections(*graph, input, {}).empty());
    ExpectSourceBackAndCounted(source, "chosen");
}

// A sender whose events do not all fit in one period's buffer sends the rest in the next periods
// and loses nothing. JACK counts its refused writes on the port it reads from, but that is no
// loss of ours: every note is counted and nothing is reported lost.
TEST_F(JackPortTest, ASenderThatRetriesWhatDidNotFitIsCountedExactlyAndLosesNothing)
{
    JackSource source("burst", "out");
    ASSERT_TRUE(source.Ready());
    ASSERT_EQ(OpenPort("burst:out"), 0);
    std::vector<std::vector<std::uint8_t>> events;
    Hits expected{};
    for (int i = 0; i < 8000; ++i) {
        const auto velocity = static_cast<std::uint8_t>(1 + i % 127);
        events.push_back({0x90, 60, velocity});
        ++expected[velocity];
    }
    const int refused = source.SendEventsRetrying(events);
    ASSERT_GT(refused, 0) << "all fitted in one period: nothing was retried";
    EXPECT_TRUE(WaitForNotes(events.size()));
    ASSERT_TRUE(source.Cycles(3));  // for a note too many to come
    EXPECT_EQ(TallyHits(), expected);
    EXPECT_EQ(lossTally.messagesLost.load(), 0u);
}

// The instrument plays its notes paced, and as a burst of a thousand a period, to our input and
// to jack_midi_dump at once. jackd (synchronous here) waits for every client and passes every
// note, and each is counted exactly. PipeWire runs its graph as JACK's asynchronous mode does,
// dropping what a late client misses, and drops notes of a burst on its own besides: there we
// count no fewer than jack_midi_dump gets from the same port, and never a note not played.
TEST_F(JackPortTest, NotesPacedOrInABurstAreCountedAtLeastAsFullyAsJackMidiDumpGetsThem)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"paced", {"--count", "3000", "--rate", "20000"}},
        {"burst", {"--count", "9000"}},  // within the tally's bound
    };
    const bool exact = !server.IsPipeWire();
    for (const Case& c : cases) {
        ClearVelocityData();
        std::vector<std::string> options{"--pattern", "burst"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        auto instrument = Start(c.name, options);
        ChildProcess dump({"/usr/bin/jack_midi_dump"});
        // jackd connects a client's port once that client is active, a moment after the port appears.
        ASSERT_TRUE(Eventually([&] { return graph->Connect(instrument->Port(), "midi-monitor:input"); })) << c.name;
        ASSERT_EQ(OpenPort(instrument->Port()), 0) << c.name;
        ASSERT_TRUE(Eventually([&] { return graph->ConnectionsOf(instrument->Port()).size() == 2; })) << c.name;

        const auto sent = instrument->Play();
        ASSERT_TRUE(sent) << c.name;
        if (exact) {
            EXPECT_TRUE(WaitForNotes(sent->on)) << c.name;
        }
        ASSERT_TRUE(PeriodsPass(5)) << c.name;  // for the last periods to reach both
        dump.Signal(SIGINT);
        const std::string dumped = dump.ReadAll(5s);
        ASSERT_TRUE(dump.Wait(5s)) << c.name << ": jack_midi_dump did not end, and its name stays taken";
        std::uint64_t theirs = 0;
        for (auto at = dumped.find("note on"); at != std::string::npos; at = dumped.find("note on", at + 1))
            ++theirs;

        const Hits ours = TallyHits();
        const std::uint64_t counted = velocityTally.totalNotesOn.load();
        EXPECT_GE(counted, theirs) << c.name;
        for (std::size_t v = 0; v < ours.size(); ++v)
            EXPECT_LE(ours[v], sent->hits[v]) << c.name << ": velocity " << v;
        if (exact) {
            EXPECT_EQ(ours, sent->hits) << c.name;
        }
        RecordProperty(std::string(c.name) + "_sent_counted_dumped",
                       std::to_string(sent->on) + " " + std::to_string(counted) + " " + std::to_string(theirs));
        CloseMidiIn();
    }
}

// Another client holding the names our input would take (the program's name, and that name with
// our process id) does not keep the input from opening, nor gets its notes.
TEST_F(JackPortTest, ClientsHoldingOurNamesDoNotBlockTheOpen)
{
    JackSource squatter("Oxtarel Quorvath", "input");
    JackSource squatterWithPid("Oxtarel Quorvath " + std::to_string(getpid()), "input");
    ASSERT_TRUE(squatter.Ready());
    ASSERT_TRUE(squatterWithPid.Ready());
    auto keys = Start("keys", {"--pattern", "random", "--count", "40"});
    ASSERT_EQ(OpenPort("keys:out"), 0);
    const auto sent = keys->Play();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(WaitForNotes(sent->on + sent->off));
    EXPECT_EQ(TallyHits(), sent->hits);
}

// A server that stops answering (SIGSTOP) during a scan, an open or a close: each comes back
// within the bound, the open failing, the close closing; once the server goes on, a new scan
// and open work and count.
class JackServerStalledTest : public JackPortTest, public testing::WithParamInterface<const char*> {
protected:
    // Runs an action and tells how long it took.
    template <typename Action>
    static std::chrono::steady_clock::duration Timed(Action action)
    {
        const auto start = std::chrono::steady_clock::now();
        action();
        return std::chrono::steady_clock::now() - start;
    }
};

TEST_P(JackServerStalledTest, ComesBackInTimeAndWorksOnceTheServerGoesOn)
{
    const std::string during = GetParam();
    auto keys = Start("keys", {"--pattern", "random", "--count", "40", "--seed", "5"});
    if (during == "close") {
        ASSERT_EQ(OpenPort("keys:out"), 0);
    }
    const int number = ListedNumber("keys:out");
    ASSERT_EQ(number, during == "close" ? -1 : 0);

    server.Pause();
    if (during == "scan") {
        int listed = -1;
        EXPECT_LT(Timed([&] { listed = ListMidiInDevices(); }), 2s);
        EXPECT_EQ(listed, 0);
    } else if (during == "open") {
        int result = 0;
        EXPECT_LT(Timed([&] { result = Open(number); }), 2s);
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(MidiInIsOpen());
    } else {
        EXPECT_LT(Timed([] { CloseMidiIn(); }), 2s);
        EXPECT_FALSE(MidiInIsOpen());
    }
    server.Resume();

    // What the worker was given meanwhile may take it a moment to finish.
    int again = -1;
    EXPECT_TRUE(Eventually([&] { return (again = ListedNumber("keys:out")) == 0; }));
    ASSERT_EQ(Open(again), 0);
    ASSERT_TRUE(OurInputConnectedTo("keys:out"));
    ASSERT_EQ(OurInputs(*graph).size(), 1u) << "an input opened too late was not closed";
    const auto sent = keys->Play();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(WaitForNotes(sent->on + sent->off));
    EXPECT_EQ(TallyHits(), sent->hits);
}

INSTANTIATE_TEST_SUITE_P(During, JackServerStalledTest, testing::Values("scan", "open", "close"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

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
