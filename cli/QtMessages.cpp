// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/QtMessages.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "cli/CommandLine.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt gives up this way when no platform plugin can start: without DISPLAY or WAYLAND_DISPLAY
// (or with a display that does not answer) on a desktop build.
bool NoDisplay(const QString& message) { return message.contains(QLatin1String("platform plugin")); }

// Qt says so this way when the connection to the display breaks (its server or compositor has
// ended, or closed the connection), and then ends the program with 1 at once.
const char* LostDisplay(const QString& message)
{
    if (message.startsWith(QLatin1String("The X11 connection broke")))
        return "the X server";
    if (message.startsWith(QLatin1String("The Wayland connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection experienced a fatal error")))
        return "the Wayland compositor";
    return nullptr;
}

bool QtMessagesWanted() { return qEnvironmentVariableIsSet(QtMessagesVariable) && qgetenv(QtMessagesVariable) != "0"; }

void HandleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && NoDisplay(message)) {
        std::fputs("oxtarel-quorvath: cannot open a display for the windows (--headless needs none)\n", stderr);
        std::fflush(stderr);
        std::_Exit(ExitBadArguments);
    }
    if (type == QtFatalMsg || QtMessagesWanted())
        qtHandler(type, context, message);
    // Ended here, before Qt's exit could run the program's static destructors under a MIDI
    // callback that may still come. Qt's Wayland client may find the connection broken on two
    // threads at once: the first ends the program holding the lock, the other waits for that.
    if (const char* display = LostDisplay(message)) {
        static std::mutex ending;
        ending.lock();
        std::fprintf(stderr, "oxtarel-quorvath: lost the display: the connection to %s broke\n", display);
        std::fflush(stderr);
        std::_Exit(ExitDisplayLost);
    }
}

}  // namespace

void InstallQtMessageHandler() { qtHandler = qInstallMessageHandler(HandleQtMessage); }
