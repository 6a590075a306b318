// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's figures of a client's input pool, read from the text of /proc/asound/seq/clients
// as Linux 6.1 writes it (the first text below is one the virtual machine's kernel wrote, for a
// client that kept 2,000 events and had 3,000 refused).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/AlsaPoolFigures.h"

namespace {

using platform::InputPoolFigures;

// Checks ParseInputPoolFigures on text alone, so no sequencer is needed. Head supplies the summary
// and two kernel clients without pool sections, UserClient builds the block of one program, and
// the table joins these in different orders, cut short or with misleading names. One loop then
// compares each parsed result with the expected figures or with nothing.
const std::string Head = "Client info\n"
                         "  cur  clients : 4\n"
                         "  peak clients : 4\n"
                         "  max  clients : 192\n"
                         "\n"
                         "Client   0 : \"System\" [Kernel Legacy]\n"
                         "  Port   0 : \"Timer\" (Rwe-)\n"
                         "  Port   1 : \"Announce\" (R-e-)\n"
                         "Client  14 : \"Midi Through\" [Kernel Legacy]\n"
                         "  Port   0 : \"Midi Through Port-0\" (RWe-)\n";

// Both pools use the same labels, so a parser that took the first "Alloc failures" of a block
// would return 7 instead of inputRefused. That parameter is a string so that a case can pass
// "-2147483648" or "12x". The name goes in unescaped, which lets a case put newlines or a whole
// second block inside it.
std::string UserClient(int number, const std::string& name, int outputGiven, int inputGiven, const std::string& inputRefused)
{
    // Only the number and fixed text pass through this buffer; the name is appended as a
    // std::string, so its length has no bound here.
    char header[64];
    // The width of 3 pads short numbers as in Head: 15 becomes "Client  15", 128 stays "Client
    // 128".
    std::snprintf(header, sizeof header, "Client %3d : \"", number);
    return header + name + "\" [User Legacy]\n"
           "  Port   0 : \"in\" (-we-)\n"
           "    Connected From: 129:0\n"
           "  Output pool :\n"
           "    Pool size          : 500\n"
           "    Cells in use       : 0\n"
           "    Peak cells in use  : 0\n"
           "    Alloc success      : " + std::to_string(outputGiven) + "\n"
           "    Alloc failures     : 7\n"
           "  Input pool :\n"
           "    Pool size          : 2000\n"
           "    Cells in use       : 2000\n"
           "    Peak cells in use  : 2000\n"
           "    Alloc success      : " + std::to_string(inputGiven) + "\n"
           "    Alloc failures     : " + inputRefused + "\n";
}

struct Case {
    const char* name;
    std::string text;
    int client;
    // Holds the input pool's successes, then its failures; nullopt means that no figures may be
    // returned, which differs from figures of zero.
    std::optional<InputPoolFigures> expected;
};

TEST(AlsaPoolFigures, TheInputPoolOfTheClientAskedForOrNothing)
{
    const std::string ours = UserClient(128, "Oxtarel Quorvath", 11, 2000, "3000");
    const std::string theirs = UserClient(129, "Quorvath Keys", 12, 40, "0");
    // The cut case searches for UserClient's exact spacing and the value 3000, which skips the
    // output pool's 7. If the label changed there alone, find would return npos, the text would
    // stay whole and the case would fail.
    const std::vector<Case> cases = {
        {"ours among others", Head + ours + theirs, 128, InputPoolFigures{2000, 3000}},
        {"another client's", Head + ours + theirs, 129, InputPoolFigures{40, 0}},
        {"our block last", Head + theirs + ours, 128, InputPoolFigures{2000, 3000}},
        {"a client number of two digits", Head + UserClient(15, "Low", 1, 5, "6"), 15, InputPoolFigures{5, 6}},
        {"a client that is not there", Head + ours, 130, std::nullopt},
        {"a kernel client has no input pool", Head + ours, 14, std::nullopt},
        {"past 2^31 the kernel prints a negative number", Head + UserClient(128, "Q", 0, 5, "-2147483648"), 128,
         InputPoolFigures{5, 0x80000000u}},
        {"a figure that is no number", Head + UserClient(128, "Q", 0, 5, "12x"), 128, std::nullopt},
        {"a text cut before the input pool's figures", Head + ours.substr(0, ours.find("    Alloc failures     : 3000")),
         128, std::nullopt},
        {"no newline at the end", Head + ours.substr(0, ours.size() - 1), 128, InputPoolFigures{2000, 3000}},
        // A name can hold newlines: one that writes our figures in its own block is not taken...
        {"figures written by another's name",
         Head + UserClient(100, "x\n  Input pool :\n    Alloc success      : 1\n    Alloc failures     : 1", 0, 9, "9")
             + ours,
         128, InputPoolFigures{2000, 3000}},
        // ...and one that writes a block of ours makes ours twice: nothing tells which is ours.
        {"our block written by another's name before ours",
         Head + UserClient(100, "x\n" + UserClient(128, "Oxtarel Quorvath", 0, 1, "1"), 0, 9, "9") + ours, 128,
         std::nullopt},
        {"our block written by another's name after ours",
         Head + ours + UserClient(200, "x\n" + UserClient(128, "Oxtarel Quorvath", 0, 1, "1"), 0, 9, "9"), 128,
         std::nullopt},
        {"empty", "", 128, std::nullopt},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and the name tells which one
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(platform::ParseInputPoolFigures(c.text, c.client), c.expected) << c.name;
}

}  // namespace
