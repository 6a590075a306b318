// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SaveFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <string>

#include "files/WriteFile.h"

// Asks for a name through a replaceable chooser, then writes the bytes and reports a failure. The
// chooser is one static object, set to the file dialog at the first call. It is returned by
// reference, so assigning to the result changes what later SaveBytes calls ask.
SaveFileChooser& ChooseSaveFile()
{
    static SaveFileChooser chooser = [](QWidget* parent, const QString& caption, const QString& suggestedName,
                                        const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, suggestedName, filter);
    };
    return chooser;
}

bool SaveBytes(QWidget* parent, const QString& caption, const QString& suggestedName, const QString& filter,
               const QByteArray& bytes)
{
    const QString path = ChooseSaveFile()(parent, caption, suggestedName, filter);
    // Cancelling also returns false, but shows no message box.
    if (path.isEmpty())
        return false;
    // The program's one writer: whole or not at all, devices and FIFOs in place.
    std::string problem;
    // The view carries its length, so zero bytes in the data do not cut it short.
    const bool saved = WriteFileWhole(QFile::encodeName(path).toStdString(),
                                      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), problem);
    if (!saved) {
        QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("SaveFile", "Save Error"),
                        QCoreApplication::translate("SaveFile", "Could not save \"%1\":\n%2")
                            .arg(path, QString::fromLocal8Bit(problem)),
                        QMessageBox::Ok, parent);
        // Keeps a file name containing something like "<b>" from being shown as rich text.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return saved;
}
