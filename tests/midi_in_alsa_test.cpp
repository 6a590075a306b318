// SPDX-License-Identifier: GPL-3.0-or-later
// The port on the kernel's ALSA sequencer, through the capture module as the program uses it:
// Midi Through, a virtual MIDI card whose raw side plays a hardware keyboard, sender clients of
// the test's own and the test instrument.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "AlsaSender.h"
#include "AlsaTallyTest.h"
#include "ChildProcess.h"
#include "TallyChecks.h"
#include "TestInstrument.h"
#include "ThreadStall.h"
#include "capture/LossTally.h"
#include "capture/MidiIn.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* MidiThrough = "Midi Through:Midi Through Port-0 14:0";
constexpr const char* KeyboardRaw = "/dev/snd/midiC0D0";  // the raw side of the card's first port
// Messages a second on a MIDI cable: 31,250 baud, ten bits a byte, three bytes a note message.
constexpr unsigned CableRate = 1042;

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// The full name of the card's first port, whose raw side is KeyboardRaw; empty when not listed.
std::string KeyboardFullName()
{
    ListMidiInDevices();
    for (const std::string& name : MidiInDeviceFullNames())
        if (StartsWith(name, "Virtual Raw MIDI 0-0:VirMIDI 0-0 "))
            return name;
    return {};
}

// Notes a sender plays, and the counts they must leave in the tally.
struct Notes {
    std::vector<std::array<unsigned, 3>> messages;  // status, key, velocity
    Hits hits{};
    std::uint64_t on = 0, off = 0;

    void Add(unsigned status, unsigned key, unsigned velocity)
    {
        messages.push_back({status, key, velocity});
        const bool noteOn = (status & 0xF0) == 0x90 && velocity != 0;
        ++hits[noteOn ? velocity : 0];
        ++(noteOn ? on : off);
    }

    // Note Ons at every velocity, each followed by a note off of either kind, on every channel.
    static Notes Varied(std::size_t count, unsigned seed)
    {
        Notes notes;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned channel = (i + seed) % 16, key = (i * 7 + seed) % 128, velocity = (i * 37 + seed) % 127 + 1;
            notes.Add(0x90 | channel, key, velocity);
            if (i % 2 == 0)
                notes.Add(0x80 | channel, key, (i + seed) % 128);
            else
                notes.Add(0x90 | channel, key, 0);
        }
        return notes;
    }

    bool SendFrom(AlsaSender& sender) const
    {
        for (const auto& [status, key, velocity] : messages)
            if (!sender.Note((status & 0xF0) == 0x90 ? SND_SEQ_EVENT_NOTEON : SND_SEQ_EVENT_NOTEOFF, status & 0x0F, key,
                             velocity))
                return false;
        return true;
    }
};

class AlsaPortTest : public AlsaTallyTest {
protected:
    // Waits until the notes are counted and checks that exactly they are.
    static void ExpectCounted(const Notes& notes)
    {
        EXPECT_TRUE(WaitForNotes(notes.on + notes.off)) << NotesCounted() << " counted";
        std::this_thread::sleep_for(50ms);  // for a note too many to arrive
        EXPECT_EQ(TallyHits(), notes.hits);
        EXPECT_EQ(velocityTally.totalNotesOn.load(), notes.on);
        EXPECT_EQ(velocityTally.totalNotesOff.load(), notes.off);
    }
};

// The list that the dialog shows: hardware first (the card's four ports, then a program's port
// that says it is hardware, started last), then programs' ports in the sequencer's order, Midi
// Through last, beyond the ten even behind a program that calls itself Midi Through. Names of
// any bytes are shown fitted to one line of at most 31 bytes.
TEST_F(AlsaPortTest, ListsHardwareFirstAndThroughLastWithNamesFitted)
{
    struct Named {
        std::string client, port;
        std::string shown;
    };
    std::string longest = "Clavier ";
    for (int i = 0; i < 27; ++i)
        longest += "\xC3\xA9";  // é
    longest += 'x';
    const std::vector<Named> hostile = {
        {"<b>Keys</b>", "<i>out</i>", "<b>Keys</b>:<i>out</i>"},
        {"ctl\t\x1B[31m", "a\nb\rc", "ctl??[31m:a?b?c"},
        {"bad\xFF\xFE", "\xC3(", "bad??:?("},
        {"Keys 14:0", "out 16:0", "Keys 14:0:out 16:0"},  // looks like an address, twice
        {longest, "out", "Clavier " + longest.substr(8, 22)},
    };
    std::vector<std::unique_ptr<AlsaSender>> senders;
    for (const Named& named : hostile)
        senders.push_back(Sender(named.client, {named.port}));
    std::vector<std::string> manyPorts;
    for (int i = 0; i < 12; ++i)
        manyPorts.push_back("out " + std::to_string(i));
    auto many = Sender("Quorvath Many", manyPorts);
    auto poser = Sender("Midi Through", {"Midi Through Port-0"});
    auto late = std::make_unique<AlsaSender>("Quorvath Late Keyboard", std::vector<std::string>{"keys"},
                                             SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE);
    ASSERT_TRUE(late->Ready());

    EXPECT_EQ(ListMidiInDevices(), 10);
    EXPECT_EQ(selectedMidiIn, -1);
    const std::vector<std::string> names = MidiInDeviceFullNames();
    ASSERT_EQ(midiInDeviceCount, 4u + 1 + hostile.size() + 12 + 1 + 1);
    ASSERT_EQ(names.size(), midiInDeviceCount);

    std::vector<std::string> expected;
    for (int card = 0; card < 4; ++card) {
        const std::string head = "Virtual Raw MIDI 0-" + std::to_string(card) + ":VirMIDI 0-" + std::to_string(card) + " ";
        EXPECT_TRUE(StartsWith(names[card], head)) << names[card];
        expected.push_back(names[card]);
    }
    expected.push_back(late->Identity());
    for (const auto& sender : senders)
        expected.push_back(sender->Identity());
    for (std::size_t i = 0; i < manyPorts.size(); ++i)
        expected.push_back(many->Identity(i));
    expected.push_back(poser->Identity());
    expected.push_back(MidiThrough);
    EXPECT_EQ(names, expected);
    // Beyond the ten, the kernel's Midi Through keeps its name and the program posing as it
    // is the one shown apart.
    const auto through = static_cast<std::uint32_t>(names.size() - 1);
    EXPECT_EQ(MidiInDeviceShownName(through), "Midi Through Port-0");
    EXPECT_EQ(MidiInDeviceShownName(through - 1), "Midi Through Port-0~2");

    std::vector<std::string> shown;
    for (const MidiInDeviceEntry& entry : midiInDevices)
        shown.push_back(entry.name);
    std::vector<std::string> expectedShown;
    for (int card = 0; card < 4; ++card)  // 32 bytes, so cut at 31
        expectedShown.push_back("Virtual Raw MIDI 0-" + std::to_string(card) + ":VirMIDI 0-");
    expectedShown.push_back("Quorvath Late Keyboard:keys");
    for (const Named& named : hostile)
        expectedShown.push_back(named.shown);
    EXPECT_EQ(shown, expectedShown);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(MidiInDeviceShownName(static_cast<std::uint32_t>(i)), shown[i]);

    // The card's port and the hostile ones open by their number and count.
    for (int number : {0, 6, 8}) {
        SCOPED_TRACE(names[number]);
        ClearVelocityData();
        ASSERT_EQ(Open(number), 0);
        if (number == 0) {
            const int raw = open(KeyboardRaw, O_WRONLY);
            ASSERT_GE(raw, 0);
            const unsigned char bytes[] = {0x90, 0x3C, 0x2A};
            EXPECT_EQ(write(raw, bytes, sizeof bytes), 3);
            close(raw);
        } else {
            ASSERT_TRUE(senders[static_cast<std::size_t>(number - 5)]->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 42));
        }
        EXPECT_TRUE(WaitForNotes(1));
        EXPECT_EQ(velocityTally.velocityHits[42].load(), 1u);
        CloseMidiIn();
        EXPECT_EQ(ListMidiInDevices(), 10);
    }
}

// The list can change between the scan and the open: clients start and end, and a new one takes
// the lowest free address. The open finds the listed port again by its full name, wherever it
// is in the list now, or fails (-1) and connects to nothing when that port has gone.
struct Shift {
    const char* name;
    struct Band {
        std::unique_ptr<AlsaSender> early, keys, other;
    };
    void (*beforeScan)(Band&);
    void (*afterScan)(Band&);
    bool opens;
};

void PrintTo(const Shift& shift, std::ostream* out) { *out << shift.name; }

class AlsaShiftTest : public AlsaPortTest, public testing::WithParamInterface<Shift> {};

TEST_P(AlsaShiftTest, OpensTheListedPortOrFailsClearly)
{
    Shift::Band band;
    band.early = Sender("Quorvath Early");
    band.keys = Sender("Quorvath Keys");
    GetParam().beforeScan(band);
    const int number = ListedNumber(band.keys->Identity());
    ASSERT_GE(number, 0);
    GetParam().afterScan(band);

    const auto others = [&] {
        std::vector<AlsaSender*> senders;
        for (auto* sender : {band.early.get(), band.other.get()})
            if (sender != nullptr)
                senders.push_back(sender);
        if (!GetParam().opens && band.keys)
            senders.push_back(band.keys.get());
        return senders;
    }();
    if (!GetParam().opens) {
        EXPECT_EQ(Open(number), -1);
        EXPECT_FALSE(MidiInIsOpen());
        for (AlsaSender* other : others) {
            EXPECT_EQ(other->Subscribers(), 0) << other->Identity();
            EXPECT_TRUE(other->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 1));
        }
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(NotesCounted(), 0u);
        return;
    }
    ASSERT_EQ(Open(number), 0);
    EXPECT_EQ(band.keys->Subscribers(), 1);
    for (AlsaSender* other : others) {
        EXPECT_EQ(other->Subscribers(), 0) << other->Identity();
        ASSERT_TRUE(other->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 1));
    }
    const Notes notes = Notes::Varied(50, 3);
    ASSERT_TRUE(notes.SendFrom(*band.keys));
    ExpectCounted(notes);
}

void Nothing(Shift::Band&) {}

INSTANTIATE_TEST_SUITE_P(
    Shifts, AlsaShiftTest,
    testing::Values(
        Shift{"KeysGoneAnotherTakesItsAddress", Nothing,
              [](Shift::Band& band) {
                  band.keys.reset();
                  band.other = std::make_unique<AlsaSender>("Quorvath Pads");
              },
              false},
        Shift{"KeysBackAtAnotherAddress", Nothing,
              [](Shift::Band& band) {
                  band.keys.reset();
                  band.other = std::make_unique<AlsaSender>("Quorvath Filler");
                  band.keys = std::make_unique<AlsaSender>("Quorvath Keys");
              },
              false},
        Shift{"AnotherAppearsAheadOfIt", [](Shift::Band& band) { band.early.reset(); },
              [](Shift::Band& band) {
                  band.other = std::make_unique<AlsaSender>("Quorvath Pads");
                  ASSERT_LT(band.other->Client(), band.keys->Client()) << "the list did not shift";
              },
              true},
        Shift{"OneAheadOfItGoes", Nothing, [](Shift::Band& band) { band.early.reset(); }, true}),
    [](const testing::TestParamInfo<Shift>& info) { return std::string(info.param.name); });

// Every note counted, with nothing lost, from a program (the test instrument, its notes among
// other messages) and from a keyboard's bytes on the card's raw side, at a player's pace and at
// the rate of a MIDI cable.
struct Rate {
    const char* name;
    const char* pattern;  // the instrument's; empty: the keyboard
    unsigned notes;
    unsigned perSecond;  // messages
};

void PrintTo(const Rate& rate, std::ostream* out) { *out << rate.name; }

class AlsaRateTest : public AlsaPortTest, public testing::WithParamInterface<Rate> {};

TEST_P(AlsaRateTest, CountsEveryNoteExactly)
{
    const Rate& rate = GetParam();
    if (*rate.pattern != '\0') {
        TestInstrument instrument("Quorvath Rate", {"--api", "alsa", "--pattern", rate.pattern, "--count",
                                                    std::to_string(rate.notes), "--rate", std::to_string(rate.perSecond)});
        ASSERT_TRUE(instrument.Ready());
        ASSERT_EQ(ListMidiInDevices(), 6);
        ASSERT_EQ(midiInDevices[4].name, instrument.Port()) << "the first program's port, after the card's four";
        ASSERT_EQ(Open(4), 0);
        const auto sent = instrument.Play();
        ASSERT_TRUE(sent);
        ASSERT_GE(sent->on, rate.notes / 3);
        ASSERT_TRUE(WaitForNotes(sent->on + sent->off)) << NotesCounted() << " counted";
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(TallyHits(), sent->hits);
        EXPECT_EQ(velocityTally.totalNotesOn.load(), sent->on);
        EXPECT_EQ(velocityTally.totalNotesOff.load(), sent->off);
        EXPECT_EQ(lossTally.messagesLost.load(), 0u);
        EXPECT_FALSE(MidiInHealth().sourceGone);
    } else {
        const std::string keyboard = KeyboardFullName();
        ASSERT_EQ(Open(ListedNumber(keyboard)), 0);
        const Notes notes = Notes::Varied(rate.notes / 2, 5);
        const int raw = open(KeyboardRaw, O_WRONLY);
        ASSERT_GE(raw, 0);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < notes.messages.size(); ++i) {
            const auto& [status, key, velocity] = notes.messages[i];
            const unsigned char bytes[] = {static_cast<unsigned char>(status), static_cast<unsigned char>(key),
                                           static_cast<unsigned char>(velocity)};
            ASSERT_EQ(write(raw, bytes, sizeof bytes), 3);
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000 * (i + 1) / rate.perSecond));
        }
        close(raw);
        ExpectCounted(notes);
        EXPECT_EQ(lossTally.messagesLost.load(), 0u);
        EXPECT_FALSE(MidiInHealth().sourceGone);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AlsaRateTest,
                         testing::Values(Rate{"ProgramPaced", "random", 300, 200},
                                         Rate{"ProgramAtCableRate", "mixed", 600, CableRate},
                                         Rate{"KeyboardAtCableRate", "", 2 * CableRate, CableRate}),
                         [](const testing::TestParamInfo<Rate>& info) { return std::string(info.param.name); });

// Closing while a program plays as fast as it can: once the close has returned nothing more is
// counted, and nothing reads from the program's port.
TEST_F(AlsaPortTest, CloseWhileNotesArriveEndsCounting)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(ListedNumber(keys->Identity())), 0);
    keys->RetryRefused(false);
    std::atomic<bool> playing{true};
    std::thread play([&] {
        for (unsigned i = 0; playing; ++i)
            keys->Note(SND_SEQ_EVENT_NOTEON, i % 16, i % 128, i % 127 + 1);
    });
    EXPECT_TRUE(Eventually([] { return NotesCounted() > 1000; }));
    CloseMidiIn();
    const std::uint64_t closed = NotesCounted();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(NotesCounted(), closed);
    EXPECT_EQ(keys->Subscribers(), 0);
    EXPECT_FALSE(MidiInIsOpen());
    EXPECT_EQ(lossTally.messagesLost.load(), 0u);
    playing = false;
    play.join();
}

// The program whose port is open ends: the port stays open and says its device has gone. A
// program of another name plays meanwhile and is not heard; when the program starts again, its
// port has the same full name and counting goes on by itself.
TEST_F(AlsaPortTest, SourceGoneAndBackUnderItsFullName)
{
    auto keys = Sender("Quorvath Keys");
    const std::string identity = keys->Identity();
    ASSERT_EQ(Open(ListedNumber(identity)), 0);
    EXPECT_FALSE(MidiInHealth().sourceGone);
    const Notes first = Notes::Varied(20, 1);
    ASSERT_TRUE(first.SendFrom(*keys));
    ASSERT_TRUE(WaitForNotes(first.on + first.off));

    keys.reset();
    EXPECT_TRUE(Eventually([] { return MidiInHealth().sourceGone; }));
    EXPECT_TRUE(MidiInIsOpen());
    EXPECT_EQ(lossTally.messagesLost.load(), 0u);

    keys = Sender("Quorvath Keys");
    ASSERT_EQ(keys->Identity(), identity);
    auto bystander = Sender("Quorvath Bystander");
    EXPECT_TRUE(Eventually([] { return !MidiInHealth().sourceGone; }));
    EXPECT_EQ(keys->Subscribers(), 1);
    EXPECT_EQ(bystander->Subscribers(), 0);
    ASSERT_TRUE(bystander->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 127));
    Notes both = first;
    const Notes second = Notes::Varied(30, 2);
    ASSERT_TRUE(second.SendFrom(*keys));
    for (const auto& [status, key, velocity] : second.messages)
        both.Add(status, key, velocity);
    ExpectCounted(both);
    EXPECT_EQ(lossTally.messagesLost.load(), 0u);

    CloseMidiIn();
    EXPECT_EQ(keys->Subscribers(), 0);
}

// While the program does not read its input, a sender fills the sequencer's pool for it (2,000
// events) and more: the sequencer drops what waits, and the program says how much was lost.
// Every note is counted or reported lost (a few may be reported twice: see OverrunOvercount).
TEST_F(AlsaPortTest, OverrunShowsAsLostMessages)
{
    auto keys = Sender("Quorvath Keys");
    const int number = ListedNumber(keys->Identity());
    const std::set<pid_t> before = Threads();
    ASSERT_EQ(Open(number), 0);
    const std::vector<pid_t> started = ThreadsStartedSince(before);
    ASSERT_EQ(started.size(), 1u) << "the open started one input thread";
    // A note read shows the input thread past what the sequencer told it of the open.
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 1));
    ASSERT_TRUE(WaitForNotes(1));

    ThreadStall stall(started.front());
    ASSERT_TRUE(Eventually([&] { return stall.Holding(); }));
    constexpr unsigned Sent = 5000;
    std::thread play([&] {
        for (unsigned i = 0; i < Sent; ++i)
            if (!keys->Note(SND_SEQ_EVENT_NOTEON, i % 16, i % 128, i % 127 + 1))
                return;
    });
    const bool refused = Eventually([&] { return keys->Refused() > 0; });
    stall.Release();
    play.join();
    ASSERT_TRUE(refused) << "the pool never filled";
    EXPECT_TRUE(Eventually([] { return NotesCounted() + lossTally.messagesLost.load() >= 1 + Sent; }));
    std::this_thread::sleep_for(50ms);
    const std::uint64_t lost = lossTally.messagesLost.load();
    EXPECT_GT(lost, 0u);
    EXPECT_GE(NotesCounted() + lost, 1 + Sent) << "a note neither counted nor reported lost";
    EXPECT_LE(NotesCounted() + lost, 1 + Sent + OverrunOvercount);
    EXPECT_FALSE(MidiInHealth().sourceGone);
    EXPECT_TRUE(MidiInIsOpen());
    CloseMidiIn();
    EXPECT_EQ(lossTally.messagesLost.load(), 0u) << "nothing reported once closed";
}

// Another program that lists, opens the card's first port and closes it again writes nothing
// at all, on standard output or error.
TEST_F(AlsaPortTest, ScanOpenAndCloseInAProgramOfTheirOwnPrintNothing)
{
    auto keys = Sender("Quorvath Keys");
    ChildProcess probe({QUORVATH_SILENT_PROBE}, ChildProcess::Errors::WithOutput);
    EXPECT_EQ(probe.ReadAll(20s), "");
    const auto status = probe.Wait(10s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 6) << "lists the card's four ports, ours and Midi Through, and opens one";
}

}  // namespace
