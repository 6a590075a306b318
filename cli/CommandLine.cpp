// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include <QCommandLineParser>
#include <unistd.h>

#include <iterator>
#include <utility>

#include "Version.h"
#include "files/WriteFile.h"
#include "platform/PortName.h"

namespace {

QString FirstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

// Qt's parser's message ("Unknown option 'x'.") in the words of the program's own messages: no
// capital to start, no full stop to end.
QString InOurStyle(QString message)
{
    // Cut to one line before the full stop is looked for, as in a longer message it would stand at
    // the end of another line.
    message = FirstLine(message);
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    if (!message.isEmpty())
        message[0] = message[0].toLower();
    return message;
}

// Ends the help, after the options.
const char* const ExitStatusText =
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  no such MIDI input, none to list, or the input cannot be opened\n"
    "  2  bad arguments, or no display for the windows\n"
    "  3  a file or standard output cannot be written (a file that cannot be made is\n"
    "     told before the test starts, and then none is written)\n"
    "  4  the report is written, but the input lost messages or went away during\n"
    "     the test\n"
    "  6  the windows lost their display (its X server or Wayland compositor went\n"
    "     away)\n";

// Base of the code units that stand for bytes outside well-formed UTF-8: byte 0xFF is kept as
// 0xDCFF. That is a low surrogate without a high one before it, which well-formed text never
// holds, so ArgumentBytes can tell it apart and restore the byte.
constexpr char16_t EscapedByte = 0xDC00;

}  // namespace

QString ArgumentText(std::string_view bytes)
{
    QString text;
    // Goes character by character, so that a bad byte costs only itself: the bytes 61 FF 62 become
    // 'a', 0xDCFF, 'b'.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = platform::CharacterLength(bytes, at);
        if (length == 0) {
            text += QChar(static_cast<char16_t>(EscapedByte + static_cast<unsigned char>(bytes[at])));
            ++at;
        } else {
            text += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length));
            at += length;
        }
    }
    return text;
}

std::string ArgumentBytes(const QString& argument)
{
    std::string bytes;
    qsizetype plain = 0;  // start of the run of text not yet added
    const auto addPlain = [&](qsizetype end) {
        // Text between escaped bytes is converted in one piece. The escaped units must stay out of
        // it, since toUtf8 would put a replacement character for a lone surrogate and lose the
        // byte.
        bytes += QStringView(argument).sliced(plain, end - plain).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t unit = argument[i].unicode();
        // A low surrogate after a high one is half of an ordinary character and must stay with it:
        // U+1F480 is D83D DC80, whose second unit falls in the escaped range.
        const bool paired = i > 0 && argument[i - 1].isHighSurrogate();
        // The range starts at 0x80, because a byte below that is always a character by itself and
        // is never escaped.
        if (unit >= EscapedByte + 0x80 && unit <= EscapedByte + 0xFF && !paired) {
            addPlain(i);
            bytes += static_cast<char>(unit - EscapedByte);
            plain = i + 1;
        }
    }
    addPlain(argument.size());
    return bytes;
}

// The checks run in a fixed order, and the first that fails or settles the mode ends the parse. An
// unknown option or a stray argument is told even beside --help, but --help and then --version win
// over everything checked later, such as a bad --seconds.
CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Counts the note velocities a MIDI keyboard, drum pad or controller sends.\n"
        "Without options it opens its window; --headless runs a velocity test without one."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Print the full names of the MIDI inputs, one per line, and exit "
                                                 "(each control, invisible or invalid character as '?')."));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Open the MIDI input of this full name, or of this name as --list "
                                                   "prints it, at once."),
                                    QStringLiteral("NAME"));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Count notes from --device without a window, then write the report."));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("With --headless: count for S seconds (default: until SIGINT, SIGTERM or SIGHUP)."),
                                     QStringLiteral("S"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("With --headless: write the report to FILE (default: standard output)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("With --headless: also write the counts per velocity and per key as CSV to FILE."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption midi(QStringLiteral("midi"),
                                  QStringLiteral("With --headless: also write every channel message of the test to FILE "
                                                 "as a Standard MIDI File while the test runs, timed from when the input "
                                                 "opened."),
                                  QStringLiteral("FILE"));
    parser.addOptions({help, version, list, device, headless, seconds, output, csv, midi});

    CommandLine result;
    // Each failed check returns through this, which overwrites mode and text and leaves the fields
    // read so far as they are. The text has no newline at its end, unlike the help and the
    // version.
    const auto invalid = [&result](const QString& message) {
        result.mode = CommandLine::Mode::Invalid;
        result.text = QStringLiteral("oxtarel-quorvath: ") + message + QStringLiteral("\nTry 'oxtarel-quorvath --help'.");
        return result;
    };
    // parse only records an error, where QCommandLineParser's process would print it and end the
    // program.
    if (!parser.parse(arguments))
        return invalid(InOurStyle(parser.errorText()));
    if (!parser.positionalArguments().isEmpty())
        return invalid(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    if (parser.isSet(help)) {
        result.mode = CommandLine::Mode::Help;
        // Without an application object Qt cannot name the program in its usage line.
        result.text = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("oxtarel-quorvath"))
                      + QLatin1String(ExitStatusText);
        return result;
    }
    if (parser.isSet(version)) {
        result.mode = CommandLine::Mode::Version;
        result.text = QStringLiteral("oxtarel-quorvath %1\n").arg(QString::fromLatin1(ProgramVersion));
        return result;
    }

    result.device = parser.value(device);
    // An option left out and one given as empty both read as an empty value; only isSet tells them
    // apart.
    if (parser.isSet(device) && result.device.isEmpty())
        return invalid(QStringLiteral("--device needs a name"));
    // Options with a meaning only under --headless: --list refuses them, and so does a start with
    // windows.
    const bool headlessOnly = parser.isSet(seconds) || parser.isSet(output) || parser.isSet(csv) || parser.isSet(midi);
    if (parser.isSet(list)) {
        if (parser.isSet(device) || parser.isSet(headless) || headlessOnly)
            return invalid(QStringLiteral("--list takes no other option"));
        result.mode = CommandLine::Mode::List;
        return result;
    }
    if (!parser.isSet(headless)) {
        if (headlessOnly)
            return invalid(QStringLiteral("--seconds, --output, --csv and --midi need --headless"));
        // The mode is not touched on this path, so it stays the one a new CommandLine has, with
        // device filled in if it was given.
        return result;
    }

    if (!parser.isSet(device))
        return invalid(QStringLiteral("--headless needs --device NAME"));
    if (parser.isSet(seconds)) {
        bool ok = false;
        result.seconds = parser.value(seconds).toDouble(&ok);
        // Written as a negated comparison so that "nan" is refused too, as no comparison with it
        // holds. The upper limit, about eleven and a half days, also keeps out "inf".
        if (!ok || !(result.seconds > 0) || result.seconds > 1e6)
            return invalid(QStringLiteral("--seconds needs a number of seconds above 0"));
    }
    result.output = parser.value(output);
    result.csv = parser.value(csv);
    result.midi = parser.value(midi);
    // From here on an empty name means that the option was not given, so one given as empty has to
    // be refused first.
    if ((parser.isSet(output) && result.output.isEmpty()) || (parser.isSet(csv) && result.csv.isEmpty())
        || (parser.isSet(midi) && result.midi.isEmpty()))
        return invalid(QStringLiteral("--output, --csv and --midi need a file name"));
    // One would overwrite the other.
    const std::pair<const char*, const QString*> files[] = {
        {"--output", &result.output}, {"--csv", &result.csv}, {"--midi", &result.midi}};
    // Compares each pair once: output with csv, output with midi, csv with midi. Names not given
    // are skipped, and the others are turned back into the bytes the user typed, so that names
    // outside UTF-8 are compared as they are.
    for (std::size_t first = 0; first < std::size(files); ++first)
        for (std::size_t second = first + 1; second < std::size(files); ++second)
            if (!files[first].second->isEmpty() && !files[second].second->isEmpty()
                && NameOneFile(ArgumentBytes(*files[first].second), ArgumentBytes(*files[second].second)))
                return invalid(QStringLiteral("%1 and %2 name the same file")
                                   .arg(QLatin1String(files[first].first), QLatin1String(files[second].first)));
    // Without --output the report goes to standard output: a file written there too would be mixed
    // into it.
    if (result.output.isEmpty())
        for (const auto& [option, name] : files)
            if (!name->isEmpty() && NamesOpenFile(ArgumentBytes(*name), STDOUT_FILENO))
                return invalid(QStringLiteral("%1 names standard output, where the report goes").arg(QLatin1String(option)));
    // Reached only when every check has passed: the device name is not empty, seconds is in range
    // if given, and an empty file name means that its option was left out.
    result.mode = CommandLine::Mode::Headless;
    return result;
}
