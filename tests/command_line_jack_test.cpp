// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line on a real JACK server: the list of inputs and the velocity test
// without windows, played by the test instrument.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "Eventually.h"
#include "JackClock.h"
#include "JackPortChecks.h"
#include "JackServer.h"
#include "JackSource.h"
#include "MidiFileReader.h"
#include "ProgramRuns.h"
#include "SpecialFiles.h"
#include "TestInstrument.h"
#include "capture/VelocityTally.h"
#include "platform/JackGraph.h"
#include "results/ResultsReport.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The exit codes the command line documents.
constexpr int ExitBadArguments = 2;
constexpr int ExitCannotWrite = 3;
constexpr int ExitInputLost = 4;

class CommandLineJackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Ready()) << "jackd did not start:\n" << server.Output();
        std::string name = testing::TempDir() + "command-line-XXXXXX";
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }

    JackServer server{QUORVATH_JACK_SERVER};
    fs::path folder;  // the test's own
};

// Waits until something is connected to this source, or nothing is; false when not within 20 s.
bool WaitForConnection(const std::string& source, bool connected)
{
    // A look at the graph that could not be opened is tried again: PipeWire now and then refuses one.
    std::unique_ptr<platform::JackGraph> graph;
    return Eventually(
        [&] {
            if (!graph)
                graph = platform::JackGraph::Open("quorvath-test-look");
            return graph && graph->ConnectionsOf(source).empty() != connected;
        },
        20s);
}

// Waits until the program's input is connected to this source; false when not within 20 s.
bool ConnectedTo(const std::string& source) { return WaitForConnection(source, true); }

TEST_F(CommandLineJackTest, ListsEveryInputByItsFullName)
{
    std::vector<std::unique_ptr<TestInstrument>> instruments;
    for (const char* name : {"keys", "pads", "a name longer than thirty-one bytes, cut in the dialog"}) {
        instruments.push_back(std::make_unique<TestInstrument>(name, std::vector<std::string>{}));
        ASSERT_TRUE(instruments.back()->Ready());
    }
    const auto [code, output] = RunProgram({"--list"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "keys:out\npads:out\na name longer than thirty-one bytes, cut in the dialog:out\n");
}

// The dialog's words first, then where the program looked, on the test's own server without a
// port and with no server of that name at all, and how to reach JACK or PipeWire.
TEST_F(CommandLineJackTest, ListingNothingFailsWithTheDialogsWordsAndWhereItLooked)
{
    const std::string ours = server.Name();
    for (const std::string& named : {ours, std::string("quorvath-no-such-server")}) {
        SCOPED_TRACE(named);
        setenv("JACK_DEFAULT_SERVER", named.c_str(), 1);
        const auto [code, output] = RunProgram({"--list"}, ChildProcess::Errors::WithOutput);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(output, "No MIDI interfaces found\n"
                          "Looked for inputs on the ALSA sequencer and on the JACK server '" + named + "' (JACK_DEFAULT_SERVER).\n"
                          "To reach JACK or PipeWire, start jackd, or run under PipeWire's JACK: pw-jack oxtarel-quorvath --list\n");
    }
    setenv("JACK_DEFAULT_SERVER", ours.c_str(), 1);
}

TEST_F(CommandLineJackTest, HeadlessRunWritesTheReportOfWhatWasPlayed)
{
    TestInstrument other("other", {"--pattern", "random", "--count", "50"});
    TestInstrument keys("keys", {"--pattern", "mixed", "--count", "400", "--seed", "5", "--peers", "1", "--wait", "20"});
    ASSERT_TRUE(other.Ready() && keys.Ready());
    const std::filesystem::path report = testing::TempDir() + "headless-report.txt";
    std::filesystem::remove(report);

    ChildProcess program({QUORVATH_PROGRAM, "--device", "keys:out", "--headless", "--output", report.string()});
    // The instrument plays once the program's input is connected to it, and only then.
    const auto sent = keys.Play();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(other.Play());
    // At once: what the input received before the stop is counted all the same.
    program.Signal(SIGTERM);
    const auto status = program.Wait(5s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(ReadFile(report), ExpectedReport(*sent, "keys:out"));
}

// Notes on known keys: the CSV export holds them per velocity and per key, next to the report.
TEST_F(CommandLineJackTest, HeadlessRunWritesTheCountsPerKeyAsCsv)
{
    JackSource source("Pads", "out");
    ASSERT_TRUE(source.Ready());
    const std::filesystem::path csv = testing::TempDir() + "headless-counts.csv";
    std::filesystem::remove(csv);
    ChildProcess program({QUORVATH_PROGRAM, "--device", source.FullName(), "--headless", "--csv", csv.string()});
    // Notes count only once the program's input is connected.
    ASSERT_TRUE(ConnectedTo(source.FullName())) << "the program never connected to " << source.FullName();
    ASSERT_TRUE(server.AwaitLinksLive());
    ASSERT_TRUE(source.SendEvents({{0x90, 60, 30}, {0x90, 60, 90}, {0x90, 108, 127}}));
    const auto [code, report] = Stopped(program, SIGINT);
    EXPECT_EQ(code, 0);
    EXPECT_NE(report.find("\r\nTotal Notes On    : 3"), std::string::npos) << report;
    const std::string counts = ReadFile(csv);
    for (const char* row : {"\r\n30,1\r\n", "\r\n90,1\r\n", "\r\n127,1\r\n", "\r\n60,C4,2,30,90,60.00\r\n",
                            "\r\n108,C8,1,127,127,127.00\r\n", "\r\n61,C#4,0,,,\r\n"})
        EXPECT_NE(counts.find(row), std::string::npos) << row;
}

TEST_F(CommandLineJackTest, HeadlessRunForAFixedTimeWritesToStandardOutput)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    const auto started = std::chrono::steady_clock::now();
    const auto [code, output] = RunProgram({"--headless", "--device", "keys:out", "--seconds", "1"});
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, ExpectedReport(Sent{}, "keys:out"));
}

// One line on standard error: the name asked for, the listed name nearest to it, and where to see
// them all; no report.
TEST_F(CommandLineJackTest, HeadlessRunOfNoSuchInputFailsNamesTheNearestAndWritesNothing)
{
    const std::filesystem::path report = testing::TempDir() + "no-report.txt";
    std::filesystem::remove(report);
    const auto run = [&report](const std::string& device) {
        return RunProgram({"--headless", "--device", device, "--seconds", "1", "--output", report.string()},
                          ChildProcess::Errors::WithOutput);
    };
    const std::string seeTheList = "; run 'oxtarel-quorvath --list' to see the inputs\n";
    EXPECT_EQ(run("keys:out"), std::make_pair(1, "oxtarel-quorvath: no MIDI input named 'keys:out' (none is listed)" + seeTheList));

    TestInstrument keys("keys", {});
    TestInstrument pads("pads", {});
    ASSERT_TRUE(keys.Ready() && pads.Ready());
    const struct {
        const char* asked;
        const char* nearest;
    } cases[] = {{"keys:ou", "keys:out"}, {"PADS", "pads:out"}, {"key", "keys:out"}, {"pads:out:", "pads:out"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(run(c.asked), std::make_pair(1, "oxtarel-quorvath: no MIDI input named '" + std::string(c.asked)
                                                      + "' (the nearest listed is '" + c.nearest + "')" + seeTheList));
    }
    EXPECT_FALSE(std::filesystem::exists(report));
}

// SIGHUP (a closed terminal) ends the test as SIGINT and SIGTERM do: with the report.
TEST_F(CommandLineJackTest, EveryStopSignalEndsTheTestWithTheReport)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        ChildProcess program({QUORVATH_PROGRAM, "--headless", "--device", "keys:out"}, ChildProcess::Errors::WithOutput);
        ASSERT_TRUE(ConnectedTo("keys:out"));
        ASSERT_TRUE(server.AwaitLinksLive());
        const auto [code, output] = Stopped(program, signal);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(output, ExpectedReport(Sent{}, "keys:out"));
    }
}

// Standard output closed, full, or read by a program that has ended: said on standard error, and
// exit code 3, never a silent end or death by SIGPIPE.
TEST_F(CommandLineJackTest, StandardOutputThatCannotBeWrittenIsTold)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    const std::vector<std::string> headless{"--headless", "--device", "keys:out", "--seconds", "0.3"};
    const std::vector<std::string> list{"--list"};
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> arguments;
        const char* reason;
    } const cases[] = {
        {"report, output closed", R"(exec "$0" "$@" >&-)", headless, "standard output is closed"},
        {"report, output full", R"(exec "$0" "$@" >/dev/full)", headless, "No space left on device"},
        {"report, reader gone", R"(set -o pipefail; "$0" "$@" | true)", headless, "Broken pipe"},
        {"list, output closed", R"(exec "$0" "$@" >&-)", list, "standard output is closed"},
        {"list, output full", R"(exec "$0" "$@" >/dev/full)", list, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [code, errors] = RunProgramRedirected(c.script, c.arguments);
        EXPECT_EQ(code, ExitCannotWrite);
        EXPECT_EQ(errors.rfind("oxtarel-quorvath: cannot write the ", 0), 0u) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

// Standard output by its name takes what the program writes there, a pipe as well as any: the
// report, or the MIDI file while the report goes to a file.
TEST_F(CommandLineJackTest, StandardOutputByItsNameTakesTheReportOrTheMidiFile)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    const std::vector<std::string> headless{"--headless", "--device", "keys:out", "--seconds", "0.2"};
    std::vector<std::string> arguments = headless;
    arguments.insert(arguments.end(), {"--output", "/dev/stdout"});
    const auto [reportCode, report] = RunProgram(arguments, ChildProcess::Errors::WithOutput);
    EXPECT_EQ(reportCode, 0);
    EXPECT_EQ(report, ExpectedReport(Sent{}, "keys:out"));

    arguments = headless;
    arguments.insert(arguments.end(), {"--midi", "/proc/self/fd/1", "--output", folder / "report.txt"});
    const auto [midiCode, midi] = RunProgram(arguments, ChildProcess::Errors::WithOutput);
    EXPECT_EQ(midiCode, 0);
    EXPECT_EQ(midi.substr(0, 4), "MThd") << midi;
    EXPECT_EQ(ReadFile(folder / "report.txt"), ExpectedReport(Sent{}, "keys:out"));
}

// A file that leads to standard output while the report goes there would be mixed into it: it is
// refused, by whatever name it is given, before anything is written, with exit code 2 and why.
TEST_F(CommandLineJackTest, AFileOnStandardOutputBesideTheReportIsRefused)
{
    const fs::path sent = folder / "sent.txt";
    std::ofstream(sent) << "earlier";
    fs::create_symlink("/dev/stdout", folder / "link");
    const std::string intoAPipe = R"(exec "$0" "$@")";
    const struct {
        const char* name;
        std::string script;
        std::vector<std::string> arguments;
        const char* option;
    } cases[] = {
        {"/dev/stdout", intoAPipe, {"--midi", "/dev/stdout"}, "--midi"},
        {"/proc/self/fd/1", intoAPipe, {"--csv", "/proc/self/fd/1"}, "--csv"},
        {"a link to /dev/stdout", intoAPipe, {"--midi", folder / "link"}, "--midi"},
        {"the file standard output goes to", R"(exec "$0" "$@" >>")" + sent.string() + "\"", {"--csv", sent}, "--csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--headless", "--device", "keys:out", "--seconds", "0.2"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto [code, output] = RunProgramRedirected(c.script, arguments);
        EXPECT_EQ(code, ExitBadArguments);
        EXPECT_EQ(output, "oxtarel-quorvath: " + std::string(c.option)
                              + " names standard output, where the report goes\nTry 'oxtarel-quorvath --help'.\n");
        EXPECT_EQ(ReadFile(sent), "earlier");
    }
}

// Where the report may go: a device or a FIFO is written in place, a link is written through, a
// name is never made longer, no name another program could plant is used, and the same file is
// never given twice.
TEST_F(CommandLineJackTest, HeadlessRunWritesTheReportWhereverItIsSent)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    const std::string report = ExpectedReport(Sent{}, "keys:out");
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const fs::path& in)> arguments;  // --output and --csv
        int code;
        const char* errors;  // what standard error must hold; empty for nothing
        std::function<void(const fs::path& in)> check;
    };
    const Case cases[] = {
        {"a full device",
         [](const fs::path& in) { return std::vector<std::string>{"--output", StandInDevice(in, "full")}; },
         ExitCannotWrite, "No space left on device",
         [](const fs::path& in) { EXPECT_TRUE(fs::is_character_file(StandInDevice(in, "full"))); }},
        {"the null device",
         [](const fs::path& in) { return std::vector<std::string>{"--output", StandInDevice(in, "null")}; }, 0, "",
         [](const fs::path& in) { EXPECT_TRUE(fs::is_character_file(StandInDevice(in, "null"))); }},
        {"a symbolic link",
         [](const fs::path& in) {
             fs::create_directory(in / "kept");
             std::ofstream(in / "kept/report.txt") << "earlier";
             fs::create_symlink("kept/report.txt", in / "link.txt");
             return std::vector<std::string>{"--output", in / "link.txt"};
         },
         0, "",
         [&report](const fs::path& in) {
             EXPECT_TRUE(fs::is_symlink(in / "link.txt"));
             EXPECT_EQ(ReadFile(in / "kept/report.txt"), report);
         }},
        {"a link planted at a name made from the target's",
         [](const fs::path& in) {
             std::ofstream(in / "victim") << "untouched";
             fs::create_symlink(in / "victim", in / "report.txt.partial");
             return std::vector<std::string>{"--output", in / "report.txt"};
         },
         0, "",
         [&report](const fs::path& in) {
             EXPECT_EQ(ReadFile(in / "report.txt"), report);
             EXPECT_EQ(ReadFile(in / "victim"), "untouched");
         }},
        {"a name of 255 bytes",
         [](const fs::path& in) { return std::vector<std::string>{"--output", in / std::string(255, 'r')}; }, 0, "",
         [&report](const fs::path& in) { EXPECT_EQ(ReadFile(in / std::string(255, 'r')), report); }},
        {"one file as report and CSV",
         [](const fs::path& in) {
             return std::vector<std::string>{"--output", in / "both.txt", "--csv", in / "." / "both.txt"};
         },
         ExitBadArguments, "--output and --csv name the same file",
         [](const fs::path& in) { EXPECT_FALSE(fs::exists(in / "both.txt")); }},
        {"one file as report and, through a link, as CSV",
         [](const fs::path& in) {
             std::ofstream(in / "both.txt") << "earlier";
             fs::create_symlink("both.txt", in / "link.csv");
             return std::vector<std::string>{"--output", in / "both.txt", "--csv", in / "link.csv"};
         },
         ExitBadArguments, "--output and --csv name the same file",
         [](const fs::path& in) { EXPECT_EQ(ReadFile(in / "both.txt"), "earlier"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = folder / std::to_string(++n);
        fs::create_directory(in);
        std::vector<std::string> arguments{"--headless", "--device", "keys:out", "--seconds", "0.2"};
        for (const std::string& argument : c.arguments(in))
            arguments.push_back(argument);
        const auto [code, errors] = RunProgram(arguments, ChildProcess::Errors::WithOutput);
        EXPECT_EQ(code, c.code);
        if (*c.errors == '\0')
            EXPECT_EQ(errors, "");
        else
            EXPECT_NE(errors.find(c.errors), std::string::npos) << errors;
        c.check(in);
    }
}

TEST_F(CommandLineJackTest, HeadlessRunWritesTheReportIntoAFifo)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto received = std::async(std::launch::async, [&fifo] { return ReadFifo(fifo); });
    const auto [code, errors] =
        RunProgram({"--headless", "--device", "keys:out", "--seconds", "0.2", "--output", fifo}, ChildProcess::Errors::WithOutput);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(received.get(), ExpectedReport(Sent{}, "keys:out"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A FIFO that no program reads: the run waits for a reader, as a shell's redirection would, and
// a stop signal ends that wait at once with exit code 3 and why.
TEST_F(CommandLineJackTest, HeadlessRunWaitingForAFifosReaderEndsOnASignal)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ChildProcess program({QUORVATH_PROGRAM, "--headless", "--device", "keys:out", "--seconds", "0.2", "--output", fifo},
                         ChildProcess::Errors::WithOutput);
    EXPECT_FALSE(program.Wait(1500ms)) << "it did not wait for a reader";
    program.Signal(SIGTERM);
    const auto status = program.Wait(2s);
    ASSERT_TRUE(status) << "still waiting 2 s after SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    EXPECT_EQ(program.ReadAll(1s), "oxtarel-quorvath: cannot write '" + fifo.string() + "': no program reads from it\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A FIFO whose reader holds it open and reads nothing, as the report, as the MIDI file or as
// standard output: once the run has ended, a stop signal ends the wait for it with exit code 3
// and why, and the report still goes where it may.
TEST_F(CommandLineJackTest, HeadlessRunWritingIntoAFifoThatNobodyReadsEndsOnAStopSignal)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    const fs::path fifo = folder / "fifo";
    const fs::path report = folder / "report.txt";
    const std::string stalled = "': the program reading from it has stopped reading\n";
    const struct {
        const char* name;
        std::vector<std::string> command;
        std::string errors;
        bool reported;  // whether the report is written to report.txt all the same
    } cases[] = {
        {"the report", {QUORVATH_PROGRAM, "--output", fifo}, "oxtarel-quorvath: cannot write '" + fifo.string() + stalled, false},
        {"the MIDI file",
         {QUORVATH_PROGRAM, "--midi", fifo, "--output", report},
         "oxtarel-quorvath: cannot write '" + fifo.string() + stalled,
         true},
        {"standard output",
         {"/bin/bash", "-c", R"(exec "$0" "$@" >")" + fifo.string() + "\"", QUORVATH_PROGRAM},
         "oxtarel-quorvath: cannot write the report to standard output: the program reading from it has stopped "
         "reading\n",
         false},
    };
    for (const auto& c : cases) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.name) + ", " + strsignal(signal));
            fs::remove(fifo);
            fs::remove(report);
            StalledFifo reader(fifo);
            ASSERT_TRUE(reader.Ready());
            std::vector<std::string> command = c.command;
            command.insert(command.end(), {"--headless", "--device", "keys:out"});
            ChildProcess program(command, ChildProcess::Errors::WithOutput);
            ASSERT_TRUE(ConnectedTo("keys:out"));
            program.Signal(signal);
            // The input closes once the run has ended, before the files are written.
            ASSERT_TRUE(WaitForConnection("keys:out", false));
            program.Signal(signal);
            const auto status = program.Wait(10s);
            ASSERT_TRUE(status) << "still waiting 10 s after the second signal";
            ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
            EXPECT_EQ(WEXITSTATUS(*status), ExitCannotWrite);
            EXPECT_EQ(program.ReadAll(1s), c.errors);
            EXPECT_EQ(ReadFile(report), c.reported ? ExpectedReport(Sent{}, "keys:out") : "");
            EXPECT_TRUE(fs::is_fifo(fifo));
        }
    }
}

// Names are listed as the dialog shows them, one line each: controls, invisible and invalid
// characters as '?'.
TEST_F(CommandLineJackTest, ListShowsNamesAsTheDialogDoes)
{
    JackSource lineEnd("line\r\nend", "out");
    JackSource bidi("bidi\u202Etxt", "out");
    JackSource invalid("bad\xFF", "out");
    ASSERT_TRUE(lineEnd.Ready() && bidi.Ready() && invalid.Ready());
    const auto [code, output] = RunProgram({"--list"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "line??end:out\nbidi?txt:out\nbad?:out\n");
}

// The input is found by its full name's very bytes, and by the name --list printed for it.
TEST_F(CommandLineJackTest, DeviceIsFoundByItsBytesOrByTheNameListed)
{
    JackSource invalid("bad\xFF", "out");
    ASSERT_TRUE(invalid.Ready());
    for (const std::string& name : {invalid.FullName(), std::string("bad?:out")}) {
        SCOPED_TRACE(name);
        const auto [code, output] = RunProgram({"--headless", "--device", name, "--seconds", "0.2"});
        EXPECT_EQ(code, 0);
        EXPECT_EQ(output, ExpectedReport(Sent{}, "bad?:out"));
    }
}

// The report's label is the name the windows show: a name cannot add a line of its own.
TEST_F(CommandLineJackTest, ReportLabelIsTheShownName)
{
    JackSource forger("k\r\nTotal Notes On    : 9999", "out");
    ASSERT_TRUE(forger.Ready());
    const auto [code, output] = RunProgram({"--headless", "--device", forger.FullName(), "--seconds", "0.2"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, ExpectedReport(Sent{}, "k??Total Notes On    : 9999:out"));
    EXPECT_EQ(ReportedCount(output, "Total Notes On"), 0) << output;
}

// A source that goes away during the test: the report of what came is written, then the loss is
// told and the exit code is 4.
TEST_F(CommandLineJackTest, HeadlessRunTellsOfAnInputThatWentAway)
{
    auto source = std::make_unique<JackSource>("Pads", "out");
    ASSERT_TRUE(source->Ready());
    const fs::path report = folder / "report.txt";
    ChildProcess program({QUORVATH_PROGRAM, "--headless", "--device", source->FullName(), "--output", report},
                         ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(ConnectedTo(source->FullName()));
    ASSERT_TRUE(server.AwaitLinksLive());
    ASSERT_TRUE(source->SendEvents({{0x90, 60, 64}}));
    const std::string input = OurInput();
    ASSERT_FALSE(input.empty());
    source.reset();
    // The program hears that its source has gone from the server a moment after the graph shows
    // its input unconnected: some periods more.
    const auto graph = platform::JackGraph::Open("quorvath-test-look");
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(Eventually([&] { return graph->ConnectionsOf(input).empty(); }));
    JackClock clock("quorvath-test-clock");
    ASSERT_TRUE(clock.Ready() && clock.Cycles(20));
    const auto [code, errors] = Stopped(program, SIGTERM);
    EXPECT_EQ(code, ExitInputLost);
    EXPECT_EQ(ReportedCount(ReadFile(report), "Total Notes On"), 1) << ReadFile(report);
    const std::string told = "oxtarel-quorvath: the report misses notes: the MIDI input went away during the test";
    // PipeWire may skip a period or two of the input's as it takes the source out of its graph,
    // before the input hears that the source has gone, and so the input tells them missed.
    if (server.IsPipeWire())
        EXPECT_EQ(errors.substr(0, told.size()), told) << errors;
    else
        EXPECT_EQ(errors, told + "\n");
}

// Channel messages of every kind and length, on every channel, as bytes and as the MIDI file
// reader prints them.
struct Played {
    std::vector<std::vector<std::uint8_t>> events;
    std::vector<std::string> messages;
};

Played ChannelMessages(int count)
{
    Played played;
    for (int i = 0; i < count; ++i) {
        const auto status = static_cast<std::uint8_t>(0x80 + (i % 7) * 0x10 + i % 16);
        const auto first = static_cast<std::uint8_t>(i % 128);
        const auto second = static_cast<std::uint8_t>(i / 128 % 128);
        std::vector<std::uint8_t> event{status, first};
        if ((status & 0xE0) != 0xC0)
            event.push_back(second);
        played.messages.push_back(MidiMessageText(status | first << 8 | second << 16));
        played.events.push_back(std::move(event));
    }
    return played;
}

// Every channel message of the run reaches the MIDI file, in order, while the run goes on; the
// file is whole once the run has ended.
TEST_F(CommandLineJackTest, HeadlessRunWritesEveryMessageIntoAMidiFile)
{
    JackSource source("Pads", "out");
    ASSERT_TRUE(source.Ready());
    const fs::path midi = folder / "run.mid";
    const fs::path report = folder / "report.txt";
    ChildProcess program({QUORVATH_PROGRAM, "--headless", "--device", source.FullName(), "--output", report, "--midi", midi},
                         ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(ConnectedTo(source.FullName()));
    ASSERT_TRUE(server.AwaitLinksLive());
    const Played played = ChannelMessages(900);
    const std::size_t half = played.events.size() / 2;
    // Retried writes are the sender's own: every event still goes, once.
    ASSERT_GE(source.SendEventsRetrying({played.events.begin(), played.events.begin() + static_cast<std::ptrdiff_t>(half)}), 0);
    // A clock tick is no channel message: it is not in the file.
    ASSERT_TRUE(source.SendEvents({{0xF8}}));
    // Headers, tempo, and at least three bytes for each message so far.
    EXPECT_TRUE(Eventually([&] { return fs::file_size(midi) >= 22u + 7u + 3 * half; }))
        << "the file did not grow while the run went on: " << fs::file_size(midi) << " bytes";
    ASSERT_GE(source.SendEventsRetrying({played.events.begin() + static_cast<std::ptrdiff_t>(half), played.events.end()}), 0);
    const auto [code, errors] = Stopped(program, SIGTERM);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "");

    const MidiFileAsRead file = ReadMidiFile(midi);
    EXPECT_EQ(file.header, "format 0 tracks 1 ticks 960");
    EXPECT_EQ(file.messages, played.messages);
    ASSERT_FALSE(file.others.empty());
    EXPECT_EQ(file.others.front(), "0 tempo 500000");
    EXPECT_EQ(file.others.back().substr(file.others.back().find(' ')), " end");
    EXPECT_EQ(file.others.size(), 2u);
}

// Notes at known frames, within a period and periods apart, are in the MIDI file as far apart in
// ticks as in frames at the server's rate: within a tick, as each time is rounded to its nearest.
TEST_F(CommandLineJackTest, HeadlessRunWritesNotesIntoTheMidiFileAtTheirFrames)
{
    JackSource source("Timed", "out");
    ASSERT_TRUE(source.Ready());
    const jack_nframes_t period = source.PeriodFrames();
    const std::vector<jack_nframes_t> frames{0, 1, 17, 200, period - 1, period + 5, 3 * period + 100, 10 * period};
    std::vector<JackSource::TimedEvent> events;
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Note Ons and Note Offs in turn, on keys of their own.
        const auto status = static_cast<std::uint8_t>(i % 2 == 0 ? 0x90 : 0x80);
        const auto key = static_cast<std::uint8_t>(40 + i);
        events.push_back({frames[i], {status, key, 100}});
        messages.push_back(MidiMessageText(status | key << 8 | 100u << 16));
    }

    const fs::path midi = folder / "timed.mid";
    ChildProcess program({QUORVATH_PROGRAM, "--headless", "--device", source.FullName(), "--output", folder / "report.txt",
                          "--midi", midi},
                         ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(ConnectedTo(source.FullName()));
    ASSERT_TRUE(server.AwaitLinksLive());
    ASSERT_TRUE(source.SendEventsAtFrames(events));
    // Its report counts the notes sent once they have all come.
    ASSERT_TRUE(source.Cycles(3));
    const auto [code, errors] = Stopped(program, SIGTERM);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(errors, "");

    const MidiFileAsRead file = ReadMidiFile(midi);
    EXPECT_EQ(file.header, "format 0 tracks 1 ticks 960");
    ASSERT_EQ(file.messages, messages);
    // 960 ticks a quarter note at 500,000 µs a quarter.
    const double ticksPerFrame = 1e6 / source.SampleRate() * 960 / 500000;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double expected = (frames[i] - frames[0]) * ticksPerFrame;
        const auto ticks = static_cast<double>(file.ticks[i] - file.ticks[0]);
        EXPECT_LE(std::abs(ticks - expected), 1) << "frame " << frames[i] << ": " << ticks << " ticks, expected " << expected;
    }
}

// A run cut short (here killed) leaves a MIDI file that a reader reads to its last event: the
// track's length is written each time the run writes the events that came, End of Track only at
// the end.
TEST_F(CommandLineJackTest, HeadlessRunKilledLeavesAMidiFileReadToItsLastEvent)
{
    JackSource source("Pads", "out");
    ASSERT_TRUE(source.Ready());
    const fs::path midi = folder / "run.mid";
    ChildProcess program({QUORVATH_PROGRAM, "--headless", "--device", source.FullName(), "--output", folder / "report.txt",
                          "--midi", midi});
    ASSERT_TRUE(ConnectedTo(source.FullName()));
    const Played played = ChannelMessages(900);
    ASSERT_GE(source.SendEventsRetrying(played.events), 0);
    ASSERT_TRUE(Eventually([&] { return ReadMidiFile(midi).messages.size() == played.messages.size(); }, 30s))
        << "the file never read as holding every event: " << ReadMidiFile(midi).messages.size();
    program.Signal(SIGKILL);
    ASSERT_TRUE(program.Wait(5s));

    const MidiFileAsRead file = ReadMidiFile(midi);
    EXPECT_EQ(file.header, "format 0 tracks 1 ticks 960");
    EXPECT_EQ(file.messages, played.messages);
    EXPECT_EQ(file.others, std::vector<std::string>{"0 tempo 500000"});
}

// What a reader makes of a MIDI file cut short part of the way by a file that took no more,
// into which only this message was played: it reads the file to its last event, and nothing is
// left after that but the part of one event that did not fit.
void ExpectReadToItsLastEvent(const fs::path& midi, const std::vector<std::uint8_t>& played)
{
    const std::string bytes = ReadFile(midi);
    ASSERT_GE(bytes.size(), 22u);
    std::uint64_t length = 0;
    for (int i = 18; i < 22; ++i)
        length = length << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    EXPECT_LE(22 + length, bytes.size());
    EXPECT_LT(bytes.size() - 22 - length, 4 + played.size()) << "more than a part of one event is left out";
    const MidiFileAsRead file = ReadMidiFile(midi);
    EXPECT_EQ(file.header, "format 0 tracks 1 ticks 960");
    EXPECT_EQ(file.others, std::vector<std::string>{"0 tempo 500000"});
    EXPECT_FALSE(file.messages.empty());
    const std::string text = MidiMessageText(played[0] | played[1] << 8 | played[2] << 16);
    EXPECT_EQ(file.messages, std::vector<std::string>(file.messages.size(), text));
}

// A MIDI file on a full file system (a small tmpfs in a mount namespace of the run's own, where
// this user may make one): the report is still written, exit code 3 says why, and the MIDI file
// reads to its last event.
TEST_F(CommandLineJackTest, HeadlessRunOnAFullDiskLeavesAMidiFileReadToItsLastEvent)
{
    const fs::path disk = folder / "disk";
    fs::create_directory(disk);
    {
        ChildProcess probe({"/usr/bin/unshare", "-m", "/usr/bin/mount", "-t", "tmpfs", "-o", "size=8k", "quorvath-test", disk});
        const auto status = probe.Wait(20s);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            GTEST_SKIP() << "this user may not make a file system of its own";
    }
    JackSource source("Pads", "out");
    ASSERT_TRUE(source.Ready());
    const fs::path copy = folder / "run.mid";
    const fs::path report = folder / "report.txt";
    // 8 KiB, as a disk that fills; the file is copied out before the file system goes with the run.
    const char* const script = R"(disk=$0 copy=$1; shift
        mount -t tmpfs -o size=8k quorvath-test "$disk" || exit 97
        "$@" & child=$!
        trap 'kill -TERM "$child"' TERM
        while kill -0 "$child" 2>/dev/null; do wait "$child"; code=$?; done
        cp "$disk/run.mid" "$copy"
        exit "$code")";
    ChildProcess program({"/usr/bin/unshare", "-m", "/bin/bash", "-c", script, disk, copy, QUORVATH_PROGRAM, "--headless", "--device",
                          source.FullName(), "--output", report, "--midi", disk / "run.mid"},
                         ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(ConnectedTo(source.FullName()));
    const std::vector<std::uint8_t> note{0x90, 60, 64};
    const std::vector<std::vector<std::uint8_t>> notes(3000, note);
    ASSERT_GE(source.SendEventsRetrying(notes), 0);
    // Counted once the periods they went in have been processed.
    ASSERT_TRUE(source.Cycles(3));
    const auto [code, errors] = Stopped(program, SIGTERM);
    EXPECT_EQ(code, ExitCannotWrite);
    EXPECT_EQ(errors, "oxtarel-quorvath: cannot write '" + (disk / "run.mid").string() + "': No space left on device\n");
    EXPECT_EQ(ReportedCount(ReadFile(report), "Total Notes On"), 3000) << ReadFile(report);
    ExpectReadToItsLastEvent(copy, note);
}

// A file that cannot be made, whichever it is, ends the run at once, before the input is looked
// for, let alone opened, and none of the files is written.
TEST_F(CommandLineJackTest, HeadlessRunWithAFileThatCannotBeMadeEndsAtOnce)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    std::ofstream(folder / "plain") << "a file, not a folder";
    const std::pair<const char*, fs::path> writable[] = {
        {"--output", folder / "report.txt"}, {"--csv", folder / "counts.csv"}, {"--midi", folder / "run.mid"}};
    const struct {
        const char* option;  // the one of writable's options given path instead
        fs::path path;
        const char* reason;
        const char* device = "keys:out";
    } cases[] = {
        {"--output", folder, "Is a directory"},
        {"--output", folder / "missing" / "report.txt", "No such file or directory"},
        {"--csv", folder / "plain" / "counts.csv", "Not a directory"},
        {"--midi", folder, "Is a directory"},
        {"--midi", folder / "missing" / "run.mid", "No such file or directory"},
        {"--output", folder, "Is a directory", "keys:ou"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path.string() + " from " + c.device);
        std::vector<std::string> arguments{"--headless", "--device", c.device, "--seconds", "5"};
        for (const auto& [option, path] : writable) {
            fs::remove(path);
            arguments.insert(arguments.end(), {option, option == std::string_view(c.option) ? c.path : path});
        }
        const auto started = std::chrono::steady_clock::now();
        const auto [code, errors] = RunProgram(arguments, ChildProcess::Errors::WithOutput);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
        EXPECT_EQ(code, ExitCannotWrite);
        EXPECT_EQ(errors, "oxtarel-quorvath: cannot write '" + c.path.string() + "': " + c.reason + "\n");
        for (const auto& [option, path] : writable)
            EXPECT_FALSE(fs::exists(path)) << option;
    }
}

// A MIDI file that stops taking bytes part of the way (at a file size limit the shell sets): the
// report is still written, then exit code 3 and why.
TEST_F(CommandLineJackTest, HeadlessRunWhoseMidiFileFailsPartWayStillWritesTheReport)
{
    JackSource source("Pads", "out");
    ASSERT_TRUE(source.Ready());
    const fs::path midi = folder / "run.mid";
    const fs::path report = folder / "report.txt";
    // 8 KiB: room for the report, not for the messages.
    ChildProcess program({"/bin/bash", "-c", R"(trap '' XFSZ; ulimit -f 8; exec "$0" "$@")", QUORVATH_PROGRAM, "--headless",
                          "--device", source.FullName(), "--output", report, "--midi", midi},
                         ChildProcess::Errors::WithOutput);
    ASSERT_TRUE(ConnectedTo(source.FullName()));
    ASSERT_TRUE(server.AwaitLinksLive());
    const std::vector<std::vector<std::uint8_t>> notes(3000, {0x90, 60, 64});
    ASSERT_GE(source.SendEventsRetrying(notes), 0);
    const auto [code, errors] = Stopped(program, SIGTERM);
    EXPECT_EQ(code, ExitCannotWrite);
    EXPECT_EQ(errors, "oxtarel-quorvath: cannot write '" + midi.string() + "': File too large\n");
    EXPECT_EQ(ReportedCount(ReadFile(report), "Total Notes On"), 3000) << ReadFile(report);
    ExpectReadToItsLastEvent(midi, notes.front());
}

}  // namespace
