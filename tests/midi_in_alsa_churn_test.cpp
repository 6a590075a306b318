// SPDX-License-Identifier: GPL-3.0-or-later
// Device churn on the kernel's ALSA sequencer: cycles of scan, open, notes and close while sender
// clients come and go. Every cycle opens exactly the chosen sender, whose port alone our input
// reads from, and counts exactly its notes while another sender plays beside it; a chosen sender
// that ends between scan and open, its address taken at once by a new one, is never replaced by
// it. After a warm-up, the process holds no more threads, open files or memory at the end than
// before.
//
// QUORVATH_CHURN_CYCLES sets the number of cycles (500).
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AlsaSender.h"
#include "AlsaTallyTest.h"
#include "ProcessResources.h"
#include "TallyChecks.h"
#include "TestSize.h"
#include "capture/LossTally.h"
#include "capture/MidiIn.h"

namespace {

constexpr int WarmUpCycles = 50;
constexpr int CyclesPerArrival = 10;    // a sender ends and a new one starts
constexpr int CyclesPerVanishing = 25;  // the chosen sender ends between scan and open
constexpr std::size_t Senders = 3;
constexpr const char* MidiThrough = "Midi Through:Midi Through Port-0 14:0";
constexpr const char* CardHead = "Virtual Raw MIDI 0-";
// Memory that may come and go between two samples without anything growing.
constexpr std::uint64_t HeapSlack = 256 * 1024;
constexpr std::uint64_t ResidentSlack = 4 * 1024 * 1024;

int Cycles() { return SizeFromEnvironment("QUORVATH_CHURN_CYCLES", 500); }

// The senders that play now, oldest first.
class Band {
public:
    AlsaSender& operator[](std::size_t i) { return *playing_[i % playing_.size()]; }
    std::size_t Size() const { return playing_.size(); }

    // A new sender joins; the sequencer gives it the lowest free address.
    void Arrive()
    {
        playing_.push_back(std::make_unique<AlsaSender>("churn-" + std::to_string(next_++)));
        ASSERT_TRUE(playing_.back()->Ready());
    }

    void Leave(std::size_t i) { playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i % playing_.size())); }

    std::set<std::string> Identities() const
    {
        std::set<std::string> identities;
        for (const auto& sender : playing_)
            identities.insert(sender->Identity());
        return identities;
    }

    // How many of the band's ports are read from now, other than sender i's.
    int SubscribersBeside(std::size_t i) const
    {
        int subscribers = 0;
        for (std::size_t j = 0; j < playing_.size(); ++j)
            if (j != i % playing_.size())
                subscribers += playing_[j]->Subscribers();
        return subscribers;
    }

private:
    std::deque<std::unique_ptr<AlsaSender>> playing_;
    int next_ = 0;
};

class AlsaChurnTest : public AlsaTallyTest {
protected:
    // One cycle; the band changes first when the cycle number says so.
    void Cycle(int cycle)
    {
        if (cycle % CyclesPerArrival == 0) {
            if (band.Size() == Senders)
                band.Leave(0);
            while (band.Size() < Senders)
                ASSERT_NO_FATAL_FAILURE(band.Arrive());
        }

        ListMidiInDevices();
        const std::vector<std::string> names = MidiInDeviceFullNames();
        std::set<std::string> programs;
        for (const std::string& name : names)
            if (name.rfind(CardHead, 0) != 0 && name != MidiThrough)
                programs.insert(name);
        ASSERT_EQ(programs, band.Identities()) << "cycle " << cycle;
        ASSERT_EQ(names.size(), 4 + Senders + 1) << "cycle " << cycle;
        const std::size_t chosen = static_cast<std::size_t>(cycle) % Senders;
        selectedMidiIn = -1;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == band[chosen].Identity())
                selectedMidiIn = static_cast<std::int32_t>(i);
        ASSERT_GE(selectedMidiIn, 0);

        if (cycle % CyclesPerVanishing == CyclesPerVanishing / 2) {
            band.Leave(chosen);
            ASSERT_NO_FATAL_FAILURE(band.Arrive());
            ASSERT_EQ(OpenMidiIn(), -1) << "cycle " << cycle << ": opened something else";
            ASSERT_FALSE(MidiInIsOpen());
            ASSERT_EQ(band.SubscribersBeside(Senders), 0) << "cycle " << cycle;
            return;
        }

        ClearVelocityData();
        ASSERT_EQ(OpenMidiIn(), 0) << "cycle " << cycle;
        ASSERT_EQ(band[chosen].Subscribers(), 1) << "cycle " << cycle;
        ASSERT_EQ(band.SubscribersBeside(chosen), 0) << "cycle " << cycle;
        // The other one plays first, at a velocity the chosen one never plays: had it been
        // connected, its notes would be counted before the chosen one's last.
        ASSERT_TRUE(band[chosen + 1].Note(SND_SEQ_EVENT_NOTEON, 0, 60, 127));
        Hits expected{};
        std::uint64_t notes = 0;
        for (unsigned k = 0; k < 6; ++k, ++notes) {
            const unsigned velocity = (static_cast<unsigned>(cycle) * 6 + k) % 126 + 1;
            ASSERT_TRUE(band[chosen].Note(SND_SEQ_EVENT_NOTEON, k, 60 + k, velocity));
            ++expected[velocity];
            if (k % 2 == 0) {
                ASSERT_TRUE(band[chosen].Note(SND_SEQ_EVENT_NOTEOFF, k, 60 + k, 64));
                ++expected[0];
                ++notes;
            }
        }
        ASSERT_TRUE(WaitForNotes(notes)) << "cycle " << cycle << ": " << NotesCounted() << " counted";
        ASSERT_EQ(TallyHits(), expected) << "cycle " << cycle;
        ASSERT_EQ(lossTally.messagesLost.load(), 0u) << "cycle " << cycle;
        CloseMidiIn();
        ASSERT_FALSE(MidiInIsOpen());
        ASSERT_EQ(band.SubscribersBeside(Senders), 0) << "cycle " << cycle;
    }

    Band band;
};

TEST_F(AlsaChurnTest, ScanOpenNotesAndCloseWhileSendersComeAndGo)
{
    const int cycles = Cycles();
    ASSERT_GT(cycles, WarmUpCycles);
    ListMidiInDevices();
    const std::uint64_t idleThreads = ProcessResources::Now().threads;
    // What the process holds with the port closed. A thread just joined may be listed for a
    // moment more, while the kernel releases it.
    const auto settled = [idleThreads] {
        ProcessResources now;
        Eventually([&] {
            now = ProcessResources::Now();
            return now.threads <= idleThreads;
        });
        return now;
    };
    ProcessResources warm;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Sampled where each cycle starts from: the port closed, the band complete.
        if (cycle == WarmUpCycles)
            warm = settled();
        ASSERT_NO_FATAL_FAILURE(Cycle(cycle));
    }
    while (band.Size() < Senders)
        band.Arrive();
    const ProcessResources end = settled();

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
