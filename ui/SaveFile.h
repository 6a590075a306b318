// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

// Asks the user for the name of a file to save to; an empty name when the user cancels.
using SaveFileChooser =
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggestedName, const QString& filter)>;

// The chooser every save asks: the desktop's file dialog, unless a test put another in its place.
SaveFileChooser& ChooseSaveFile();

// Asks for a file name and writes the bytes to it as WriteFileWhole does: a file whole or not at
// all, a device or a FIFO in place. A failure shows a message box that says why and leaves any
// earlier file of that name as it was. Returns
// whether the file was written. Interface thread.
bool SaveBytes(QWidget* parent, const QString& caption, const QString& suggestedName, const QString& filter,
               const QByteArray& bytes);
