// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include <QCommandLineParser>

#include "Version.h"

namespace {

QString FirstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

}  // namespace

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
                                  QStringLiteral("Print the full names of the MIDI inputs, one per line, and exit."));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Open the MIDI input of this full name at once."),
                                    QStringLiteral("NAME"));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Count notes from --device without a window, then write the report."));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("With --headless: count for S seconds (default: until SIGINT or SIGTERM)."),
                                     QStringLiteral("S"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("With --headless: write the report to FILE (default: standard output)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("With --headless: also write the counts per velocity and per key as CSV to FILE."),
                                 QStringLiteral("FILE"));
    parser.addOptions({help, version, list, device, headless, seconds, output, csv});

    CommandLine result;
    const auto invalid = [&result](const QString& message) {
        result.mode = CommandLine::Mode::Invalid;
        result.text = QStringLiteral("oxtarel-quorvath: ") + FirstLine(message);
        return result;
    };
    if (!parser.parse(arguments))
        return invalid(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return invalid(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    if (parser.isSet(help)) {
        result.mode = CommandLine::Mode::Help;
        // Without an application object Qt cannot name the program in its usage line.
        result.text = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("oxtarel-quorvath"));
        return result;
    }
    if (parser.isSet(version)) {
        result.mode = CommandLine::Mode::Version;
        result.text = QStringLiteral("oxtarel-quorvath %1\n").arg(QString::fromLatin1(ProgramVersion));
        return result;
    }

    result.device = parser.value(device);
    if (parser.isSet(device) && result.device.isEmpty())
        return invalid(QStringLiteral("--device needs a name"));
    const bool headlessOnly = parser.isSet(seconds) || parser.isSet(output) || parser.isSet(csv);
    if (parser.isSet(list)) {
        if (parser.isSet(device) || parser.isSet(headless) || headlessOnly)
            return invalid(QStringLiteral("--list takes no other option"));
        result.mode = CommandLine::Mode::List;
        return result;
    }
    if (!parser.isSet(headless)) {
        if (headlessOnly)
            return invalid(QStringLiteral("--seconds, --output and --csv need --headless"));
        return result;
    }

    if (!parser.isSet(device))
        return invalid(QStringLiteral("--headless needs --device NAME"));
    if (parser.isSet(seconds)) {
        bool ok = false;
        result.seconds = parser.value(seconds).toDouble(&ok);
        if (!ok || !(result.seconds > 0) || result.seconds > 1e6)
            return invalid(QStringLiteral("--seconds needs a number of seconds above 0"));
    }
    result.output = parser.value(output);
    result.csv = parser.value(csv);
    if ((parser.isSet(output) && result.output.isEmpty()) || (parser.isSet(csv) && result.csv.isEmpty()))
        return invalid(QStringLiteral("--output and --csv need a file name"));
    result.mode = CommandLine::Mode::Headless;
    return result;
}
