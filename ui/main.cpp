// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "capture/MidiIn.h"
#include "cli/CommandLine.h"
#include "cli/HeadlessRun.h"
#include "cli/QtMessages.h"
#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/Translations.h"

namespace {

QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << ArgumentText(argv[i]);
    return arguments;
}

int RunWindows(int argc, char** argv, const QString& device)
{
    CatchStopSignals();
    Application application(argc, argv);
    // In the language of the system's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    const Translations translations{QLocale()};
    try {
        CreateForms();
        frmMain->show();
        if (!device.isEmpty())
            frmMain->OpenInputNamed(ArgumentBytes(device));
        if (!Application::StopRequested())
            application.exec();
    } catch (...) {
        Application::ShowException(std::current_exception());
    }
    // Whatever ended the loop, no callback may run into the program's end.
    if (MidiInIsOpen())
        CloseMidiIn();
    DestroyForms();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    InstallQtMessageHandler();
    // Help, the list and the headless run need no display: they never make an application object.
    const CommandLine command = ParseCommandLine(Arguments(argc, argv));
    switch (command.mode) {
    case CommandLine::Mode::Help:
    case CommandLine::Mode::Version:
        std::cout << command.text.toStdString() << std::flush;
        return ExitDone;
    case CommandLine::Mode::Invalid:
        std::cerr << command.text.toStdString() << '\n';
        return ExitBadArguments;
    case CommandLine::Mode::List:
        IgnoreBrokenPipe();
        return ListInputs(STDOUT_FILENO, std::cerr);
    case CommandLine::Mode::Headless:
        BlockStopSignals();
        IgnoreBrokenPipe();
        return RunHeadless({ArgumentBytes(command.device), command.seconds, ArgumentBytes(command.output),
                            ArgumentBytes(command.csv), ArgumentBytes(command.midi)},
                           STDOUT_FILENO, std::cerr);
    case CommandLine::Mode::Window:
        break;
    }
    return RunWindows(argc, argv, command.device);
}
