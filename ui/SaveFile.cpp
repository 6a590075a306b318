// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SaveFile.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>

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
    if (path.isEmpty())
        return false;
    // Written beside the target and renamed over it only when complete. Unbuffered, so that a
    // write cut short (a full disk) is seen before the rename, not lost in a flush.
    QSaveFile file(path);
    const bool saved =
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size() && file.commit();
    if (!saved) {
        const QString reason = file.error() == QFileDevice::NoError || file.errorString().isEmpty()
                                   ? QStringLiteral("The file could not be written completely.")
                                   : file.errorString();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Save Error"),
                        QStringLiteral("Could not save \"%1\":\n%2").arg(path, reason), QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return saved;
}
