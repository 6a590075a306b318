// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "cli/CommandLine.h"

namespace {

using Mode = CommandLine::Mode;

// Hands argument lists to ParseCommandLine and checks the CommandLine that comes back. Each row of
// the table becomes one named test: the arguments are parsed behind a program name, the mode is
// compared, and then either the shape of the error message or the parsed fields are checked. The
// tests after the table pin down exact texts for refusals, help and version, and check that names
// survive the way from bytes to QString and back.
struct Case {
    const char* name;
    // Without the program name, which the test puts in front.
    QStringList arguments;
    Mode mode;
    // This and the fields below are compared only when the mode is not Invalid.
    QString device;
    // 0 means that no time was given; an explicit "--seconds 0" is refused.
    double seconds;
    QString output;
    // The defaults let a row stop after output. Rows are filled by position, so one with a MIDI
    // file but no CSV file must still write {} here.
    QString csv = {};
    QString midi = {};
};

// Two options may not name the same file, however it is spelled: "r" and "./r" clash. Without
// --output the report takes standard output, so "--midi /dev/stdout" is refused, but it is
// accepted once the report goes to r.txt. Names must stay unique after their punctuation is
// replaced for the test name.
const Case Cases[] = {
    {"nothing opens the window", {}, Mode::Window, {}, 0, {}},
    {"a device opens in the window", {"--device", "Keys:out"}, Mode::Window, "Keys:out", 0, {}},
    {"a device name may hold anything", {"--device=a b:c --x"}, Mode::Window, "a b:c --x", 0, {}},
    {"help", {"--help"}, Mode::Help, {}, 0, {}},
    {"help wins over the rest", {"--headless", "-h"}, Mode::Help, {}, 0, {}},
    {"version", {"--version"}, Mode::Version, {}, 0, {}},
    {"list", {"--list"}, Mode::List, {}, 0, {}},
    {"headless until a signal", {"--headless", "--device", "Keys:out"}, Mode::Headless, "Keys:out", 0, {}},
    {"headless for a time, to a file", {"--device", "K", "--headless", "--seconds", "2.5", "--output", "r.txt"},
     Mode::Headless, "K", 2.5, "r.txt"},
    {"headless with a CSV file", {"--headless", "--device", "K", "--csv", "c.csv"}, Mode::Headless, "K", 0, {}, "c.csv"},
    {"csv without headless", {"--device", "K", "--csv", "c.csv"}, Mode::Invalid, "K", 0, {}},
    {"an empty csv name", {"--headless", "--device", "K", "--csv", ""}, Mode::Invalid, "K", 0, {}},
    {"headless with a MIDI file", {"--headless", "--device", "K", "--midi", "m.mid"}, Mode::Headless, "K", 0, {}, {}, "m.mid"},
    {"midi without headless", {"--device", "K", "--midi", "m.mid"}, Mode::Invalid, "K", 0, {}},
    {"an empty midi name", {"--headless", "--device", "K", "--midi", ""}, Mode::Invalid, "K", 0, {}},
    {"the same file as report and MIDI file", {"--headless", "--device", "K", "--output", "r", "--midi", "./r"},
     Mode::Invalid, "K", 0, {}},
    {"the same file as CSV and MIDI file", {"--headless", "--device", "K", "--csv", "c", "--midi", "c"},
     Mode::Invalid, "K", 0, {}},
    {"the MIDI file on standard output, where the report goes", {"--headless", "--device", "K", "--midi", "/dev/stdout"},
     Mode::Invalid, "K", 0, {}},
    {"the CSV file on standard output, where the report goes", {"--headless", "--device", "K", "--csv", "/proc/self/fd/1"},
     Mode::Invalid, "K", 0, {}},
    {"the MIDI file on standard output, the report in a file",
     {"--headless", "--device", "K", "--output", "r.txt", "--midi", "/dev/stdout"}, Mode::Headless, "K", 0, "r.txt", {},
     "/dev/stdout"},
    {"the report on standard output by its name", {"--headless", "--device", "K", "--output", "/dev/stdout"}, Mode::Headless,
     "K", 0, "/dev/stdout"},
    {"headless without a device", {"--headless"}, Mode::Invalid, {}, 0, {}},
    {"an empty device name", {"--device", ""}, Mode::Invalid, {}, 0, {}},
    {"seconds without headless", {"--device", "K", "--seconds", "1"}, Mode::Invalid, "K", 0, {}},
    {"output without headless", {"--output", "r.txt"}, Mode::Invalid, {}, 0, {}},
    {"seconds not a number", {"--headless", "--device", "K", "--seconds", "soon"}, Mode::Invalid, "K", 0, {}},
    {"seconds zero", {"--headless", "--device", "K", "--seconds", "0"}, Mode::Invalid, "K", 0, {}},
    {"seconds negative", {"--headless", "--device", "K", "--seconds", "-1"}, Mode::Invalid, "K", 0, {}},
    {"seconds not finite", {"--headless", "--device", "K", "--seconds", "inf"}, Mode::Invalid, "K", 0, {}},
    {"an empty output name", {"--headless", "--device", "K", "--output", ""}, Mode::Invalid, "K", 0, {}},
    {"the same file as report and CSV", {"--headless", "--device", "K", "--output", "r.txt", "--csv", "./r.txt"},
     Mode::Invalid, "K", 0, {}},
    {"list with a device", {"--list", "--device", "K"}, Mode::Invalid, {}, 0, {}},
    {"an unknown option", {"--colour"}, Mode::Invalid, {}, 0, {}},
    {"a value missing", {"--device"}, Mode::Invalid, {}, 0, {}},
    {"a stray argument", {"Keys:out"}, Mode::Invalid, {}, 0, {}},
};

class CommandLineCase : public testing::TestWithParam<Case> {};

TEST_P(CommandLineCase, ReadsWhatToDo)
{
    const Case& c = GetParam();
    const CommandLine command = ParseCommandLine(QStringList{"oxtarel-quorvath"} + c.arguments);
    EXPECT_EQ(command.mode, c.mode) << command.text.toStdString();
    if (c.mode == Mode::Invalid) {
        // One style for every message: the problem in small letters without a full stop, then help.
        const QStringList lines = command.text.split('\n');
        // Stops here on failure because lines[1] is read below. Exactly two parts also rules out a
        // newline at the end, which would split off a third, empty one.
        ASSERT_EQ(lines.size(), 2) << command.text.toStdString();
        EXPECT_TRUE(lines[0].startsWith("oxtarel-quorvath: ")) << command.text.toStdString();
        // Cuts off the 18 characters of the prefix, so "oxtarel-quorvath: unknown option 'colour'"
        // leaves "unknown option 'colour'".
        const QString problem = lines[0].sliced(QStringLiteral("oxtarel-quorvath: ").size());
        // The empty check comes first so that problem[0] is not read from an empty string.
        EXPECT_FALSE(problem.isEmpty() || problem[0].isUpper() || problem.endsWith('.')) << command.text.toStdString();
        EXPECT_EQ(lines[1], "Try 'oxtarel-quorvath --help'.");
        return;
    }
    // Options that were not given must keep their defaults too. A null and an empty QString
    // compare equal, so {} matches either.
    EXPECT_EQ(command.device, c.device);
    EXPECT_EQ(command.seconds, c.seconds);
    EXPECT_EQ(command.output, c.output);
    EXPECT_EQ(command.csv, c.csv);
    EXPECT_EQ(command.midi, c.midi);
}

// GoogleTest accepts only letters, digits and underscores here: "help wins over the rest" becomes
// "help_wins_over_the_rest".
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineCase, testing::ValuesIn(Cases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Qt's own messages for what its parser refuses, told as the program's own are.
TEST(CommandLine, QtsMessagesAreToldInTheProgramsStyle)
{
    // Whole texts are compared, since one unknown option and several are worded differently.
    const struct {
        QStringList arguments;
        const char* text;
    } cases[] = {
        {{"--colour"}, "oxtarel-quorvath: unknown option 'colour'\nTry 'oxtarel-quorvath --help'."},
        {{"--colour", "-x"}, "oxtarel-quorvath: unknown options: colour, x\nTry 'oxtarel-quorvath --help'."},
        {{"--device"}, "oxtarel-quorvath: missing value after '--device'\nTry 'oxtarel-quorvath --help'."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCommandLine(QStringList{"oxtarel-quorvath"} + c.arguments).text.toStdString(), c.text);
}

TEST(CommandLine, HelpNamesTheProgramEveryOptionAndEveryExitCode)
{
    // The program name passed in differs on purpose: the usage line must not repeat it.
    const QString help = ParseCommandLine({"whatever", "--help"}).text;
    EXPECT_TRUE(help.startsWith("Usage: oxtarel-quorvath [options]")) << help.toStdString();
    for (const char* option : {"--help", "--version", "--list", "--device", "--headless", "--seconds", "--output", "--csv",
                               "--midi"})
        EXPECT_TRUE(help.contains(option)) << option;
    EXPECT_TRUE(help.contains("SIGHUP"));
    // The codes are listed one a line after the options.
    const qsizetype codes = help.indexOf("\nExit status:\n");
    // indexOf gives -1 for a missing heading, which fails here before sliced could be called with
    // it.
    ASSERT_GT(codes, help.indexOf("--midi")) << help.toStdString();
    const QString list = help.sliced(codes);
    // The leading newline and spaces tie each code to the start of a line, so a digit elsewhere
    // cannot match.
    for (const char* code : {"\n  0  done\n", "\n  1  no such MIDI input", "\n  2  bad arguments", "\n  3  a file or standard output",
                             "\n  4  the report is written, but the input lost messages"})
        EXPECT_TRUE(list.contains(code)) << code;
    for (const QString& line : list.split('\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

// Names of devices and files reach the program byte for byte, whatever their bytes.
TEST(CommandLine, ArgumentsKeepEveryByte)
{
    // Starts at 1 because a zero byte ends a C string and so cannot occur inside an argument.
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    // 0xFF never occurs in UTF-8, ED B2 80 would encode a lone surrogate, and the final C3 is a
    // sequence cut short.
    for (const std::string& bytes : {std::string("Keys:out"), std::string("bad\xFF:out"), std::string("\xC3\xA9t\xC3\xA9"),
                                    std::string("\xF0\x9F\x8E\xB9 \xED\xB2\x80 \xC3"), everyByte}) {
        // The added ".txt" also puts plain letters right after that cut sequence.
        const CommandLine command = ParseCommandLine({"oxtarel-quorvath", "--headless", "--device", ArgumentText(bytes),
                                                      "--output", ArgumentText(bytes + ".txt")});
        ASSERT_EQ(command.mode, Mode::Headless) << command.text.toStdString();
        EXPECT_EQ(ArgumentBytes(command.device), bytes);
        EXPECT_EQ(ArgumentBytes(command.output), bytes + ".txt");
    }
    // The round trip would pass with any reversible encoding; this requires C3 A9 to become the
    // single character U+00E9.
    EXPECT_EQ(ArgumentText("\xC3\xA9t\xC3\xA9"), QStringLiteral("\u00E9t\u00E9")) << "valid UTF-8 is plain text";
}

TEST(CommandLine, VersionIsTheProjectVersion)
{
    // Unlike the error messages, this text ends with a newline.
    EXPECT_EQ(ParseCommandLine({"oxtarel-quorvath", "--version"}).text,
              QStringLiteral("oxtarel-quorvath %1\n").arg(QUORVATH_PROJECT_VERSION));
}

}  // namespace
