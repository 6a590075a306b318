// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line on a real JACK server: the list of inputs and the velocity test
// without windows, played by the test instrument.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "JackServer.h"
#include "JackSource.h"
#include "ProgramRuns.h"
#include "TestInstrument.h"
#include "capture/VelocityTally.h"
#include "platform/JackGraph.h"
#include "results/ResultsReport.h"

namespace {

using namespace std::chrono_literals;

class CommandLineJackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ready()) << "jackd did not start:\n" << server.Output(); }

    JackServer server{QUORVATH_JACK_SERVER};
};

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

TEST_F(CommandLineJackTest, ListingNothingFailsWithTheDialogsWords)
{
    std::vector<std::string> argv{QUORVATH_PROGRAM, "--list"};
    ChildProcess program(argv, ChildProcess::Errors::WithOutput);
    EXPECT_EQ(program.ReadAll(20s), "No MIDI interfaces found\n");
    const auto status = program.Wait(5s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
}

TEST_F(CommandLineJackTest, HeadlessTestWritesTheReportOfWhatWasPlayed)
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
    std::this_thread::sleep_for(300ms);
    program.Signal(SIGTERM);
    const auto status = program.Wait(5s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(ReadFile(report), ExpectedReport(*sent, "keys:out"));
}

// Notes on known keys: the CSV export holds them per velocity and per key, next to the report.
TEST_F(CommandLineJackTest, HeadlessTestWritesTheCountsPerKeyAsCsv)
{
    JackSource source("Pads", "out");
    ASSERT_TRUE(source.Ready());
    const std::filesystem::path csv = testing::TempDir() + "headless-counts.csv";
    std::filesystem::remove(csv);
    ChildProcess program({QUORVATH_PROGRAM, "--device", source.FullName(), "--headless", "--csv", csv.string()});
    // Notes count only once the program's input is connected; until then they are played again.
    const auto connected = [&source] {
        auto graph = platform::JackGraph::Open("quorvath-test-look");
        return graph && !graph->ConnectionsOf(source.FullName()).empty();
    };
    const auto giveUpAt = std::chrono::steady_clock::now() + 20s;
    while (!connected() && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(connected()) << "the program never connected to " << source.FullName();
    std::this_thread::sleep_for(300ms);  // the input starts just after it connects
    for (auto [velocity, key] : {std::pair{30, 60}, {90, 60}, {127, 108}}) {
        source.SendNoteOn(velocity, key);
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(300ms);
    program.Signal(SIGINT);
    const std::string report = program.ReadAll(5s);
    const auto status = program.Wait(5s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(report.find("\r\nTotal Notes On    : 3"), std::string::npos) << report;
    const std::string counts = ReadFile(csv);
    for (const char* row : {"\r\n30,1\r\n", "\r\n90,1\r\n", "\r\n127,1\r\n", "\r\n60,C4,2,30,90,60.00\r\n",
                            "\r\n108,C8,1,127,127,127.00\r\n", "\r\n61,C#4,0,,,\r\n"})
        EXPECT_NE(counts.find(row), std::string::npos) << row;
}

TEST_F(CommandLineJackTest, HeadlessTestForAFixedTimeWritesToStandardOutput)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    const auto started = std::chrono::steady_clock::now();
    const auto [code, output] = RunProgram({"--headless", "--device", "keys:out", "--seconds", "1"});
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, ExpectedReport(Sent{}, "keys:out"));
}

TEST_F(CommandLineJackTest, HeadlessTestOfNoSuchInputFailsAndWritesNothing)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    const std::filesystem::path report = testing::TempDir() + "no-report.txt";
    std::filesystem::remove(report);
    const auto [code, output] = RunProgram({"--headless", "--device", "keys:ou", "--seconds", "1", "--output", report.string()});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(output, "");
    EXPECT_FALSE(std::filesystem::exists(report));
}

}  // namespace
