// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/QtMessages.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "cli/CommandLine.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt gives up this way when no platform plugin can start: without DISPLAY or WAYLAND_DISPLAY
// (or with a display that does not answer) on a desktop build.
bool NoDisplay(const QString& message) { return message.contains(QLatin1String("platform plugin")); }

void HandleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && NoDisplay(message)) {
        std::fputs("oxtarel-quorvath: cannot open a display for the windows (--headless needs none)\n", stderr);
        std::fflush(stderr);
        std::_Exit(ExitBadArguments);
    }
    if (type == QtFatalMsg || (qEnvironmentVariableIsSet(QtMessagesVariable) && qgetenv(QtMessagesVariable) != "0"))
        qtHandler(type, context, message);
}

}  // namespace

void InstallQtMessageHandler() { qtHandler = qInstallMessageHandler(HandleQtMessage); }
