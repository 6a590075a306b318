// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line on the kernel's ALSA sequencer: the list of inputs and the velocity
// test without windows, played by sender clients of the test's own. The sequencer is the one
// scripts/alsa-vm starts: Midi Through at 14:0 and a virtual card's four ports at 16:0 to 19:0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AlsaSender.h"
#include "ChildProcess.h"
#include "ProgramRuns.h"
#include "TallyChecks.h"
#include "TestInstrument.h"
#include "capture/VelocityTally.h"
#include "platform/MidiInService.h"
#include "platform/PortName.h"
#include "results/ResultsReport.h"

namespace {

using namespace std::chrono_literals;

class CommandLineAlsaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(access("/dev/snd/seq", R_OK | W_OK), 0) << "no ALSA sequencer here: run under scripts/alsa-vm";
    }

    static std::unique_ptr<AlsaSender> Sender(const std::string& client, const std::vector<std::string>& ports = {"out"},
                                              unsigned type = SND_SEQ_PORT_TYPE_MIDI_GENERIC |
                                                              SND_SEQ_PORT_TYPE_APPLICATION)
    {
        auto sender = std::make_unique<AlsaSender>(client, ports, type);
        EXPECT_TRUE(sender->Ready()) << client;
        return sender;
    }
};

// Full names, one a line, in the order the selection dialog lists the inputs: hardware first
// (a program's port that says it is hardware among them), programs' ports, Midi Through last.
TEST_F(CommandLineAlsaTest, ListsEveryInputByItsFullNameInTheDialogsOrder)
{
    auto keys = Sender("keys");
    auto wordy = Sender("a name longer than thirty-one bytes, cut in the dialog", {"out", "second out"});
    auto accented = Sender("Cl\xC3\xA9 de sol");
    auto late = Sender("Late Keyboard", {"keys"}, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE);
    const auto [code, output] = RunProgram({"--list"}, ChildProcess::Errors::WithOutput);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "Virtual Raw MIDI 0-0:VirMIDI 0-0 16:0\n"
                      "Virtual Raw MIDI 0-1:VirMIDI 0-1 17:0\n"
                      "Virtual Raw MIDI 0-2:VirMIDI 0-2 18:0\n"
                      "Virtual Raw MIDI 0-3:VirMIDI 0-3 19:0\n" +
                          late->Identity() + "\n" + keys->Identity() + "\n" + wordy->Identity(0) + "\n" +
                          wordy->Identity(1) + "\n" + accented->Identity() + "\n" +
                          "Midi Through:Midi Through Port-0 14:0\n");
}

// The headless run counts what the chosen sender plays while another plays beside it, for the
// time asked, and writes the report labelled with the name the windows show, to a file or to
// standard output, and nothing else.
class HeadlessAlsaTest : public CommandLineAlsaTest, public testing::WithParamInterface<bool> {};

TEST_P(HeadlessAlsaTest, WritesTheReportOfWhatWasPlayed)
{
    const bool toFile = GetParam();
    auto other = Sender("other");
    auto keys = Sender("keys");
    const std::filesystem::path report = testing::TempDir() + "alsa-headless-report.txt";
    std::filesystem::remove(report);
    std::vector<std::string> arguments{"--headless", "--device", keys->Identity(), "--seconds", "4"};
    if (toFile) {
        arguments.push_back("--output");
        arguments.push_back(report.string());
    }
    ChildProcess program(ProgramCommand(arguments), ChildProcess::Errors::WithOutput);

    // The program reads from the port once its input opens, and counts from the moment, just
    // after, when the open has returned and input has started; the four seconds run from then.
    const auto giveUpAt = std::chrono::steady_clock::now() + 20s;
    while (keys->Subscribers() == 0 && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(keys->Subscribers(), 1);
    EXPECT_EQ(other->Subscribers(), 0);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(other->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 99));
    Sent sent;
    for (unsigned i = 0; i < 400; ++i) {
        const unsigned velocity = i * 37 % 128;  // 0 now and then: a note off
        ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, i % 16, i % 128, velocity));
        ++sent.hits[velocity];
        ++(velocity != 0 ? sent.on : sent.off);
        if (i % 3 == 0) {
            ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEOFF, i % 16, i % 128, 64));
            ++sent.hits[0];
            ++sent.off;
        }
    }
    const std::string output = program.ReadAll(30s);
    const auto status = program.Wait(5s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const std::string shown =
        platform::FitPortName(keys->Identity(), platform::PortNameStyle::Alsa, platform::MidiInNameSize - 1);
    const std::string expected = ExpectedReport(sent, shown);
    if (toFile) {
        EXPECT_EQ(output, "");
        EXPECT_EQ(ReadFile(report), expected);
    } else {
        EXPECT_EQ(output, expected);
        EXPECT_FALSE(std::filesystem::exists(report));
    }
    EXPECT_EQ(keys->Subscribers(), 0);
}

INSTANTIATE_TEST_SUITE_P(To, HeadlessAlsaTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "File" : "StandardOutput";
                         });

// A full name whose port has gone (a new sender of the same names now at another address): no
// input of that name, exit 1 with one line on standard error, no report.
TEST_F(CommandLineAlsaTest, HeadlessRunOfAPortGoneFailsAndWritesNoReport)
{
    auto keys = Sender("keys");
    const std::string gone = keys->Identity();
    keys.reset();
    auto filler = Sender("filler");
    keys = Sender("keys");
    ASSERT_NE(keys->Identity(), gone);
    const std::filesystem::path report = testing::TempDir() + "alsa-no-report.txt";
    std::filesystem::remove(report);
    const auto [code, output] = RunProgram({"--headless", "--device", gone, "--seconds", "1", "--output", report.string()}, ChildProcess::Errors::WithOutput);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(output, "oxtarel-quorvath: no MIDI input named '" + gone + "' (the nearest listed is '" + keys->Identity()
                          + "'); run 'oxtarel-quorvath --list' to see the inputs\n");
    EXPECT_FALSE(std::filesystem::exists(report));
    EXPECT_EQ(keys->Subscribers(), 0);
}

// The program stopped (SIGSTOP) while a sender fills its input pool and more: the sequencer drops
// what waited, the report of what came is written, then the loss is told and the exit code is 4.
// Every note is counted or told as lost (a few may be told lost twice: see OverrunOvercount).
TEST_F(CommandLineAlsaTest, HeadlessRunTellsOfMessagesLost)
{
    auto keys = Sender("keys");
    const std::filesystem::path report = testing::TempDir() + "alsa-overrun-report.txt";
    std::filesystem::remove(report);
    ChildProcess program(ProgramCommand({"--headless", "--device", keys->Identity(), "--output", report.string()}),
                         ChildProcess::Errors::WithOutput);
    const auto giveUpAt = std::chrono::steady_clock::now() + 20s;
    while (keys->Subscribers() == 0 && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(keys->Subscribers(), 1);
    std::this_thread::sleep_for(1s);  // counting starts just after the subscription

    program.Signal(SIGSTOP);
    constexpr long Sent = 5000;
    std::thread play([&] {
        for (long i = 0; i < Sent; ++i)
            if (!keys->Note(SND_SEQ_EVENT_NOTEON, 0, i % 128, i % 127 + 1))
                return;
    });
    while (keys->Refused() == 0 && std::chrono::steady_clock::now() < giveUpAt + 20s)
        std::this_thread::sleep_for(5ms);
    const bool refused = keys->Refused() > 0;
    program.Signal(SIGCONT);
    play.join();
    ASSERT_TRUE(refused) << "the pool never filled";
    std::this_thread::sleep_for(2s);
    const auto [code, errors] = Stopped(program, SIGTERM);
    EXPECT_EQ(code, 4);
    const std::string prefix = "oxtarel-quorvath: the report misses notes: input overrun: ";
    ASSERT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    const long lost = std::stol(errors.substr(prefix.size()));
    EXPECT_EQ(errors, prefix + std::to_string(lost) + " messages lost\n");
    EXPECT_GT(lost, 0);
    const long counted = ReportedCount(ReadFile(report), "Total Notes On");
    EXPECT_GE(counted + lost, Sent) << "a note neither counted nor told as lost";
    EXPECT_LE(counted + lost, Sent + static_cast<long>(OverrunOvercount));
}

}  // namespace
