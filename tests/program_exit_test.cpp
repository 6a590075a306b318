// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on a JACK server that stops answering (SIGSTOP) under its open input: asked
// to end, as SIGTERM or a logout asks (the same close of every window as its Exit command), it
// ends within the bound of its close, also while its MIDI worker is still stuck
// in the server's library.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "JackPortChecks.h"
#include "JackServer.h"
#include "TestInstrument.h"

namespace {

using namespace std::chrono_literals;

class ProgramExitTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Ready()) << server.Output();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUORVATH_PROBE", "open", 1);
        // Qt warns of a session without one.
        std::string runtime = testing::TempDir() + "quorvath-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(runtime.data()), nullptr);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }

    JackServer server{QUORVATH_JACK_SERVER};
};

TEST_F(ProgramExitTest, EndsInTimeWhenTheServerStopsUnderItsOpenInput)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    ChildProcess program({QUORVATH_PROGRAM_PROBE});
    EXPECT_EQ(program.ReadLine(10s), std::optional<std::string>("opened MIDI In: keys:out"));
    ASSERT_TRUE(OurInputConnectedTo("keys:out"));

    server.Pause();
    const auto start = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    const auto status = program.Wait(5s);
    const auto took = std::chrono::steady_clock::now() - start;
    server.Resume();
    ASSERT_TRUE(status) << "still running after 5 s";
    EXPECT_LT(took, 2s);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

// The same once the server has gone on: the program ends as usual.
TEST_F(ProgramExitTest, EndsAtOnceWithTheServerAnswering)
{
    TestInstrument keys("keys", {});
    ASSERT_TRUE(keys.Ready());
    ChildProcess program({QUORVATH_PROGRAM_PROBE});
    EXPECT_EQ(program.ReadLine(10s), std::optional<std::string>("opened MIDI In: keys:out"));
    ASSERT_TRUE(OurInputConnectedTo("keys:out"));
    program.Signal(SIGTERM);
    const auto status = program.Wait(5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_TRUE(OurInputs(*platform::JackGraph::Open("quorvath-test-look")).empty());
}

}  // namespace
