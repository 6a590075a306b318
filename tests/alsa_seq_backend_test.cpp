// SPDX-License-Identifier: GPL-3.0-or-later
// The ALSA sequencer back end on a real kernel sequencer: Midi Through, a virtual MIDI card whose
// raw side plays a hardware keyboard, and sender clients of the test's own. They fail where there is
// no /dev/snd/seq (scripts/alsa-vm runs them in a machine that has one).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AlsaEventKinds.h"
#include "AlsaKeyboard.h"
#include "AlsaSender.h"
#include "CapturedOutput.h"
#include "capture/SteadyClock.h"
#include "Eventually.h"
#include "platform/AlsaSeqBackend.h"
#include "platform/PortName.h"

namespace {

using namespace std::chrono_literals;
using platform::AlsaSeqBackend;
using platform::BackendInput;
using platform::MidiSource;
using platform::SourceKind;

constexpr const char* MidiThrough = "Midi Through:Midi Through Port-0 14:0";
constexpr const char* VirmidiPrefix = "Virtual Raw MIDI 0-0:VirMIDI 0-0 ";
// Bound of every wait: delivery takes microseconds, even emulated, but a loaded machine may not
// run the input thread for a while.
constexpr auto Bound = 20s;

std::uint32_t Packed(unsigned status, unsigned note, unsigned velocity) { return status | note << 8 | velocity << 16; }

// What the input delivered, in order, and when. Its first delivery can be held, to stall the
// input thread as a busy program would.
class Recorder {
public:
    Recorder() : messages_(Capacity), times_(Capacity) {}
    platform::MessageSink Sink() { return {&Recorder::Deliver, &Recorder::Lost, this}; }
    // Messages the input told lost, and how many of its tellings were lower bounds not made good
    // since.
    std::uint64_t LostMessages() const { return lost_.load(std::memory_order_acquire); }
    std::uint64_t LowerBounds() const { return lowerBounds_.load(std::memory_order_acquire); }
    std::size_t Count() const { return count_.load(std::memory_order_acquire); }
    std::vector<std::uint32_t> Messages() const
    {
        return {messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(std::min(Count(), Capacity))};
    }
    // The time each message was delivered with, in microseconds.
    std::vector<std::int64_t> Times() const
    {
        return {times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(std::min(Count(), Capacity))};
    }
    void Hold() { held_ = true; }
    void Release()
    {
        held_ = false;
        held_.notify_all();
    }
    bool Holding() const { return holding_; }

private:
    static constexpr std::size_t Capacity = 40000;
    static void Deliver(void* context, std::uint32_t packed, std::uint64_t micros)
    {
        auto* self = static_cast<Recorder*>(context);
        if (self->held_) {
            self->holding_ = true;
            self->held_.wait(true);
        }
        const std::size_t at = self->count_.load(std::memory_order_relaxed);
        if (at < Capacity) {
            self->messages_[at] = packed;
            self->times_[at] = static_cast<std::int64_t>(micros);
        }
        self->count_.store(at + 1, std::memory_order_release);
    }
    static void Lost(void* context, platform::Loss kind, std::uint64_t count, std::uint64_t)
    {
        auto* self = static_cast<Recorder*>(context);
        if (kind == platform::Loss::Periods)
            return;
        if (kind == platform::Loss::MessagesAtLeast)
            self->lowerBounds_.fetch_add(1, std::memory_order_relaxed);
        if (kind == platform::Loss::MessagesRest)
            self->lowerBounds_.store(0, std::memory_order_relaxed);
        self->lost_.fetch_add(count, std::memory_order_release);
    }
    std::atomic<std::uint64_t> lost_{0};
    std::atomic<std::uint64_t> lowerBounds_{0};
    std::vector<std::uint32_t> messages_;
    std::vector<std::int64_t> times_;
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> held_{false};
    std::atomic<bool> holding_{false};
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = Bound)
{
    return Eventually(done, bound);
}

std::int64_t SteadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The processor time the whole process takes over a window this long, the test idling: the
// window is what is measured.
std::chrono::microseconds ProcessorTimeIdling(std::chrono::milliseconds window)
{
    const auto now = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    const auto before = now();
    std::this_thread::sleep_for(window);
    return now() - before;
}

// A stream of notes on every channel and velocity, with other messages between them and events
// whose fields no MIDI byte can carry, which must come to nothing.
struct Stream {
    std::vector<std::uint32_t> expected;  // every message, in order
    std::size_t sent = 0;                 // notes
};

Stream Play(AlsaSender& sender, std::size_t notes, unsigned perSecond, bool withOthers = true)
{
    constexpr std::size_t port = 0;
    Stream stream;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < notes; ++i) {
        // Each note differs from the other 16,383 around it, so that a run of them lost shows.
        const bool on = i % 2 == 0;
        const unsigned channel = i / 2 % 16, note = i % 128, velocity = i / 128 % 128;
        if (!sender.Note(on ? SND_SEQ_EVENT_NOTEON : SND_SEQ_EVENT_NOTEOFF, channel, note, velocity, port))
            return stream;
        ++stream.sent;
        stream.expected.push_back(Packed(on ? 0x90 | channel : 0x80 | channel, note, velocity));
        if (withOthers && i % 97 == 0) {
            sender.Note(SND_SEQ_EVENT_NOTEON, channel, 128 + note, velocity, port);
            sender.Note(SND_SEQ_EVENT_NOTEON, channel, note, 200, port);
            sender.Note(SND_SEQ_EVENT_NOTEOFF, 16 + channel, note, velocity, port);
            sender.Note(SND_SEQ_EVENT_KEYPRESS, channel, note, velocity, port);
            stream.expected.push_back(Packed(0xA0 | channel, note, velocity));
            snd_seq_event_t control;
            snd_seq_ev_clear(&control);
            snd_seq_ev_set_controller(&control, channel, 7, 100);
            sender.Send(control, port);
            stream.expected.push_back(Packed(0xB0 | channel, 7, 100));
        }
        // The rate is what is played: a pace, not a wait.
        if (perSecond != 0)
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000 * (i + 1) / perSecond));
    }
    return stream;
}

// Whether received is sent less some of its notes, the rest in their order.
bool InOrderOmitting(const std::vector<std::uint32_t>& received, const std::vector<std::uint32_t>& sent)
{
    std::size_t at = 0;
    for (const std::uint32_t message : received) {
        while (at < sent.size() && sent[at] != message)
            ++at;
        if (at == sent.size())
            return false;
        ++at;
    }
    return true;
}

class AlsaSeqTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(access("/dev/snd/seq", R_OK | W_OK), 0) << "no ALSA sequencer here: run under scripts/alsa-vm";
        // Everything the back end might print lands here; nothing may.
        ASSERT_TRUE(output_.Start());
    }

    void TearDown() override
    {
        const std::string output = output_.Stop();
        if (HasFailure())
            std::fputs(output.c_str(), stderr);  // the test's own failure messages, shown late
        else
            EXPECT_EQ(output, "") << "the back end printed something";
    }

    std::unique_ptr<AlsaSender> Sender(const std::string& client, const std::vector<std::string>& ports = {"out"})
    {
        auto sender = std::make_unique<AlsaSender>(client, ports);
        EXPECT_TRUE(sender->Ready()) << client;
        return sender;
    }

    platform::MidiResult Open(const std::string& identity)
    {
        const platform::MidiResult result = backend.Open(identity, recorder.Sink(), input);
        if (result == platform::MidiOk)
            input->Start();
        return result;
    }

    std::optional<MidiSource> Listed(const std::string& identity)
    {
        for (MidiSource& source : backend.Sources())
            if (source.identity == identity)
                return source;
        return std::nullopt;
    }

    std::string Virmidi()
    {
        for (const MidiSource& source : backend.Sources())
            if (source.identity.rfind(VirmidiPrefix, 0) == 0)
                return source.identity;
        return {};
    }

    std::uint64_t Lost() const { return recorder.LostMessages(); }
    bool Gone() const { return input->Health().sourceGone.load(); }
    // Waits until the input has read everything the sequencer gave it so far, announcements
    // too, and handed on its messages: whether it did within the bound.
    bool Settled() { return input->Settle(static_cast<std::uint64_t>(SteadyMicros()), Bound) == 0; }

    AlsaSeqBackend backend;
    Recorder recorder;
    std::unique_ptr<BackendInput> input;

private:
    CapturedOutput output_;
};

TEST_F(AlsaSeqTest, ListsEveryReadablePortOnceHardwareFirstAndNeverOurOwn)
{
    std::vector<std::string> portNames;
    for (int i = 0; i < 12; ++i)
        portNames.push_back("out " + std::to_string(i));
    auto keys = Sender("Quorvath Test Keys", portNames);
    ASSERT_EQ(Open(MidiThrough), platform::MidiOk);

    const std::vector<MidiSource> sources = backend.Sources();
    ASSERT_GT(sources.size(), 10u);
    std::vector<std::string> ours;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const MidiSource& source = sources[i];
        EXPECT_EQ(source.style, platform::PortNameStyle::Alsa);
        EXPECT_NE(source.identity.rfind("Oxtarel Quorvath:", 0), 0u) << source.identity;
        EXPECT_NE(source.identity.rfind("System:", 0), 0u) << source.identity;
        if (i > 0) {
            EXPECT_LE(sources[i - 1].kind, source.kind) << "out of order at " << source.identity;
        }
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(sources[j].identity, source.identity);
        if (source.identity.rfind("Quorvath Test Keys:", 0) == 0) {
            EXPECT_EQ(source.kind, SourceKind::Software);
            EXPECT_FALSE(source.kernel);
            ours.push_back(source.identity);
        }
    }
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < portNames.size(); ++i)
        expected.push_back(keys->Identity(i));
    EXPECT_EQ(ours, expected);

    const auto through = Listed(MidiThrough);
    ASSERT_TRUE(through);
    EXPECT_EQ(through->kind, SourceKind::PassThrough);
    EXPECT_TRUE(through->kernel);
    const std::string virmidi = Virmidi();
    ASSERT_FALSE(virmidi.empty());
    EXPECT_EQ(Listed(virmidi)->kind, SourceKind::Hardware);
    EXPECT_TRUE(Listed(virmidi)->kernel);
    EXPECT_EQ(platform::FitPortName(keys->Identity(11), platform::PortNameStyle::Alsa, 31), "Quorvath Test Keys:out 11");
}

// Names are the sequencer's bytes: whatever they hold, the identity is those bytes and opens the
// port it names.
TEST_F(AlsaSeqTest, HostileNamesAreListedAsTheirBytesAndOpen)
{
    struct Case {
        std::string client, port;
        SourceKind kind;
    };
    const Case cases[] = {
        {"Keys 14:0", "out 16:0", SourceKind::Software},  // looks like an address, twice
        {"a:b", "c:d e", SourceKind::Software},
        {"bad \xff\xfe\xc3\x28 utf8", "\x01\t\n\x7f\xc2\x85", SourceKind::Software},
        {"Midi Through", "Midi Through Port-0", SourceKind::Software},  // a program posing as Midi Through
        {std::string(63, 'x'), std::string(63, 'y'), SourceKind::Software},  // the longest names there are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        auto sender = Sender(c.client, {c.port});
        const std::string identity = c.client + ":" + c.port + " " + std::to_string(sender->Client()) + ":0";
        ASSERT_EQ(sender->Identity(), identity);
        const auto listed = Listed(identity);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->kind, c.kind);
        EXPECT_FALSE(listed->kernel);

        const std::size_t before = recorder.Count();
        ASSERT_EQ(Open(identity), platform::MidiOk);
        ASSERT_TRUE(sender->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 100));
        EXPECT_TRUE(WaitUntil([&] { return recorder.Count() == before + 1; }));
        input.reset();
    }
}

// The list may change between the scan and the open: the open then opens the port it was given
// or nothing, never another.
struct Shift {
    const char* name;
    // Changes the sequencer's clients after keys has been listed; returns the clients it started.
    std::function<std::vector<std::unique_ptr<AlsaSender>>(std::unique_ptr<AlsaSender>& early,
                                                           std::unique_ptr<AlsaSender>& keys)>
        change;
    bool opens;
};

class AlsaShiftTest : public AlsaSeqTest, public testing::WithParamInterface<Shift> {};

TEST_P(AlsaShiftTest, OpensThePortListedOrFailsClearly)
{
    auto early = Sender("Quorvath Early");
    auto keys = Sender("Quorvath Keys");
    const std::string identity = keys->Identity();
    ASSERT_TRUE(Listed(identity));
    auto others = GetParam().change(early, keys);

    if (!GetParam().opens) {
        EXPECT_EQ(Open(identity), platform::MidiBadDevice);
        EXPECT_EQ(input, nullptr);
        for (auto& other : others)
            EXPECT_EQ(other->Subscribers(), 0) << other->Identity();
        return;
    }
    ASSERT_EQ(Open(identity), platform::MidiOk);
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 99));
    for (auto& other : others) {
        EXPECT_EQ(other->Subscribers(), 0) << other->Identity();
        ASSERT_TRUE(other->Note(SND_SEQ_EVENT_NOTEON, 0, 61, 1));
    }
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEOFF, 0, 60, 0));
    EXPECT_TRUE(Settled());
    EXPECT_EQ(recorder.Messages(), (std::vector<std::uint32_t>{Packed(0x90, 60, 99), Packed(0x80, 60, 0)}));
}

std::vector<std::unique_ptr<AlsaSender>> Kept(std::unique_ptr<AlsaSender> a, std::unique_ptr<AlsaSender> b = nullptr)
{
    std::vector<std::unique_ptr<AlsaSender>> kept;
    kept.push_back(std::move(a));
    if (b)
        kept.push_back(std::move(b));
    return kept;
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, AlsaShiftTest,
    testing::Values(
        Shift{"KeysGoneAnotherTakesItsAddress",
              [](auto&, auto& keys) {
                  keys.reset();
                  return Kept(std::make_unique<AlsaSender>("Quorvath Pads"));
              },
              false},
        Shift{"KeysBackAtAnotherAddress",
              [](auto&, auto& keys) {
                  keys.reset();
                  auto filler = std::make_unique<AlsaSender>("Quorvath Filler");
                  return Kept(std::move(filler), std::make_unique<AlsaSender>("Quorvath Keys"));
              },
              false},
        Shift{"AnotherAppears", [](auto&, auto&) { return Kept(std::make_unique<AlsaSender>("Quorvath Pads")); }, true},
        Shift{"AnotherGoesAndAThirdAppears",
              [](auto& early, auto&) {
                  early.reset();
                  return Kept(std::make_unique<AlsaSender>("Quorvath Pads"));
              },
              true}),
    [](const testing::TestParamInfo<Shift>& info) { return std::string(info.param.name); });

TEST_F(AlsaSeqTest, UnknownIdentitiesFailWithoutOpening)
{
    auto keys = Sender("Quorvath Keys");
    const std::string identity = keys->Identity();
    for (const std::string& wrong : {std::string(), identity + " ", identity.substr(0, identity.rfind(' ')),
                                     std::string("Quorvath Keys:out 14:0"), std::string("System:Announce 0:1")}) {
        EXPECT_EQ(Open(wrong), platform::MidiBadDevice) << wrong;
        EXPECT_EQ(input, nullptr);
    }
    EXPECT_EQ(keys->Subscribers(), 0);
}

struct Rate {
    std::size_t notes;
    unsigned perSecond;  // 0: as fast as the sender goes
    // Other events between the notes (see Play); without them, every event lost is a message.
    bool withOthers = true;
};

class AlsaRateTest : public AlsaSeqTest, public testing::WithParamInterface<Rate> {};

// Every message is received or told lost, exactly. Paced, none is lost; at full speed a sender can
// outrun an input thread that the machine does not schedule for a while: the kernel then refuses
// what does not fit the pool (2,000 events) and drops what waits in it, and the input tells both
// as the kernel's figures show them. A sender that tries a refused note again makes another event
// of it, so every attempt is received or told lost.
TEST_P(AlsaRateTest, CountsEveryNoteOfAProgramExactly)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    // The announcements of its own connections read first: an overrun would count them among
    // what it dropped, as the kernel does.
    ASSERT_TRUE(Settled());
    const Stream stream = Play(*keys, GetParam().notes, GetParam().perSecond, GetParam().withOthers);
    ASSERT_EQ(stream.sent, GetParam().notes);
    const std::uint64_t attempts = stream.expected.size() + keys->Refused();
    EXPECT_TRUE(Settled());
    // A figure read while events still came is told as a lower bound; the rest follows once the
    // pool is still.
    EXPECT_TRUE(WaitUntil([&] { return recorder.Count() + Lost() >= attempts; }));
    const std::vector<std::uint32_t> received = recorder.Messages();
    EXPECT_EQ(received.size() + Lost(), attempts) << Lost() << " told lost";
    EXPECT_EQ(recorder.LowerBounds(), 0u) << "a lower bound told was not made good";
    EXPECT_TRUE(InOrderOmitting(received, stream.expected));
    if (GetParam().perSecond != 0) {
        EXPECT_EQ(Lost(), 0u);
        EXPECT_EQ(received, stream.expected);
    }
    RecordProperty("lost", static_cast<int>(Lost()));
    RecordProperty("lower_bounds", static_cast<int>(recorder.LowerBounds()));
    EXPECT_FALSE(Gone());
}

INSTANTIATE_TEST_SUITE_P(Rates, AlsaRateTest,
                         testing::Values(Rate{1000, 2000}, Rate{3000, 20000}, Rate{10000, 0, false}),
                         [](const testing::TestParamInfo<Rate>& info) {
                             return std::to_string(info.param.notes) + "At" +
                                    (info.param.perSecond ? std::to_string(info.param.perSecond) + "PerSecond"
                                                          : std::string("FullSpeed"));
                         });

// What a keyboard's raw bytes become, through the virtual card's raw side and the kernel's MIDI
// parser: complete messages only.
struct RawCase {
    const char* name;
    std::vector<unsigned char> bytes;
    std::vector<std::uint32_t> expected;
};

class AlsaRawTest : public AlsaSeqTest, public testing::WithParamInterface<RawCase> {};

// A message the keyboard plays after what a test looks at: once it has come, so has all before it
// that was to come. Its status byte ends any message left incomplete, as the end would.
const std::uint8_t RawMarker[] = {0xBF, 0x77, 0x55};
const std::uint32_t RawMarkerMessage = Packed(0xBF, 0x77, 0x55);

TEST_P(AlsaRawTest, KeyboardBytesBecomeCompleteMessages)
{
    const std::string virmidi = Virmidi();
    ASSERT_FALSE(virmidi.empty());
    ASSERT_EQ(Open(virmidi), platform::MidiOk);
    AlsaKeyboard keyboard;
    ASSERT_TRUE(keyboard.Ready());
    const auto& bytes = GetParam().bytes;
    EXPECT_TRUE(keyboard.Play(bytes.data(), bytes.size()));
    EXPECT_TRUE(keyboard.Play(RawMarker));
    std::vector<std::uint32_t> expected = GetParam().expected;
    expected.push_back(RawMarkerMessage);
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::uint32_t> messages = recorder.Messages();
        return !messages.empty() && messages.back() == RawMarkerMessage;
    }));
    EXPECT_EQ(recorder.Messages(), expected);
    EXPECT_EQ(Lost(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, AlsaRawTest,
    testing::Values(
        RawCase{"NoteOnAndOff", {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x7F}, {Packed(0x90, 0x3C, 0x40), Packed(0x80, 0x3C, 0x7F)}},
        RawCase{"RunningStatus", {0x95, 0x3C, 0x40, 0x3E, 0x00}, {Packed(0x95, 0x3C, 0x40), Packed(0x95, 0x3E, 0)}},
        RawCase{"LastChannelHighestValues", {0x9F, 0x7F, 0x7F}, {Packed(0x9F, 0x7F, 0x7F)}},
        RawCase{"ClockInsideANote", {0x90, 0x3C, 0xF8, 0x40}, {0xF8, Packed(0x90, 0x3C, 0x40)}},
        RawCase{"CutShortByAController", {0x90, 0x3C, 0xB0, 0x07, 0x64, 0x91, 0x30, 0x31},
                {Packed(0xB0, 0x07, 0x64), Packed(0x91, 0x30, 0x31)}},
        RawCase{"DataWithoutStatus", {0x3C, 0x40, 0x91, 0x30, 0x31}, {Packed(0x91, 0x30, 0x31)}},
        RawCase{"UndefinedStatusEndsRunningStatus", {0x90, 0x3C, 0x40, 0xF4, 0x3E, 0x41}, {Packed(0x90, 0x3C, 0x40)}},
        RawCase{"SystemExclusiveIsIgnored", {0xF0, 0x7E, 0x3C, 0x40, 0xF7, 0x80, 0x01, 0x02}, {Packed(0x80, 0x01, 0x02)}},
        RawCase{"OtherMessagesPassOn",
                {0xC0, 0x05, 0xA0, 0x3C, 0x10, 0xE0, 0x00, 0x40, 0xD0, 0x20, 0xFE, 0xB0, 0x40, 0x7F, 0xF8, 0xF2, 0x01, 0x02},
                {Packed(0xC0, 0x05, 0), Packed(0xA0, 0x3C, 0x10), Packed(0xE0, 0x00, 0x40), Packed(0xD0, 0x20, 0), 0xFE,
                 Packed(0xB0, 0x40, 0x7F), 0xF8, Packed(0xF2, 0x01, 0x02)}},
        RawCase{"ClockInsideSystemExclusive", {0xF0, 0x7E, 0xF8, 0x01, 0xF7, 0xC1, 0x02}, {0xF8, Packed(0xC1, 0x02, 0)}}),
    [](const testing::TestParamInfo<RawCase>& info) { return std::string(info.param.name); });

class AlsaRawRateTest : public AlsaSeqTest, public testing::WithParamInterface<Rate> {};

TEST_P(AlsaRawRateTest, CountsEveryNoteOfAKeyboardExactly)
{
    const std::string virmidi = Virmidi();
    ASSERT_FALSE(virmidi.empty());
    ASSERT_EQ(Open(virmidi), platform::MidiOk);
    AlsaKeyboard keyboard;
    ASSERT_TRUE(keyboard.Ready());
    std::vector<std::uint32_t> expected;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < GetParam().notes; ++i) {
        const unsigned status = (i % 2 == 0 ? 0x90 : 0x80) | (i / 2 % 16), note = i / 3 % 128, velocity = i * 37 % 128;
        const std::uint8_t bytes[] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(note),
                                      static_cast<std::uint8_t>(velocity)};
        ASSERT_TRUE(keyboard.Play(bytes));
        expected.push_back(Packed(status, note, velocity));
        if (GetParam().perSecond != 0)
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000 * (i + 1) / GetParam().perSecond));
    }
    ASSERT_TRUE(keyboard.Play(RawMarker));
    expected.push_back(RawMarkerMessage);
    EXPECT_TRUE(WaitUntil([&] { return recorder.Count() + Lost() >= expected.size(); }));
    EXPECT_EQ(Lost(), 0u);
    EXPECT_EQ(recorder.Messages(), expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, AlsaRawRateTest, testing::Values(Rate{1000, 2000}, Rate{1900, 0}),
                         [](const testing::TestParamInfo<Rate>& info) {
                             return std::to_string(info.param.notes) + (info.param.perSecond ? "Paced" : "FullSpeed");
                         });

// While the input thread is busy, the sequencer keeps what arrives in our input pool, which the
// back end enlarges to the kernel's largest: 2,000 events.
TEST_F(AlsaSeqTest, BurstOfTwoThousandWaitsInThePoolWhileTheInputIsBusy)
{
    auto keys = Sender("Quorvath Keys");
    snd_seq_t* sequencer = keys->Sequencer();
    const auto poolAfterAsking = [&](std::size_t size) {
        snd_seq_set_client_pool_input(sequencer, size);
        snd_seq_client_pool_t* pool = nullptr;
        snd_seq_client_pool_malloc(&pool);
        snd_seq_get_client_pool(sequencer, pool);
        const std::size_t given = snd_seq_client_pool_get_input_pool(pool);
        snd_seq_client_pool_free(pool);
        return given;
    };
    EXPECT_EQ(poolAfterAsking(2000), 2000u);
    EXPECT_EQ(poolAfterAsking(2001), 2000u) << "the kernel gives a larger pool now";

    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    recorder.Hold();
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Holding(); }));
    keys->RetryRefused(false);
    std::vector<std::uint32_t> expected{Packed(0x90, 1, 1)};
    for (unsigned i = 1; i < 2000; ++i) {
        ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEOFF, i % 16, i % 128, i / 16 % 128)) << "refused at " << i;
        expected.push_back(Packed(0x80 | i % 16, i % 128, i / 16 % 128));
    }
    recorder.Release();
    EXPECT_TRUE(Settled());
    EXPECT_EQ(recorder.Messages(), expected);
    EXPECT_EQ(Lost(), 0u);
}

// Past the pool's end the kernel refuses what comes and drops what waits at the next read,
// saying only that it did: the input tells both as lost, as the kernel's figures show them, and
// what arrives is the rest of the notes in their order. The sender here tries a refused note
// again until it is taken, so each of its attempts is received or told lost.
TEST_F(AlsaSeqTest, OverrunIsCountedAsLost)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    recorder.Hold();
    std::vector<std::uint32_t> expected;
    std::thread play([&] {
        for (unsigned i = 0; i < 5000; ++i) {
            if (!keys->Note(SND_SEQ_EVENT_NOTEON, i % 16, i % 128, i / 128 % 128))
                return;
            expected.push_back(Packed(0x90 | i % 16, i % 128, i / 128 % 128));
        }
    });
    const bool refused = WaitUntil([&] { return keys->Refused() > 0; });
    recorder.Release();
    play.join();
    ASSERT_TRUE(refused);
    ASSERT_EQ(expected.size(), 5000u);
    const std::uint64_t attempts = expected.size() + keys->Refused();
    EXPECT_TRUE(Settled());
    EXPECT_TRUE(WaitUntil([&] { return recorder.Count() + Lost() >= attempts; }));

    const std::vector<std::uint32_t> received = recorder.Messages();
    EXPECT_GE(Lost(), 2000u) << "the pool's 2,000 dropped at least";
    EXPECT_EQ(received.size() + Lost(), attempts) << "received " << received.size() << ", told lost " << Lost();
    EXPECT_EQ(recorder.LowerBounds(), 0u) << "a lower bound told was not made good";
    EXPECT_TRUE(InOrderOmitting(received, expected));
}

// A sender that does not try again, as the kernel's own clients (a card's ports) do not: of
// 5,000 notes sent while the input is held, the pool keeps 2,000 and the kernel refuses 3,000,
// then drops the 2,000 at the next read. All 5,000 are told lost, exactly, and counting goes on.
TEST_F(AlsaSeqTest, OverrunOfASenderThatDoesNotRetryIsToldExactly)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    recorder.Hold();
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Holding(); }));
    keys->RetryRefused(false);
    unsigned taken = 0;
    for (unsigned i = 0; i < 5000; ++i)
        taken += keys->Note(SND_SEQ_EVENT_NOTEON, i % 16, i % 128, 1 + i % 127) ? 1 : 0;
    EXPECT_EQ(taken, 2000u);
    EXPECT_EQ(keys->Refused(), 3000u);
    recorder.Release();
    EXPECT_TRUE(Settled());
    EXPECT_EQ(Lost(), 5000u);
    EXPECT_EQ(recorder.LowerBounds(), 0u) << "the kernel's figures tell it exactly";

    const Stream after = Play(*keys, 20, 0);
    EXPECT_TRUE(Settled());
    std::vector<std::uint32_t> expected{Packed(0x90, 1, 1)};
    expected.insert(expected.end(), after.expected.begin(), after.expected.end());
    EXPECT_EQ(recorder.Messages(), expected);
    EXPECT_EQ(Lost(), 5000u);
}

// Settle has the input hand on all that waited at its call; what it could not wait for, it
// counts, and that is never handed on after. Here the input thread is held in a delivery with
// 1,500 notes waiting behind it, and Settle is given no time: every note is handed on or
// counted, none both, and a note sent after it comes as usual.
TEST_F(AlsaSeqTest, SettleHandsOnWhatWaitedOrCountsWhatItCouldNotWaitFor)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    recorder.Hold();
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Holding(); }));
    const Stream waiting = Play(*keys, 1500, 0, false);
    ASSERT_EQ(waiting.sent, 1500u);

    std::uint64_t counted = 0;
    std::thread settle([&] { counted = input->Settle(static_cast<std::uint64_t>(SteadyMicros()), 0ms); });
    recorder.Release();
    settle.join();
    const std::size_t handedOn = recorder.Count();
    EXPECT_EQ(handedOn + counted, 1 + waiting.sent) << handedOn << " handed on, " << counted << " counted";
    RecordProperty("counted", static_cast<int>(counted));

    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 2, 2));
    EXPECT_TRUE(Settled());
    std::vector<std::uint32_t> expected{Packed(0x90, 1, 1)};
    expected.insert(expected.end(), waiting.expected.begin(),
                    waiting.expected.begin() + static_cast<std::ptrdiff_t>(handedOn - 1));
    expected.push_back(Packed(0x90, 2, 2));
    EXPECT_EQ(recorder.Messages(), expected);
    EXPECT_EQ(Lost(), 0u);
}

// Given time, Settle returns once everything that waited has been handed on.
TEST_F(AlsaSeqTest, SettleWaitsForWhatWaitedAtItsCall)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    recorder.Hold();
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Holding(); }));
    const Stream waiting = Play(*keys, 1500, 0, false);
    std::uint64_t counted = 1;
    std::thread settle([&] { counted = input->Settle(static_cast<std::uint64_t>(SteadyMicros()), Bound); });
    recorder.Release();
    settle.join();
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(recorder.Count(), 1 + waiting.sent) << "Settle returned before all that waited was handed on";
}

// Each kind of event a program sends reaches the sink as the messages it stands for, the system's
// own among them; one whose fields no MIDI byte carries reaches it as nothing.
TEST_F(AlsaSeqTest, EveryKindOfMessageReachesTheSink)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    std::vector<std::uint32_t> expected;
    for (EventKind& kind : EventKinds()) {
        ASSERT_TRUE(keys->Send(kind.event)) << kind.name;
        expected.insert(expected.end(), kind.messages.begin(), kind.messages.end());
    }
    EXPECT_TRUE(Settled());
    EXPECT_EQ(recorder.Messages(), expected);
    EXPECT_EQ(Lost(), 0u);
}

// System exclusive as large as the pool holds is read and dropped, and what follows it comes:
// alsa-lib's own buffer, smaller, would have stopped at it for good.
TEST_F(AlsaSeqTest, TheLargestSystemExclusiveEventHoldsNothingUp)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    // Nearly all of the pool's 2,000 cells: one for the event, one for each 28 bytes of its data,
    // and room for announcements of the connection that may still wait.
    std::vector<unsigned char> data(1990 * sizeof(snd_seq_event_t), 0x11);
    data.front() = 0xF0;
    data.back() = 0xF7;
    snd_seq_event_t exclusive;
    snd_seq_ev_clear(&exclusive);
    snd_seq_ev_set_sysex(&exclusive, static_cast<unsigned>(data.size()), data.data());
    ASSERT_TRUE(keys->Send(exclusive));
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 3, 60, 90));
    EXPECT_TRUE(WaitUntil([&] { return recorder.Count() >= 1; }));
    EXPECT_TRUE(Settled());
    EXPECT_EQ(recorder.Messages(), (std::vector<std::uint32_t>{Packed(0x93, 60, 90)}));
    EXPECT_EQ(Lost(), 0u);
}

// Notes are timed when the sequencer took them, not when the input read them: sent with gaps
// while the input thread is held, they are read all at once later and still lie as far apart as
// they were sent (within a millisecond), on the steady clock between the sending and the read.
TEST_F(AlsaSeqTest, NotesAreTimedWhenSentNotWhenRead)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    const std::int64_t start = SteadyMicros();
    recorder.Hold();
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Holding(); }));

    // The gaps are what is played and measured, not waits; so is the time between the last
    // send and the read, which a time taken when read would show.
    const std::vector<std::chrono::milliseconds> gaps{2ms, 5ms, 10ms, 30ms, 1ms, 0ms};
    std::vector<std::int64_t> before, after;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        std::this_thread::sleep_for(gaps[i]);
        before.push_back(SteadyMicros());
        ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, static_cast<unsigned>(60 + i), 100));
        after.push_back(SteadyMicros());
    }
    std::this_thread::sleep_for(20ms);
    const std::int64_t released = SteadyMicros();
    recorder.Release();
    ASSERT_TRUE(Settled());
    const std::vector<std::int64_t> all = recorder.Times();
    const std::vector<std::int64_t> times(all.begin() + 1, all.end());
    ASSERT_EQ(times.size(), gaps.size());

    // How far each time lies outside its own send, and each gap outside the gaps the two sends
    // allow: the queue's time lags by as long as its timer's last tick was handled late, some
    // microseconds on a machine, hundreds in an emulated one.
    std::int64_t worstOutside = 0, worstGap = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_LT(start, times[i]) << "note " << i;
        EXPECT_LT(times[i], released) << "note " << i << " timed when read";
        worstOutside = std::max({worstOutside, before[i] - times[i], times[i] - after[i]});
        if (i == 0)
            continue;
        const std::int64_t gap = times[i] - times[i - 1];
        const std::int64_t shortest = before[i] - after[i - 1], longest = after[i] - before[i - 1];
        const std::int64_t error = std::max<std::int64_t>({shortest - gap, gap - longest, 0});
        worstGap = std::max(worstGap, error);
        EXPECT_LE(error, 1000) << "gap before note " << i << ": " << gap << " us, sent " << shortest << ".." << longest;
    }
    RecordProperty("worst_gap_error_us", std::to_string(worstGap));
    RecordProperty("worst_outside_send_us", std::to_string(worstOutside));
}

// Each input has a queue of its own for its stamps, freed when it closes.
TEST_F(AlsaSeqTest, ClosingFreesTheInputsQueue)
{
    auto keys = Sender("Quorvath Keys");
    const auto queues = [&] {
        snd_seq_system_info_t* info = nullptr;
        snd_seq_system_info_alloca(&info);
        EXPECT_EQ(snd_seq_system_info(keys->Sequencer(), info), 0);
        return snd_seq_system_info_get_cur_queues(info);
    };
    const int before = queues();
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    EXPECT_EQ(queues(), before + 1);
    input.reset();
    EXPECT_EQ(queues(), before);
}

TEST_F(AlsaSeqTest, CloseWhileNotesArriveEndsDelivery)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    std::atomic<bool> playing{true};
    keys->RetryRefused(false);
    std::thread play([&] {
        for (unsigned i = 0; playing; ++i)
            keys->Note(SND_SEQ_EVENT_NOTEON, 0, i % 128, 64);
    });
    EXPECT_TRUE(WaitUntil([&] { return recorder.Count() > 1000; }));
    input.reset();
    const std::size_t closed = recorder.Count();
    EXPECT_EQ(keys->Subscribers(), 0);
    // Another input counts a thousand notes sent after the close, which would have reached the
    // closed one too.
    Recorder later;
    std::unique_ptr<BackendInput> laterInput;
    ASSERT_EQ(backend.Open(keys->Identity(), later.Sink(), laterInput), platform::MidiOk);
    laterInput->Start();
    EXPECT_TRUE(WaitUntil([&] { return later.Count() > 1000; }));
    EXPECT_EQ(recorder.Count(), closed);
    playing = false;
    play.join();
}

TEST_F(AlsaSeqTest, SourceGoneAndBackIsFollowedAndCountingGoesOn)
{
    auto keys = Sender("Quorvath Keys");
    const int firstClient = keys->Client();
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    const Stream first = Play(*keys, 100, 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == first.expected.size(); }));
    EXPECT_FALSE(Gone());

    keys.reset();
    EXPECT_TRUE(WaitUntil([&] { return Gone(); }));
    auto filler = Sender("Quorvath Keys Two");  // takes the old address; a different name is not the source
    auto other = Sender("Quorvath Keys", {"in"});
    EXPECT_TRUE(Settled());
    EXPECT_TRUE(Gone());
    EXPECT_EQ(filler->Subscribers(), 0);
    EXPECT_EQ(other->Subscribers(), 0);

    keys = Sender("Quorvath Keys");
    EXPECT_NE(keys->Client(), firstClient);
    EXPECT_TRUE(WaitUntil([&] { return !Gone(); }));
    EXPECT_EQ(keys->Subscribers(), 1);
    ASSERT_TRUE(filler->Note(SND_SEQ_EVENT_NOTEON, 0, 1, 1));
    const Stream second = Play(*keys, 50, 0);
    std::vector<std::uint32_t> expected = first.expected;
    expected.insert(expected.end(), second.expected.begin(), second.expected.end());
    EXPECT_TRUE(Settled());
    EXPECT_EQ(recorder.Messages(), expected);
    EXPECT_EQ(Lost(), 0u);

    input.reset();
    EXPECT_EQ(keys->Subscribers(), 0);
}

// While the input is busy, the pool overflows and the source is replaced: its port deleted and
// created again at its address, or its program ended and started again at another address. The
// announcements of it are lost with the notes; after the overrun the input finds its connection
// gone and connects to the port of the source's name.
struct Replacement {
    const char* name;
    void (*replace)(std::unique_ptr<AlsaSender>& keys, std::vector<std::unique_ptr<AlsaSender>>& others);
};

void PrintTo(const Replacement& replacement, std::ostream* out) { *out << replacement.name; }

class AlsaLostAnnouncementTest : public AlsaSeqTest, public testing::WithParamInterface<Replacement> {};

TEST_P(AlsaLostAnnouncementTest, SourceReplacedWhileAnOverrunDropsItsAnnouncementsIsFollowed)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    recorder.Hold();
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Holding(); }));
    keys->RetryRefused(false);
    for (unsigned i = 0; keys->Refused() == 0 && i < 10000; ++i)
        keys->Note(SND_SEQ_EVENT_NOTEON, 0, i % 128, 2);
    ASSERT_GT(keys->Refused(), 0u);
    std::vector<std::unique_ptr<AlsaSender>> others;
    GetParam().replace(keys, others);
    ASSERT_TRUE(keys->Ready());
    recorder.Release();

    // Following the new port, the input connects to it and then says the source is back: the
    // one is seen before the other.
    EXPECT_TRUE(WaitUntil([&] { return Lost() > 0 && keys->Subscribers() == 1 && !Gone(); }));
    EXPECT_TRUE(Settled());
    const std::size_t before = recorder.Count();
    const Stream notes = Play(*keys, 50, 0);
    EXPECT_TRUE(Settled());
    const std::vector<std::uint32_t> received = recorder.Messages();
    ASSERT_GE(received.size(), before);
    EXPECT_EQ(std::vector<std::uint32_t>(received.begin() + static_cast<std::ptrdiff_t>(before), received.end()),
              notes.expected);
    for (const auto& other : others)
        EXPECT_EQ(other->Subscribers(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Replacements, AlsaLostAnnouncementTest,
    testing::Values(Replacement{"PortCreatedAgain", [](auto& keys, auto&) { ASSERT_TRUE(keys->Recreate()); }},
                    Replacement{"ProgramStartedAgainElsewhere",
                                [](auto& keys, auto& others) {
                                    keys.reset();
                                    others.push_back(std::make_unique<AlsaSender>("Quorvath Filler"));
                                    keys = std::make_unique<AlsaSender>("Quorvath Keys");
                                }}),
    [](const testing::TestParamInfo<Replacement>& info) { return std::string(info.param.name); });

// A program deletes its port and creates it again at once, round after round, at the same
// address: each announcement of the churn is read long after the port it names has been
// replaced. The input follows the newest port, leaves the old ones' exits alone, does not spin,
// and counts every note once it is connected again. Either each round waits for the input to
// follow and plays notes that must all be counted, or the rounds follow each other at once.
struct Churn {
    const char* name;
    int rounds;
    bool followEachRound;
};

void PrintTo(const Churn& churn, std::ostream* out) { *out << churn.name; }

class AlsaChurnTest : public AlsaSeqTest, public testing::WithParamInterface<Churn> {};

TEST_P(AlsaChurnTest, PortCreatedAgainAtItsAddressIsFollowedWithoutSpinning)
{
    auto keys = Sender("Quorvath Keys");
    const std::string identity = keys->Identity();
    ASSERT_EQ(Open(identity), platform::MidiOk);
    const auto connected = [&] { return keys->Subscribers() == 1 && !Gone(); };
    for (int round = 0; round < GetParam().rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(keys->Recreate());
        ASSERT_EQ(keys->Identity(), identity);
        if (!GetParam().followEachRound) {
            ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 1));  // counted or not, as the input follows
            continue;
        }
        ASSERT_TRUE(WaitUntil(connected));
        const std::size_t before = recorder.Count();
        const Stream notes = Play(*keys, 6, 0);
        EXPECT_TRUE(Settled());
        const std::vector<std::uint32_t> received = recorder.Messages();
        ASSERT_GE(received.size(), before);
        EXPECT_EQ(std::vector<std::uint32_t>(received.begin() + static_cast<std::ptrdiff_t>(before), received.end()),
                  notes.expected);
    }
    EXPECT_TRUE(WaitUntil(connected));
    // Once every announcement is read, the input sleeps: one that answered its own
    // disconnection with another would go round for ever, a whole second of a processor each
    // second. The bound leaves room for the announcements still being read under emulation.
    EXPECT_LT(ProcessorTimeIdling(1s), 500ms);
    EXPECT_EQ(keys->Subscribers(), 1);
    EXPECT_FALSE(Gone());

    const std::size_t before = recorder.Count();
    const Stream last = Play(*keys, 100, 0);
    EXPECT_TRUE(Settled());
    const std::vector<std::uint32_t> received = recorder.Messages();
    ASSERT_GE(received.size(), before);
    EXPECT_EQ(std::vector<std::uint32_t>(received.begin() + static_cast<std::ptrdiff_t>(before), received.end()),
              last.expected);
    EXPECT_FALSE(Gone());
    EXPECT_EQ(Lost(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rounds, AlsaChurnTest,
                         testing::Values(Churn{"AtOnce", 40, false}, Churn{"EachFollowed", 15, true}),
                         [](const testing::TestParamInfo<Churn>& info) { return std::string(info.param.name); });

// Two programs of one name: when the port followed ends while a port of its full name was there
// beside it, nothing tells which one is the source, so the input says gone and stays so, whatever
// starts later, a third of that name too. A twin that ended before the source leaves no doubt.
struct Twins {
    const char* name;
    bool twinBeforeOpen;
    bool twinEndsFirst;
    bool followed;  // the port of that name that starts after the source ended
};

void PrintTo(const Twins& twins, std::ostream* out) { *out << twins.name; }

class AlsaTwinTest : public AlsaSeqTest, public testing::WithParamInterface<Twins> {};

TEST_P(AlsaTwinTest, TwinOfAGoneSourceIsNeverTakenOver)
{
    std::unique_ptr<AlsaSender> twin;
    if (GetParam().twinBeforeOpen)
        twin = Sender("Quorvath Twin");
    auto first = Sender("Quorvath Twin");
    ASSERT_EQ(Open(first->Identity()), platform::MidiOk);
    if (!twin)
        twin = Sender("Quorvath Twin");
    ASSERT_NE(twin->Identity(), first->Identity());
    ASSERT_TRUE(first->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 1));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }));
    if (GetParam().twinEndsFirst)
        twin.reset();

    first.reset();
    EXPECT_TRUE(WaitUntil([&] { return Gone(); }));
    auto bystander = Sender("Quorvath Bystander");
    auto third = Sender("Quorvath Twin");
    if (GetParam().followed) {
        EXPECT_TRUE(WaitUntil([&] { return third->Subscribers() == 1 && !Gone(); }));
    } else {
        // Once the input has read the third one's start, it has left it alone.
        EXPECT_TRUE(Settled());
        EXPECT_TRUE(Gone());
        EXPECT_EQ(third->Subscribers(), 0);
    }
    if (twin) {
        ASSERT_TRUE(twin->Note(SND_SEQ_EVENT_NOTEON, 0, 61, 2));
    }
    ASSERT_TRUE(bystander->Note(SND_SEQ_EVENT_NOTEON, 0, 62, 3));
    ASSERT_TRUE(third->Note(SND_SEQ_EVENT_NOTEON, 0, 63, 4));
    std::vector<std::uint32_t> expected{Packed(0x90, 60, 1)};
    if (GetParam().followed)
        expected.push_back(Packed(0x90, 63, 4));
    EXPECT_TRUE(Settled());
    EXPECT_EQ(recorder.Messages(), expected);
    EXPECT_EQ(Gone(), !GetParam().followed);
    if (twin) {
        EXPECT_EQ(twin->Subscribers(), 0);
    }
    EXPECT_EQ(bystander->Subscribers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Twins, AlsaTwinTest,
                         testing::Values(Twins{"TwinThereAtOpen", true, false, false},
                                         Twins{"TwinStartedAfterOpen", false, false, false},
                                         Twins{"TwinEndedBeforeTheSource", true, true, true}),
                         [](const testing::TestParamInfo<Twins>& info) { return std::string(info.param.name); });

// The input thread sleeps until an event comes: an idle open input costs no processor time.
TEST_F(AlsaSeqTest, IdleInputSleeps)
{
    auto keys = Sender("Quorvath Keys");
    ASSERT_EQ(Open(keys->Identity()), platform::MidiOk);
    EXPECT_LT(ProcessorTimeIdling(1s), 100ms);  // a thread that polled or spun would take far more
    ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 1));
    EXPECT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }));
}

}  // namespace
