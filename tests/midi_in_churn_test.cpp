// SPDX-License-Identifier: GPL-3.0-or-later
// Device churn on a JACK server of the test's own: cycles of scan, open, notes and close while
// test instruments come and go. Every cycle opens exactly the chosen instrument and counts exactly
// its notes, while another instrument plays beside it; a chosen instrument that quits between
// scan and open is never replaced by another. After a warm-up, the process holds no more threads,
// open files or memory at the end than before (leaks as such are LeakSanitizer's, in the asan run).
//
// QUORVATH_CHURN_CYCLES sets the number of cycles (1000).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Eventually.h"
#include "JackPortChecks.h"
#include "JackLook.h"
#include "JackServer.h"
#include "ProcessResources.h"
#include "TallyFixture.h"
#include "TestInstrument.h"
#include "TestSize.h"
#include "capture/MidiIn.h"

namespace {

constexpr int WarmUpCycles = 100;
constexpr int CyclesPerArrival = 20;    // an instrument quits and a new one starts
constexpr int CyclesPerVanishing = 50;  // the chosen instrument quits between scan and open
constexpr std::size_t Instruments = 3;
// Memory that may come and go between two samples without anything growing.
constexpr std::uint64_t HeapSlack = 256 * 1024;
constexpr std::uint64_t ResidentSlack = 4 * 1024 * 1024;

int Cycles() { return SizeFromEnvironment("QUORVATH_CHURN_CYCLES", 1000); }

// The instruments that play now, oldest first.
class Band {
public:
    std::unique_ptr<TestInstrument>& operator[](std::size_t i) { return playing_[i % playing_.size()]; }
    std::size_t Size() const { return playing_.size(); }

    // A new instrument joins, with notes of its own.
    void Arrive()
    {
        const int number = next_++;
        playing_.push_back(std::make_unique<TestInstrument>(
            "churn-" + std::to_string(number),
            std::vector<std::string>{"--pattern", "random", "--count", "6", "--seed", std::to_string(number)}));
        ASSERT_TRUE(playing_.back()->Ready()) << "instrument " << number << " did not start";
        reports_.emplace_back();
    }

    void Leave(std::size_t i)
    {
        i %= playing_.size();
        ASSERT_TRUE(playing_[i]->Quit());
        playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
        reports_.erase(reports_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    std::set<std::string> Ports() const
    {
        std::set<std::string> ports;
        for (const auto& instrument : playing_)
            ports.insert(instrument->Port());
        return ports;
    }

    // Plays instrument i once and returns what it sent in this play.
    std::optional<Sent> Play(std::size_t i)
    {
        i %= playing_.size();
        const auto sent = playing_[i]->Play();
        if (!sent)
            return std::nullopt;
        const Sent played = sent->Since(reports_[i]);
        reports_[i] = *sent;
        return played;
    }

private:
    std::deque<std::unique_ptr<TestInstrument>> playing_;
    std::deque<Sent> reports_;
    int next_ = 0;
};

std::set<std::string> ListedNames(int listed)
{
    std::set<std::string> names;
    for (int i = 0; i < listed; ++i)
        names.insert(midiInDevices[i].name);
    return names;
}

int ListedNumber(const std::string& name, int listed)
{
    for (int i = 0; i < listed; ++i)
        if (name == midiInDevices[i].name)
            return i;
    return -1;
}

// The inputs the service has open now, by their ports' full names.
std::vector<std::string> OurInputsNow(JackLook& look)
{
    std::vector<std::string> inputs;
    for (const std::string& port : look.Ports())
        if (IsOurInput(port))
            inputs.push_back(port);
    return inputs;
}

// Waits until the one open input is connected to this port alone; false when not within seconds.
bool OurInputConnectedToAlone(JackLook& look, const std::string& port)
{
    return Eventually([&] {
        const std::vector<std::string> inputs = OurInputsNow(look);
        return inputs.size() == 1 && look.ConnectionsOf(inputs.front()) == std::vector<std::string>{port};
    });
}

// The test looks at the graph from a process of its own (JackLook): the churn of clients is what
// makes libjack's table of wake-ups per process go wrong, so the input is its process's only client.
class ChurnTest : public TallyTest {
protected:
    void SetUp() override
    {
        TallyTest::SetUp();
        platform::UseMidiInService(nullptr);
        ASSERT_TRUE(server.Ready()) << "jackd did not start:\n" << server.Output();
        ASSERT_TRUE(look.Ready());
    }
    void TearDown() override { CloseMidiIn(); }

    // One cycle; the band changes first when the cycle number says so.
    void Cycle(int cycle)
    {
        if (cycle % CyclesPerArrival == 0) {
            if (band.Size() == Instruments) {
                ASSERT_NO_FATAL_FAILURE(band.Leave(0));
            }
            while (band.Size() < Instruments)
                ASSERT_NO_FATAL_FAILURE(band.Arrive());
        }

        const int listed = ListMidiInDevices();
        ASSERT_EQ(ListedNames(listed), band.Ports()) << "cycle " << cycle;
        const std::size_t chosen = static_cast<std::size_t>(cycle);
        const int number = ListedNumber(band[chosen]->Port(), listed);
        ASSERT_GE(number, 0);
        selectedMidiIn = number;

        if (cycle % CyclesPerVanishing == CyclesPerVanishing / 2) {
            ASSERT_NO_FATAL_FAILURE(band.Leave(chosen));
            ASSERT_EQ(OpenMidiIn(), -1) << "cycle " << cycle << ": opened something else";
            ASSERT_FALSE(MidiInIsOpen());
            ASSERT_TRUE(OurInputsNow(look).empty());
            return;
        }

        ClearVelocityData();
        ASSERT_EQ(OpenMidiIn(), 0) << "cycle " << cycle;
        ASSERT_TRUE(OurInputConnectedToAlone(look, band[chosen]->Port())) << "cycle " << cycle;
        // The other one plays first: had it been connected, its notes would arrive before the chosen one's last.
        ASSERT_TRUE(band.Play(chosen + 1));
        const auto sent = band.Play(chosen);
        ASSERT_TRUE(sent);
        ASSERT_TRUE(WaitForNotes(sent->on + sent->off)) << "cycle " << cycle << ": " << NotesCounted() << " counted";
        ASSERT_EQ(TallyHits(), sent->hits) << "cycle " << cycle;
        CloseMidiIn();
        ASSERT_FALSE(MidiInIsOpen());
        ASSERT_TRUE(OurInputsNow(look).empty()) << "cycle " << cycle;
    }

    JackServer server{QUORVATH_JACK_SERVER};
    JackLook look;
    Band band;
};

TEST_F(ChurnTest, ScanOpenNotesAndCloseWhileInstrumentsComeAndGo)
{
    const int cycles = Cycles();
    ASSERT_GT(cycles, WarmUpCycles);
    ProcessResources warm;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Sampled where each cycle starts from: the port closed, the band complete.
        if (cycle == WarmUpCycles)
            warm = ProcessResources::Now();
        ASSERT_NO_FATAL_FAILURE(Cycle(cycle));
    }
    while (band.Size() < Instruments)
        band.Arrive();
    const ProcessResources end = ProcessResources::Now();

    const std::string change = "\n after warm-up: " + warm.Describe() + "\n at the end:     " + end.Describe();
    EXPECT_EQ(end.threads, warm.threads) << change;
    EXPECT_EQ(end.openFiles, warm.openFiles) << change;
    EXPECT_LE(end.heapBytes, warm.heapBytes + HeapSlack) << change;
    if (ProcessResources::AddressSpaceTellsGrowth) {
        EXPECT_EQ(end.mappings, warm.mappings) << change;
        EXPECT_LE(end.residentBytes, warm.residentBytes + ResidentSlack) << change;
    }
}

}  // namespace
