// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on displays of the test's own, started as a user starts it: on a Wayland
// compositor (a headless weston) the selection dialog opens the test instrument's input and the
// notes are counted, the dialog wide enough for the title bar Qt draws there; and a display that
// goes away under the windows, Wayland's or X's, ends the program with its own exit status and
// one line on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DisplayServers.h"
#include "JackServer.h"
#include "ProgramRuns.h"
#include "TestInstrument.h"

namespace {

using namespace std::chrono_literals;

// The exit status the program documents for a display that went away.
constexpr int ExitDisplayLost = 6;

// The selection dialog as the probe tells it.
struct DialogShown {
    int width = 0, height = 0;
    int cancelX = 0, cancelY = 0, okX = 0, okY = 0;
};

class ProgramDisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Ready()) << server.Output();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "QUORVATH_QT_MESSAGES", "DISPLAY", "WAYLAND_DISPLAY"})
            unsetenv(name);
        setenv("LANG", "C.UTF-8", 1);
        // The probe chooses the select/open command and takes the dialog's first entry with OK.
        setenv("QUORVATH_PROBE", "open", 1);
        setenv("QUORVATH_PROBE_COMMANDS", "1", 1);
        ASSERT_TRUE(keys.Ready());
    }

    // The program on Wayland's display or X's.
    static void OnWeston(const Weston& weston)
    {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        setenv("XDG_RUNTIME_DIR", weston.RuntimeFolder().c_str(), 1);
        setenv("WAYLAND_DISPLAY", weston.Socket().c_str(), 1);
    }
    static void OnX(const Xvfb& x)
    {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DISPLAY", x.Display().c_str(), 1);
        // Qt warns of a session without one.
        std::string runtime = testing::TempDir() + "quorvath-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(runtime.data()), nullptr);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }

    // Waits until the window has painted and the input opened from the dialog.
    static void ExpectOpenedFromTheDialog(ChildProcess& program)
    {
        std::set<std::string> seen;
        while (seen.size() < 2) {
            const auto line = program.ReadLine(30s);
            ASSERT_TRUE(line) << "the program did not paint and open the input; it said: " << Join(seen);
            seen.insert(*line);
        }
        EXPECT_EQ(seen, (std::set<std::string>{"painted", "opened MIDI In: keys:out"}));
    }

    // The report as the results window shows it; empty when none came in time.
    static std::string ShownReport(ChildProcess& program)
    {
        program.WriteLine("report");
        std::string report;
        while (const auto line = program.ReadLine(10s)) {
            if (*line == "end")
                return report;
            report += *line + '\n';
        }
        return {};
    }

    static std::optional<DialogShown> Dialog(ChildProcess& program)
    {
        program.WriteLine("dialog");
        const auto line = program.ReadLine(10s);
        DialogShown shown;
        if (!line || std::sscanf(line->c_str(), "dialog %dx%d cancel %d,%d ok %d,%d", &shown.width, &shown.height,
                                 &shown.cancelX, &shown.cancelY, &shown.okX, &shown.okY) != 6)
            return std::nullopt;
        return shown;
    }

    // All the program says once its display has gone is one line naming it; it ends with its status.
    static void ExpectEndedForTheLostDisplay(ChildProcess& program, const std::string& display)
    {
        EXPECT_EQ(program.ReadAll(20s), "oxtarel-quorvath: lost the display: the connection to " + display + " broke\n");
        const auto status = program.Wait(5s);
        ASSERT_TRUE(status && WIFEXITED(*status)) << "did not end by itself";
        EXPECT_EQ(WEXITSTATUS(*status), ExitDisplayLost);
    }

    static std::string Join(const std::set<std::string>& lines)
    {
        std::string joined;
        for (const std::string& line : lines)
            joined += line + "; ";
        return joined;
    }

    JackServer server{QUORVATH_JACK_SERVER};
    TestInstrument keys{"keys", {"--pattern", "mixed", "--count", "300", "--seed", "7", "--peers", "1", "--wait", "20"}};
};

TEST_F(ProgramDisplayTest, OnWaylandTheDialogOpensTheInputAndItsNotesAreCounted)
{
    Weston weston;
    ASSERT_TRUE(weston.Ready());
    OnWeston(weston);
    ChildProcess program({QUORVATH_PROGRAM_PROBE});
    ExpectOpenedFromTheDialog(program);
    if (HasFatalFailure())
        return;

    const auto sent = keys.Play();
    ASSERT_TRUE(sent);
    const std::string expected = ExpectedReport(*sent, "keys:out");
    std::string shown;
    for (const auto giveUp = std::chrono::steady_clock::now() + 20s;
         shown != expected && std::chrono::steady_clock::now() < giveUp;)
        shown = ShownReport(program);
    EXPECT_EQ(shown, expected);

    // Qt draws the title bar here, its title centred and three buttons at its right: the dialog
    // is as wide as its whole title needs there, its controls where they were designed, in the
    // middle of the room.
    const auto dialog = Dialog(program);
    ASSERT_TRUE(dialog);
    EXPECT_GT(dialog->width, 266);
    EXPECT_EQ(dialog->height, 197);
    EXPECT_EQ(dialog->cancelX, 14 + (dialog->width - 266) / 2);
    EXPECT_EQ(dialog->okX - dialog->cancelX, 174 - 14);
    EXPECT_EQ(dialog->cancelY, 148);
    EXPECT_EQ(dialog->okY, 148);

    program.Signal(SIGTERM);
    const auto status = program.Wait(10s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// The input is open and counting when the display goes; on X, where the window manager draws the
// title, the dialog keeps its designed size.
TEST_F(ProgramDisplayTest, AnXDisplayThatGoesAwayEndsTheProgramWithItsOwnStatus)
{
    Xvfb x;
    ASSERT_TRUE(x.Ready());
    OnX(x);
    ChildProcess program({QUORVATH_PROGRAM_PROBE}, ChildProcess::Errors::WithOutput);
    ExpectOpenedFromTheDialog(program);
    if (HasFatalFailure())
        return;
    const auto dialog = Dialog(program);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(std::make_pair(dialog->width, dialog->height), std::make_pair(266, 197));
    EXPECT_EQ(std::make_pair(dialog->cancelX, dialog->okX), std::make_pair(14, 174));

    x.Kill();
    ExpectEndedForTheLostDisplay(program, "the X server");
}

TEST_F(ProgramDisplayTest, AWaylandCompositorThatGoesAwayEndsTheProgramWithItsOwnStatus)
{
    Weston weston;
    ASSERT_TRUE(weston.Ready());
    OnWeston(weston);
    ChildProcess program({QUORVATH_PROGRAM_PROBE}, ChildProcess::Errors::WithOutput);
    ExpectOpenedFromTheDialog(program);
    if (HasFatalFailure())
        return;

    weston.Kill();
    ExpectEndedForTheLostDisplay(program, "the Wayland compositor");
}

}  // namespace
