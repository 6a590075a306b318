// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The environment variable that lets Qt's own messages through to standard error when set to
// anything but 0.
inline constexpr const char* QtMessagesVariable = "QUORVATH_QT_MESSAGES";

// Keeps Qt's debug messages and warnings off the console, in every mode, unless
// QUORVATH_QT_MESSAGES asks for them: they tell a user nothing to act on. The one failure Qt
// cannot go on from in practice, no display to show the windows on, ends the program with one
// line on standard error and ExitBadArguments instead of Qt's abort; a display whose connection
// breaks under the windows, with one line and ExitDisplayLost instead of Qt's silent exit code 1,
// which would say that there is no such input. Call first thing in main.
void InstallQtMessageHandler();
