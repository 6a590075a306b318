// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program asked to end, as SIGTERM, SIGINT, SIGHUP or a logout asks (the same close of
// every window as its Exit command): it ends with 0 within the bound of its close, from every
// modal state, and on a JACK server that stops answering (SIGSTOP) under its open input, also
// while its MIDI worker is still stuck in the server's library. And what it leaves on the console
// as it starts: nothing, or one line when there is no display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "JackPortChecks.h"
#include "JackServer.h"
#include "TestInstrument.h"

namespace {

using namespace std::chrono_literals;

// The program speaks the language of the locale it inherits: English, as these tests expect,
// whatever the machine's, unless a test asks for another.
void UseEnglish()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);
}

class ProgramExitTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Ready()) << server.Output();
        UseEnglish();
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

struct ModalState {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<const char*, const char*>> environment;  // the probe's variables, the locale
    std::string title;                                              // of the modal window
    std::vector<int> signals;                                       // sent in a row
};

void PrintTo(const ModalState& state, std::ostream* out) { *out << state.name; }

class ProgramModalExitTest : public testing::TestWithParam<ModalState> {
protected:
    void SetUp() override
    {
        UseEnglish();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUORVATH_PROBE", "modals", 1);
        for (const char* name : {"QUORVATH_PROBE_TRIGGER", "QUORVATH_PROBE_OPEN", "QUORVATH_PROBE_SAVE_TO"})
            unsetenv(name);
        // No MIDI service answers: no JACK server of that name runs, and no sequencer is here.
        setenv("JACK_DEFAULT_SERVER", "quorvath-none", 1);
    }
};

// The process ends with 0 within about a second of the signals, whatever modal window is up:
// a box shown before the event loop runs must not leave a loop behind that nothing ends.
TEST_P(ProgramModalExitTest, EndsFromTheModalWindow)
{
    const ModalState& state = GetParam();
    for (const auto& [name, value] : state.environment)
        setenv(name, value, 1);
    std::vector<std::string> command{QUORVATH_PROGRAM_PROBE};
    command.insert(command.end(), state.arguments.begin(), state.arguments.end());
    ChildProcess program(command);
    bool shown = false;
    while (const auto line = program.ReadLine(20s)) {
        if (*line == "modal " + state.title) {
            shown = true;
            break;
        }
    }
    ASSERT_TRUE(shown) << "no modal window \"" << state.title << "\" came up";

    const auto start = std::chrono::steady_clock::now();
    for (int signal : state.signals)
        program.Signal(signal);
    const auto status = program.Wait(5s);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(status) << "still running 5 s after the signals";
    EXPECT_LT(took, 2s);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

const std::string NoSuchInput = "No Such Input";
const std::string MissingFolderFile = "/nonexistent-folder/velocities.csv";

INSTANTIATE_TEST_SUITE_P(
    EveryModalState, ProgramModalExitTest,
    testing::Values(
        ModalState{"StartUpBoxTerm", {"--device", NoSuchInput}, {}, "MIDI Error?", {SIGTERM}},
        ModalState{"StartUpBoxInt", {"--device", NoSuchInput}, {}, "MIDI Error?", {SIGINT}},
        ModalState{"StartUpBoxHup", {"--device", NoSuchInput}, {}, "MIDI Error?", {SIGHUP}},
        ModalState{"StartUpBoxTwoSignals", {"--device", NoSuchInput}, {}, "MIDI Error?", {SIGTERM, SIGINT}},
        // In the language of the system's locale.
        ModalState{"StartUpBoxInGerman", {"--device", NoSuchInput}, {{"LANG", "de_DE.UTF-8"}}, "MIDI-Fehler?", {SIGTERM}},
        ModalState{"OpenFailureBoxFromTheLoop", {}, {{"QUORVATH_PROBE_OPEN", NoSuchInput.c_str()}}, "MIDI Error?",
                   {SIGTERM}},
        ModalState{"Dialog", {}, {{"QUORVATH_PROBE_TRIGGER", "mnuMIDIInterface"}}, "Choose MIDI Interface", {SIGINT}},
        ModalState{"DialogTwoSignals", {}, {{"QUORVATH_PROBE_TRIGGER", "mnuMIDIInterface"}}, "Choose MIDI Interface",
                   {SIGHUP, SIGTERM}},
        ModalState{"SaveDialog", {}, {{"QUORVATH_PROBE_TRIGGER", "mnuExportCsv"}}, "Export CSV", {SIGHUP}},
        ModalState{"SaveErrorBox", {},
                   {{"QUORVATH_PROBE_TRIGGER", "mnuExportCsv"}, {"QUORVATH_PROBE_SAVE_TO", MissingFolderFile.c_str()}},
                   "Save Error", {SIGTERM}}),
    [](const testing::TestParamInfo<ModalState>& info) { return std::string(info.param.name); });

// Started as a user starts it, the program says nothing on the console: Qt's warnings (a session
// without XDG_RUNTIME_DIR, what the platform cannot do) come out only when QUORVATH_QT_MESSAGES
// asks for them. Without a display it says so in one line and ends with 2, not with Qt's abort.
class ProgramConsoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("QUORVATH_QT_MESSAGES");
        setenv("QUORVATH_PROBE", "startup", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // Everything the program printed, on either stream, and its exit code.
    static std::pair<std::string, int> Run()
    {
        ChildProcess program({QUORVATH_PROGRAM_PROBE}, ChildProcess::Errors::WithOutput);
        std::string output = program.ReadAll(20s);
        const auto status = program.Wait(5s);
        EXPECT_TRUE(status && WIFEXITED(*status)) << "did not end by itself";
        return {output, status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1};
    }
};

TEST_F(ProgramConsoleTest, StartsSilentlyUnlessQtsMessagesAreAskedFor)
{
    EXPECT_EQ(Run(), std::make_pair(std::string("painted\n"), 0));
    setenv("QUORVATH_QT_MESSAGES", "1", 1);
    const auto [output, code] = Run();
    EXPECT_NE(output.find("XDG_RUNTIME_DIR"), std::string::npos) << output;
    EXPECT_EQ(code, 0);
}

TEST_F(ProgramConsoleTest, SaysInOneLineThatThereIsNoDisplay)
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(name);
    EXPECT_EQ(Run(), std::make_pair(std::string("oxtarel-quorvath: cannot open a display for the windows "
                                                "(--headless needs none)\n"),
                                    2));
}

}  // namespace
