// SPDX-License-Identifier: GPL-3.0-or-later
// The port on the kernel's ALSA sequencer, through the capture module as the program uses it:
// Midi Through, a virtual MIDI card whose raw side plays a hardware keyboard, sender clients of
// the test's own and the test instrument.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "AlsaEventKinds.h"
#include "AlsaKeyboard.h"
#include "AlsaSender.h"
#include "AlsaTallyTest.h"
#include "ChildProcess.h"
#include "TallyChecks.h"
#include "TestInstrument.h"
#include "ThreadStall.h"
#include "capture/EventRing.h"
#include "capture/LossTally.h"
#include "capture/MidiIn.h"
#include "platform/AlsaSeqBackend.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* MidiThrough = "Midi Through:Midi Through Port-0 14:0";
// Messages a second on a MIDI cable: 31,250 baud, ten bits a byte, three bytes a note message.
constexpr unsigned CableRate = 1042;
// Bound of every wait: counting takes microseconds, but a loaded machine may not run the input
// thread for a while.
constexpr auto Bound = 20s;

// A controller change the tally does not count and the captured events keep: sent after what a
// test looks at, once it is captured all that came before it from the same source has been
// counted. Each marker has a value of its own.
std::uint32_t Marker(unsigned value) { return PackedMessage(0xBF, 0x77, value); }

bool SendMarker(AlsaSender& sender, unsigned value)
{
    snd_seq_event_t control;
    snd_seq_ev_clear(&control);
    snd_seq_ev_set_controller(&control, 15, 0x77, static_cast<int>(value));
    return sender.Send(control);
}

bool PlayMarker(AlsaKeyboard& keyboard, unsigned value)
{
    const std::uint8_t bytes[] = {0xBF, 0x77, static_cast<std::uint8_t>(value)};
    return keyboard.Play(bytes);
}

// Takes the captured events until this marker is among them, at most the bound; the channel
// messages before it, the marker left out, or nothing when it did not come.
std::optional<std::vector<std::uint32_t>> CapturedUntil(unsigned value)
{
    std::vector<std::uint32_t> captured;
    bool marked = false;
    Eventually(
        [&] {
            CapturedEventReader().Take([&](const CapturedEvent& event) {
                if (marked || IsLossMark(event.message))
                    return;
                if (event.message == Marker(value))
                    marked = true;
                else
                    captured.push_back(event.message);
            });
            return marked;
        },
        Bound);
    if (!marked)
        return std::nullopt;
    return captured;
}

// Drops what has been captured so far.
void ForgetCaptured()
{
    CapturedEventReader().Take([](const CapturedEvent&) {});
}

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// The full name of the card's first port, whose raw side AlsaKeyboard plays; empty when not listed.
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
    void SetUp() override
    {
        AlsaTallyTest::SetUp();
        ForgetCaptured();
    }

    // Sends a marker after the notes, by the same way, and checks that exactly the notes were
    // counted once it has come.
    void ExpectCounted(const Notes& notes, const std::function<bool(unsigned)>& sendMarker)
    {
        const unsigned value = ++markers_ % 128;
        ASSERT_TRUE(sendMarker(value));
        EXPECT_TRUE(CapturedUntil(value)) << "the marker did not come; " << NotesCounted() << " notes counted";
        EXPECT_EQ(TallyHits(), notes.hits);
        EXPECT_EQ(velocityTally.totalNotesOn.load(), notes.on);
        EXPECT_EQ(velocityTally.totalNotesOff.load(), notes.off);
    }
    void ExpectCounted(const Notes& notes, AlsaSender& sender)
    {
        ExpectCounted(notes, [&sender](unsigned value) { return SendMarker(sender, value); });
    }

private:
    unsigned markers_ = 0;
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
            AlsaKeyboard keyboard;
            ASSERT_TRUE(keyboard.Ready());
            const std::uint8_t bytes[] = {0x90, 0x3C, 0x2A};
            EXPECT_TRUE(keyboard.Play(bytes));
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
        // No one reads what they sent: no input can count it.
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
    ExpectCounted(notes, *band.keys);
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
        EXPECT_FALSE(MidiInHealth().sourceGone);
        // The instrument's end is told after everything it sent: once the input has heard of
        // it, it has counted all.
        ASSERT_TRUE(instrument.Quit());
        EXPECT_TRUE(Eventually([] { return MidiInHealth().sourceGone; }, Bound));
        EXPECT_EQ(TallyHits(), sent->hits);
        EXPECT_EQ(velocityTally.totalNotesOn.load(), sent->on);
        EXPECT_EQ(velocityTally.totalNotesOff.load(), sent->off);
        EXPECT_EQ(lossTally.messagesLost.load(), 0u);
    } else {
        const std::string keyboard = KeyboardFullName();
        ASSERT_EQ(Open(ListedNumber(keyboard)), 0);
        const Notes notes = Notes::Varied(rate.notes / 2, 5);
        AlsaKeyboard keys;
        ASSERT_TRUE(keys.Ready());
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < notes.messages.size(); ++i) {
            const auto& [status, key, velocity] = notes.messages[i];
            const std::uint8_t bytes[] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(key),
                                          static_cast<std::uint8_t>(velocity)};
            ASSERT_TRUE(keys.Play(bytes));
            // The rate is what is played: a pace, not a wait.
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000 * (i + 1) / rate.perSecond));
        }
        ExpectCounted(notes, [&keys](unsigned value) { return PlayMarker(keys, value); });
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
// counted or told lost, and nothing reads from the program's port. (What the sender overran
// before the close, on a slow machine, is told lost before it.)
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
    const std::uint64_t lost = lossTally.messagesLost.load();
    EXPECT_EQ(keys->Subscribers(), 0);
    EXPECT_FALSE(MidiInHealth().sourceGone);
    EXPECT_FALSE(MidiInIsOpen());
    // A listener of the test's own hears a thousand notes sent after the close, which the closed
    // port would have counted too.
    std::atomic<std::uint64_t> heard{0};
    platform::AlsaSeqBackend backend;
    std::unique_ptr<platform::BackendInput> listener;
    const platform::MessageSink sink{
        [](void* context, std::uint32_t, std::uint64_t) { static_cast<std::atomic<std::uint64_t>*>(context)->fetch_add(1); },
        [](void*, platform::Loss, std::uint64_t, std::uint64_t) {}, &heard};
    ASSERT_EQ(backend.Open(keys->Identity(), sink, listener), platform::MidiOk);
    listener->Start();
    EXPECT_TRUE(Eventually([&] { return heard.load() > 1000; }, Bound));
    EXPECT_EQ(NotesCounted(), closed);
    EXPECT_EQ(lossTally.messagesLost.load(), lost);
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
    ExpectCounted(both, *keys);
    EXPECT_EQ(lossTally.messagesLost.load(), 0u);

    CloseMidiIn();
    EXPECT_EQ(keys->Subscribers(), 0);
}

// While the program does not read its input, a sender fills the sequencer's pool for it (2,000
// events) and more: the sequencer refuses what does not fit and drops what waits, and the program
// counts both as lost. The sender tries a refused note again until it is taken, so each of its
// attempts is counted or told lost, exactly.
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
    const bool refused = Eventually([&] { return keys->Refused() > 0; }, Bound);
    stall.Release();
    play.join();
    ASSERT_TRUE(refused) << "the pool never filled";
    ASSERT_TRUE(SendMarker(*keys, 1));
    EXPECT_TRUE(CapturedUntil(1));
    const std::uint64_t attempts = 1 + Sent + keys->Refused();
    // A count read while notes still came is told as a lower bound, the rest once all is still.
    EXPECT_TRUE(Eventually([&] { return NotesCounted() + lossTally.messagesLost.load() >= attempts; }, Bound));
    const std::uint64_t lost = lossTally.messagesLost.load();
    EXPECT_GE(lost, 2000u) << "the pool's 2,000 dropped at least";
    EXPECT_EQ(NotesCounted() + lost, attempts) << NotesCounted() << " counted, " << lost << " told lost";
    EXPECT_TRUE(Eventually([] { return lossTally.lowerBounds.load() == 0; }, Bound)) << "a lower bound told was not made good";
    EXPECT_FALSE(MidiInHealth().sourceGone);
    EXPECT_TRUE(MidiInIsOpen());
    CloseMidiIn();
    EXPECT_EQ(lossTally.messagesLost.load(), lost) << "the close tells nothing more";
}

// What a program sends reaches the captured events, which the Event Log shows, as every channel
// message it stands for; the tally counts the notes among them only.
TEST_F(AlsaPortTest, EveryChannelMessageIsCapturedForTheEventLog)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(ListedNumber(keys->Identity())), 0);
    std::vector<EventKind> kinds = EventKinds();
    for (EventKind& kind : kinds)
        ASSERT_TRUE(keys->Send(kind.event)) << kind.name;
    ASSERT_TRUE(SendMarker(*keys, 2));
    EXPECT_EQ(CapturedUntil(2), ChannelMessagesOf(kinds));
    // Note On 60/100, Note Off, Note On of velocity 0, Note On 127/127.
    EXPECT_EQ(velocityTally.totalNotesOn.load(), 2u);
    EXPECT_EQ(velocityTally.totalNotesOff.load(), 2u);
    EXPECT_EQ(velocityTally.velocityHits[100].load(), 1u);
    EXPECT_EQ(velocityTally.velocityHits[127].load(), 1u);
    EXPECT_EQ(lossTally.messagesLost.load(), 0u);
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
