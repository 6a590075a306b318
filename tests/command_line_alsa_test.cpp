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

#include "AlsaEventKinds.h"
#include "AlsaSender.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "MidiFileReader.h"
#include "ProgramRuns.h"
#include "TallyChecks.h"
#include "TestInstrument.h"
#include "capture/VelocityTally.h"
#include "platform/MidiInService.h"
#include "platform/PortName.h"
#include "results/ResultsReport.h"

namespace {

using namespace std::chrono_literals;

// Bound of every wait: the program starts in seconds in the virtual machine, slower when the
// machine is loaded.
constexpr auto Bound = 30s;

// The line the program ends a run with when it lost messages, before the count.
const std::string LossLine = "oxtarel-quorvath: the report misses notes: input overrun: ";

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

    // Waits until the program reads from the sender's port (it connects once it counts), and has
    // read what the sequencer told it of its connections: its pool then holds only what the test
    // sends, the pool's figures count no announcement, and a program stopped now has nothing
    // else waiting.
    static bool Reading(AlsaSender& sender)
    {
        return Eventually([&] { return sender.Subscribers() == 1 && sender.SubscribersHaveReadAll(); }, Bound);
    }

    // Stops the program with SIGSTOP and waits until every thread of it has stopped: the signal
    // is sent at once, and taken when each thread next runs.
    static bool Halt(ChildProcess& program)
    {
        program.Signal(SIGSTOP);
        const std::string tasks = "/proc/" + std::to_string(program.Pid()) + "/task";
        return Eventually(
            [&] {
                for (const auto& task : std::filesystem::directory_iterator(tasks)) {
                    const std::string stat = ReadFile(task.path() / "stat");
                    // "pid (name) state ...": the name may hold anything but ends at the last ')'.
                    const std::size_t name = stat.rfind(')');
                    if (name == std::string::npos || stat.compare(name, 3, ") T") != 0)
                        return false;
                }
                return true;
            },
            Bound);
    }

    // The count a loss line tells, and whether it is a lower bound; -1 when errors holds none.
    static std::pair<long, bool> ToldLost(const std::string& errors)
    {
        if (errors.rfind(LossLine, 0) != 0)
            return {-1, false};
        const bool atLeast = errors.compare(LossLine.size(), 9, "at least ") == 0;
        const std::string count = errors.substr(LossLine.size() + (atLeast ? 9 : 0));
        const long lost = std::stol(count);
        return {errors == LossLine + (atLeast ? "at least " : "") + std::to_string(lost) + " messages lost\n" ? lost : -1,
                atLeast};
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

    // The program reads from the port once it counts; the four seconds run from then.
    ASSERT_TRUE(Reading(*keys));
    EXPECT_EQ(other->Subscribers(), 0);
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

// The program stopped (SIGSTOP) while a sender fills its input pool and more: the sequencer refuses
// what does not fit and drops what waited, the report of what came is written, then the loss is
// told and the exit code is 4. The sender tries each refused note again, so every attempt is
// counted or told lost, exactly.
TEST_F(CommandLineAlsaTest, HeadlessRunTellsOfMessagesLost)
{
    auto keys = Sender("keys");
    const std::filesystem::path report = testing::TempDir() + "alsa-overrun-report.txt";
    std::filesystem::remove(report);
    ChildProcess program(ProgramCommand({"--headless", "--device", keys->Identity(), "--output", report.string()}),
                         ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(Reading(*keys));

    ASSERT_TRUE(Halt(program));
    constexpr long Sent = 5000;
    std::thread play([&] {
        for (long i = 0; i < Sent; ++i)
            if (!keys->Note(SND_SEQ_EVENT_NOTEON, 0, i % 128, i % 127 + 1))
                return;
    });
    const bool refused = Eventually([&] { return keys->Refused() > 0; }, Bound);
    program.Signal(SIGCONT);
    play.join();
    ASSERT_TRUE(refused) << "the pool never filled";
    const auto [code, errors] = Stopped(program, SIGTERM);
    EXPECT_EQ(code, 4);
    const auto [lost, atLeast] = ToldLost(errors);
    ASSERT_GE(lost, 2000) << errors;
    // A count read while the sender went on is a lower bound at first; the program tells the rest
    // once its pool is still, before it ends.
    EXPECT_FALSE(atLeast) << errors;
    const long counted = ReportedCount(ReadFile(report), "Total Notes On");
    EXPECT_EQ(counted + lost, Sent + static_cast<long>(keys->Refused())) << counted << " counted, " << lost << " told";
}

// The program stopped while notes wait in its input pool, then stopped for good at once: every
// note that waited is counted or told lost, none silently dropped at the end.
TEST_F(CommandLineAlsaTest, HeadlessRunStoppedWithNotesWaitingCountsThemAll)
{
    auto keys = Sender("keys");
    const std::filesystem::path report = testing::TempDir() + "alsa-waiting-report.txt";
    std::filesystem::remove(report);
    ChildProcess program(ProgramCommand({"--headless", "--device", keys->Identity(), "--output", report.string()}),
                         ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(Reading(*keys));

    ASSERT_TRUE(Halt(program));
    keys->RetryRefused(false);
    constexpr long Sent = 1500;  // all of them fit the pool
    for (long i = 0; i < Sent; ++i)
        ASSERT_TRUE(keys->Note(SND_SEQ_EVENT_NOTEON, i % 16, i % 128, i % 127 + 1)) << "refused at " << i;
    program.Signal(SIGCONT);
    const auto [code, errors] = Stopped(program, SIGTERM);
    const long counted = ReportedCount(ReadFile(report), "Total Notes On");
    const auto [lost, atLeast] = ToldLost(errors);
    if (errors.empty()) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(counted, Sent);
    } else {
        EXPECT_EQ(code, 4);
        EXPECT_FALSE(atLeast) << errors;
        EXPECT_EQ(counted + lost, Sent) << counted << " counted, " << lost << " told lost: " << errors;
    }
    RecordProperty("counted", static_cast<int>(counted));
}

// A sender that does not try again, as a card's ports do not: of 5,000 notes sent into the
// stopped program, the pool keeps 2,000 and the kernel refuses 3,000, then drops the 2,000 when
// the program reads on. All are told lost, exactly, as the kernel's figures show them.
TEST_F(CommandLineAlsaTest, HeadlessRunTellsWhatTheKernelRefusedToo)
{
    auto keys = Sender("keys");
    const std::filesystem::path report = testing::TempDir() + "alsa-refused-report.txt";
    std::filesystem::remove(report);
    ChildProcess program(ProgramCommand({"--headless", "--device", keys->Identity(), "--output", report.string()}),
                         ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(Reading(*keys));

    ASSERT_TRUE(Halt(program));
    keys->RetryRefused(false);
    constexpr long Sent = 5000;
    long taken = 0;
    for (long i = 0; i < Sent; ++i)
        taken += keys->Note(SND_SEQ_EVENT_NOTEON, i % 16, i % 128, i % 127 + 1) ? 1 : 0;
    EXPECT_EQ(taken, 2000);
    program.Signal(SIGCONT);
    const auto [code, errors] = Stopped(program, SIGTERM);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(errors, LossLine + "5000 messages lost\n");
    EXPECT_EQ(ReportedCount(ReadFile(report), "Total Notes On"), 0);
}

// Where the kernel's figures cannot be read (here /proc/asound is hidden from the program), the
// program tells what it knows, the 2,000 that waited in the pool, as a lower bound.
TEST_F(CommandLineAlsaTest, HeadlessRunWithoutTheKernelsFiguresTellsALowerBound)
{
    auto keys = Sender("keys");
    const std::filesystem::path report = testing::TempDir() + "alsa-bound-report.txt";
    std::filesystem::remove(report);
    std::vector<std::string> command{"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                     "mount -t tmpfs none /proc/asound && exec \"$0\" \"$@\""};
    for (std::string& argument :
         ProgramCommand({"--headless", "--device", keys->Identity(), "--output", report.string()}))
        command.push_back(std::move(argument));
    ChildProcess program(command, ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(Reading(*keys));

    ASSERT_TRUE(Halt(program));
    keys->RetryRefused(false);
    for (long i = 0; i < 5000; ++i)
        keys->Note(SND_SEQ_EVENT_NOTEON, i % 16, i % 128, i % 127 + 1);
    program.Signal(SIGCONT);
    const auto [code, errors] = Stopped(program, SIGTERM);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(errors, LossLine + "at least 2000 messages lost\n");
    EXPECT_EQ(ReportedCount(ReadFile(report), "Total Notes On"), 0);
}

// Every channel message a program sends is in the MIDI file of the run, in order, and nothing
// else; the report counts the notes among them.
TEST_F(CommandLineAlsaTest, HeadlessRunWritesEveryChannelMessageIntoTheMidiFile)
{
    auto keys = Sender("keys");
    const std::filesystem::path midi = testing::TempDir() + "alsa-every-kind.mid";
    const std::filesystem::path report = testing::TempDir() + "alsa-every-kind-report.txt";
    std::filesystem::remove(midi);
    ChildProcess program(
        ProgramCommand({"--headless", "--device", keys->Identity(), "--output", report.string(), "--midi", midi.string()}),
        ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(Reading(*keys));
    std::vector<EventKind> kinds = EventKinds();
    for (EventKind& kind : kinds)
        ASSERT_TRUE(keys->Send(kind.event)) << kind.name;
    const auto [code, errors] = Stopped(program, SIGTERM);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "");

    std::vector<std::string> expected;
    for (const std::uint32_t message : ChannelMessagesOf(kinds))
        expected.push_back(MidiMessageText(message));
    const MidiFileAsRead file = ReadMidiFile(midi);
    EXPECT_EQ(file.header, "format 0 tracks 1 ticks 960");
    EXPECT_EQ(file.messages, expected);
    const std::string read = ReadFile(report);
    EXPECT_EQ(ReportedCount(read, "Total Notes On"), 2);
    EXPECT_EQ(ReportedCount(read, "Total Notes Off"), 2);
}

}  // namespace
