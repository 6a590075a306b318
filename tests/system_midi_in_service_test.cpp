// SPDX-License-Identifier: GPL-3.0-or-later
// The system's input service over back ends of the test's own: the order of the list, the choice
// of back end, delivery, and a back end that stops answering.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "platform/SystemMidiInService.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;

constexpr auto Bound = 200ms;
// Generous: the bound plus what a busy machine may add.
constexpr auto Late = 2s;

// Holds whoever waits on it until released.
class Gate {
public:
    void Close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void Pass()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
};

class FakeInput;

// What every fake back end shares with the test.
struct World {
    Gate sources, open, close;
    std::atomic<int> inputsAlive{0};
    std::atomic<int> opens{0};
    MessageSink lastSink{nullptr, nullptr, nullptr};
    FakeInput* lastInput = nullptr;
    std::atomic<int> starts{0};
    // What the next Settle does on the input's behalf before it returns: messages it delivers
    // (packed, micros), as the input thread would, and how many it reports it could not hand on.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> settling;
    std::uint64_t unsettled = 0;
    std::uint64_t settledUntil = 0;
};

class FakeInput final : public BackendInput {
public:
    explicit FakeInput(World& world) : world_(world) { ++world_.inputsAlive; }
    ~FakeInput() override
    {
        world_.close.Pass();
        --world_.inputsAlive;
    }
    InputHealth& MutableHealth() { return health_; }
    void Start() override { ++world_.starts; }
    std::uint64_t Settle(std::uint64_t untilMicros, std::chrono::milliseconds) override
    {
        world_.settledUntil = untilMicros;
        const MessageSink sink = world_.lastSink;
        const auto settling = world_.settling;
        std::thread([&] {
            for (const auto& [packed, micros] : settling)
                sink.deliver(sink.context, packed, micros);
        }).join();
        return world_.unsettled;
    }

private:
    World& world_;
};

class FakeBackend final : public MidiBackend {
public:
    FakeBackend(World& world, std::vector<MidiSource> sources) : world_(world), sources_(std::move(sources)) {}

    std::vector<MidiSource> Sources() override
    {
        world_.sources.Pass();
        return sources_;
    }
    MidiResult Open(const std::string& identity, MessageSink sink, std::unique_ptr<BackendInput>& input) override
    {
        world_.open.Pass();
        ++world_.opens;
        opened.push_back(identity);
        for (const MidiSource& source : sources_) {
            if (source.identity == identity) {
                world_.lastSink = sink;
                auto opened = std::make_unique<FakeInput>(world_);
                world_.lastInput = opened.get();
                input = std::move(opened);
                return MidiOk;
            }
        }
        return MidiBadDevice;
    }

    std::vector<std::string> opened;

private:
    World& world_;
    std::vector<MidiSource> sources_;
};

MidiSource Source(std::string name, SourceKind kind) { return {std::move(name), PortNameStyle::Jack, kind}; }

std::atomic<int> callbacks{0};
std::atomic<std::uint32_t> lastMessage{0};
std::atomic<std::uint64_t> lastMicros{0};
// The last loss told: its kind (MIM_OVERRUN, MIM_OVERRUN_AT_LEAST, MIM_OVERRUN_REST,
// MIM_PERIODS_MISSED) and count.
std::atomic<std::uint32_t> lastLoss{0};
std::atomic<std::uint64_t> lastLossCount{0};

void Count(MidiInHandle, std::uint32_t message, std::uintptr_t, std::uintptr_t param1, std::uintptr_t param2)
{
    if (message == MIM_DATA) {
        lastMessage = static_cast<std::uint32_t>(param1);
        lastMicros = param2;
        ++callbacks;
    } else if (message == MIM_OVERRUN || message == MIM_OVERRUN_AT_LEAST || message == MIM_OVERRUN_REST
               || message == MIM_PERIODS_MISSED) {
        lastLoss = message;
        lastLossCount = param1;
        lastMicros = param2;
    }
}

class SystemServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        callbacks = 0;
        lastLoss = 0;
    }

    // A service over one back end per list of sources, in this order.
    std::unique_ptr<SystemMidiInService> Service(std::vector<std::vector<MidiSource>> lists)
    {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        for (auto& sources : lists) {
            auto backend = std::make_unique<FakeBackend>(world, std::move(sources));
            fakes.push_back(backend.get());
            backends.push_back(std::move(backend));
        }
        return std::make_unique<SystemMidiInService>(std::move(backends), Bound);
    }

    static std::vector<std::string> Names(SystemMidiInService& service)
    {
        std::vector<std::string> names;
        const unsigned count = service.DeviceCount();
        for (unsigned i = 0; i < count; ++i) {
            MidiInCaps caps;
            EXPECT_EQ(service.GetCaps(i, caps), MidiOk);
            names.emplace_back(caps.name);
        }
        return names;
    }

    // Delivers a message as the back end's input thread does, on a thread of its own.
    void Deliver(std::uint32_t packed, std::uint64_t micros = 0)
    {
        const MessageSink sink = world.lastSink;
        std::thread([sink, packed, micros] { sink.deliver(sink.context, packed, micros); }).join();
    }
    void Lose(Loss kind, std::uint64_t count, std::uint64_t micros = 0)
    {
        const MessageSink sink = world.lastSink;
        std::thread([sink, kind, count, micros] { sink.lost(sink.context, kind, count, micros); }).join();
    }

    World world;
    std::vector<FakeBackend*> fakes;
};

// A keyboard plugged in after eleven programs' ports comes first, not twelfth behind a list of
// ten; each kind keeps the back end's order.
TEST_F(SystemServiceTest, ListsHardwareThenSoftwareThenPassThroughEachInTheBackEndsOrder)
{
    std::vector<MidiSource> sources;
    sources.push_back(Source("through:0", SourceKind::PassThrough));
    for (int i = 1; i <= 10; ++i)
        sources.push_back(Source("app" + std::to_string(i) + ":out", SourceKind::Software));
    sources.push_back(Source("pads:out", SourceKind::Hardware));
    sources.push_back(Source("keyboard:out", SourceKind::Hardware));
    auto service = Service({sources});

    std::vector<std::string> expected{"pads:out", "keyboard:out"};
    for (int i = 1; i <= 10; ++i)
        expected.push_back("app" + std::to_string(i) + ":out");
    expected.emplace_back("through:0");
    EXPECT_EQ(Names(*service), expected);

    MidiInHandle handle = nullptr;
    ASSERT_EQ(service->Open(handle, 1, Count, 0), MidiOk);
    EXPECT_EQ(fakes[0]->opened, std::vector<std::string>{"keyboard:out"});
    EXPECT_EQ(service->Close(handle), MidiOk);
}

// Two sources whose names are equal once cut to the caps' 31 bytes still look different, and
// each is found by its full name.
TEST_F(SystemServiceTest, SourcesEqualAfterTheCutAreShownApart)
{
    const std::string common = "Keyboard Controller of the Studio";
    auto service = Service({{Source(common + " A:out", SourceKind::Hardware), Source(common + " B:out", SourceKind::Hardware)}});
    const std::vector<std::string> names = Names(*service);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(names[0], common.substr(0, 31));
    std::string full;
    ASSERT_EQ(service->GetFullName(1, full), MidiOk);
    EXPECT_EQ(full, common + " B:out");
}

// A program can give itself any name and say its port is hardware; of two sources shown alike,
// the system's own port keeps the plain name wherever the list puts it, then a port that says
// it is hardware, and the other one ends in "~2".
TEST_F(SystemServiceTest, TheSystemsOwnPortKeepsItsNameBesideALookAlike)
{
    const auto alsa = [](std::string name, SourceKind kind, bool kernel) {
        return MidiSource{std::move(name), PortNameStyle::Alsa, kind, kernel};
    };
    const MidiSource through = alsa("Midi Through:Midi Through Port-0 14:0", SourceKind::PassThrough, true);
    const MidiSource card = alsa("Keys:Keys MIDI 1 24:0", SourceKind::Hardware, true);
    struct Case {
        const char* what;
        std::vector<MidiSource> sources;
        std::vector<std::string> shown;  // in the list's order: hardware, programs, pass-through
    };
    const Case cases[] = {
        {"a program posing as Midi Through",
         {through, alsa("Midi Through:Midi Through Port-0 128:0", SourceKind::Software, false)},
         {"Midi Through Port-0~2", "Midi Through Port-0"}},
        {"a program posing as Midi Through that says it is hardware",
         {through, alsa("Midi Through:Midi Through Port-0 129:0", SourceKind::Hardware, false)},
         {"Midi Through Port-0~2", "Midi Through Port-0"}},
        {"a program posing as a card's port, after one that says it is hardware",
         {alsa("Keys:Keys MIDI 1 128:0", SourceKind::Software, false), card,
          alsa("Keys:Keys MIDI 1 129:0", SourceKind::Hardware, false)},
         {"Keys:Keys MIDI 1", "Keys:Keys MIDI 1~2", "Keys:Keys MIDI 1~3"}},
    };
    for (const Case& c : cases) {
        auto service = Service({c.sources});
        EXPECT_EQ(Names(*service), c.shown) << c.what;
    }
}

TEST_F(SystemServiceTest, UsesTheFirstBackEndThatListsASource)
{
    auto service = Service({{}, {Source("b:one", SourceKind::Software)}, {Source("c:one", SourceKind::Hardware)}});
    EXPECT_EQ(Names(*service), std::vector<std::string>{"b:one"});
    MidiInHandle handle = nullptr;
    ASSERT_EQ(service->Open(handle, 0, Count, 0), MidiOk);
    EXPECT_EQ(fakes[1]->opened, std::vector<std::string>{"b:one"});
    EXPECT_TRUE(fakes[2]->opened.empty());
    EXPECT_EQ(service->Close(handle), MidiOk);

    auto none = Service({{}, {}});
    EXPECT_EQ(none->DeviceCount(), 0u);
    EXPECT_EQ(none->Open(handle, 0, Count, 0), MidiBadDevice);
}

// The input connects to its source only at Start, so that nothing it receives comes before the
// callback takes it; messages and losses reach the callback only while started.
TEST_F(SystemServiceTest, MessagesAndLossesReachTheCallbackOnlyWhileStarted)
{
    auto service = Service({{Source("keys:out", SourceKind::Hardware)}});
    ASSERT_EQ(service->DeviceCount(), 1u);
    MidiInHandle handle = nullptr;
    ASSERT_EQ(service->Open(handle, 0, Count, 0), MidiOk);
    EXPECT_EQ(world.starts, 0) << "connected before Start";
    Deliver(0x504090);
    Lose(Loss::Messages, 2);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(lastLoss, 0u);
    ASSERT_EQ(service->Start(handle), MidiOk);
    EXPECT_EQ(world.starts, 1);
    // Beyond 32 bits: the time is not cut on its way to param2.
    constexpr std::uint64_t micros = 0x1'2345'6789'ABCDu;
    Deliver(0x504090, micros);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(lastMessage, 0x504090u);
    EXPECT_EQ(lastMicros, micros);
    Lose(Loss::Periods, 3, micros + 1);
    EXPECT_EQ(lastLoss, MIM_PERIODS_MISSED);
    EXPECT_EQ(lastLossCount, 3u);
    EXPECT_EQ(lastMicros, micros + 1);
    Lose(Loss::MessagesAtLeast, 5);
    EXPECT_EQ(lastLoss, MIM_OVERRUN_AT_LEAST);
    EXPECT_EQ(lastLossCount, 5u);
    Lose(Loss::MessagesRest, 6);
    EXPECT_EQ(lastLoss, MIM_OVERRUN_REST);
    EXPECT_EQ(lastLossCount, 6u);
    Lose(Loss::Messages, 4);
    EXPECT_EQ(lastLoss, MIM_OVERRUN);
    EXPECT_EQ(lastLossCount, 4u);
    ASSERT_EQ(service->Stop(handle), MidiOk);
    Deliver(0x514190);
    Lose(Loss::Periods, 1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(lastLoss, MIM_OVERRUN);
    ASSERT_EQ(service->Start(handle), MidiOk);
    EXPECT_EQ(world.starts, 1) << "connected once";

    MidiInHealthReport health{};
    ASSERT_EQ(service->GetHealth(handle, health), MidiOk);
    EXPECT_FALSE(health.sourceGone);
    world.lastInput->MutableHealth().sourceGone = true;
    ASSERT_EQ(service->GetHealth(handle, health), MidiOk);
    EXPECT_TRUE(health.sourceGone);

    EXPECT_EQ(service->Close(handle), MidiOk);
    EXPECT_EQ(world.inputsAlive, 0);
}

// Stop has the input hand on what it received before the stop, and what the input could not hand
// on in time is told lost, after the input thread has stopped calling back.
TEST_F(SystemServiceTest, StopHandsOnWhatCameBeforeItAndTellsWhatCouldNotBe)
{
    auto service = Service({{Source("keys:out", SourceKind::Hardware)}});
    ASSERT_EQ(service->DeviceCount(), 1u);
    MidiInHandle handle = nullptr;
    ASSERT_EQ(service->Open(handle, 0, Count, 0), MidiOk);
    ASSERT_EQ(service->Start(handle), MidiOk);
    const auto now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    world.settling = {{0x504090, now - 1000}};
    world.unsettled = 7;
    ASSERT_EQ(service->Stop(handle), MidiOk);
    EXPECT_GE(world.settledUntil, now);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(lastMessage, 0x504090u);
    EXPECT_EQ(lastLoss, MIM_OVERRUN);
    EXPECT_EQ(lastLossCount, 7u);
    EXPECT_EQ(lastMicros, world.settledUntil);

    // A device already stopped has nothing more to hand on.
    world.unsettled = 0;
    lastLoss = 0;
    ASSERT_EQ(service->Reset(handle), MidiOk);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(lastLoss, 0u);
    EXPECT_EQ(service->Close(handle), MidiOk);
}

// Each call into a back end that does not answer gives up after the bound; whatever the back end
// does later is taken back, and once it answers again the service works as before.
TEST_F(SystemServiceTest, ScanThatDoesNotAnswerListsNothing)
{
    auto service = Service({{Source("keys:out", SourceKind::Hardware)}});
    world.sources.Close();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(service->DeviceCount(), 0u);
    EXPECT_EQ(service->DeviceCount(), 0u) << "a second scan while the first is stuck";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * Late);
    MidiInHandle handle = nullptr;
    EXPECT_EQ(service->Open(handle, 0, Count, 0), MidiBadDevice);

    world.sources.Open();
    EXPECT_EQ(service->DeviceCount(), 1u);
    ASSERT_EQ(service->Open(handle, 0, Count, 0), MidiOk);
    EXPECT_EQ(service->Close(handle), MidiOk);
}

TEST_F(SystemServiceTest, OpenThatAnswersTooLateIsClosedByTheService)
{
    auto service = Service({{Source("keys:out", SourceKind::Hardware)}});
    ASSERT_EQ(service->DeviceCount(), 1u);
    world.open.Close();
    MidiInHandle handle = nullptr;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(service->Open(handle, 0, Count, 0), MidiNotAvailable);
    EXPECT_EQ(handle, nullptr);
    // Stuck on the first open: the next one is not heaped on another thread, and gives up too.
    EXPECT_EQ(service->Open(handle, 0, Count, 0), MidiNotAvailable);
    EXPECT_EQ(service->DeviceCount(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3 * Late);

    world.open.Open();
    // The late open succeeds and is closed at once; the calls given up meanwhile never run.
    Eventually([this] { return world.opens >= 1 && world.inputsAlive == 0; }, Late);
    EXPECT_EQ(world.inputsAlive, 0);
    EXPECT_EQ(world.opens, 1);

    ASSERT_EQ(service->DeviceCount(), 1u);
    ASSERT_EQ(service->Open(handle, 0, Count, 0), MidiOk);
    ASSERT_EQ(service->Start(handle), MidiOk);
    Deliver(0x504090);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(service->Close(handle), MidiOk);
}

TEST_F(SystemServiceTest, CloseThatDoesNotAnswerSucceedsAndSilencesTheDevice)
{
    auto service = Service({{Source("keys:out", SourceKind::Hardware)}});
    ASSERT_EQ(service->DeviceCount(), 1u);
    MidiInHandle handle = nullptr;
    ASSERT_EQ(service->Open(handle, 0, Count, 0), MidiOk);
    ASSERT_EQ(service->Start(handle), MidiOk);
    Deliver(0x504090);
    ASSERT_EQ(callbacks, 1);

    world.close.Close();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(service->Close(handle), MidiOk);
    EXPECT_LT(std::chrono::steady_clock::now() - start, Late);
    // The back end has not closed the input, so its thread may still deliver: nothing reaches
    // the callback, and the device it delivers to is still there.
    EXPECT_EQ(world.inputsAlive, 1);
    Deliver(0x514190);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(service->DeviceCount(), 0u) << "the worker is still closing";

    world.close.Open();
    Eventually([this] { return world.inputsAlive == 0; }, Late);
    EXPECT_EQ(world.inputsAlive, 0);
    ASSERT_EQ(service->DeviceCount(), 1u);
    ASSERT_EQ(service->Open(handle, 0, Count, 0), MidiOk);
    EXPECT_EQ(service->Close(handle), MidiOk);
}

// A message on its way when Stop is called either reaches the callback before Stop returns or
// not at all, never after.
TEST_F(SystemServiceTest, NoMessageReachesTheCallbackAfterStopReturns)
{
    auto service = Service({{Source("keys:out", SourceKind::Hardware)}});
    ASSERT_EQ(service->DeviceCount(), 1u);
    for (int round = 0; round < 50; ++round) {
        MidiInHandle handle = nullptr;
        ASSERT_EQ(service->Open(handle, 0, Count, 0), MidiOk);
        ASSERT_EQ(service->Start(handle), MidiOk);
        const MessageSink sink = world.lastSink;
        std::atomic<bool> quit{false};
        std::atomic<int> delivered{0};
        std::thread input([&] {
            while (!quit.load()) {
                sink.deliver(sink.context, 0x504090, 0);
                delivered.fetch_add(1);
            }
        });
        while (callbacks == 0)
            std::this_thread::yield();
        ASSERT_EQ(service->Stop(handle), MidiOk);
        const int atStop = callbacks;
        // A hundred more messages handed on after the stop.
        const int deliveredAtStop = delivered.load();
        while (delivered.load() < deliveredAtStop + 100)
            std::this_thread::yield();
        EXPECT_EQ(callbacks, atStop);
        quit = true;
        input.join();
        EXPECT_EQ(service->Close(handle), MidiOk);
        callbacks = 0;
    }
}

}  // namespace
