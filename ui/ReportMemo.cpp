// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ReportMemo.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "ui/SaveFile.h"

namespace {

// Keeps the report in two forms: lines in the text box, and the original bytes. The document
// revision noted when the report is set ties them together. While it still matches, saving and
// copying the whole text hand on those bytes; a partial selection or altered text is rebuilt from
// the box's lines, whose bare LF ends become CR LF.
QString WithCrLf(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }

}  // namespace

ReportMemo::ReportMemo(QWidget* parent) : QPlainTextEdit(parent), mnuSaveAs(tr("Save As..."))
{
    mnuSaveAs.setObjectName(QStringLiteral("mnuSaveAs"));
    mnuSaveAs.setShortcut(QKeySequence::Save);
    mnuSaveAs.setShortcutContext(Qt::WindowShortcut);
    connect(&mnuSaveAs, &QAction::triggered, this, &ReportMemo::SaveAs);
    // Added to the box itself as well, so that the shortcut works with no context menu open.
    addAction(&mnuSaveAs);
}

void ReportMemo::SetReport(const std::string& report)
{
    // The text box keeps lines, not line ends: a CR would show as a character of its own.
    QString text = QString::fromUtf8(report);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(text);
    this->report = QByteArray::fromStdString(report);
    // Read after setPlainText, because replacing the text changes the revision.
    reportRevision = document()->revision();
}

bool ReportMemo::ShowsReport() const { return reportRevision == document()->revision(); }

QByteArray ReportMemo::ReportText() const { return ShowsReport() ? report : WithCrLf(toPlainText()).toUtf8(); }

void ReportMemo::SaveAs()
{
    SaveBytes(window(), tr("Save Results"), QStringLiteral("velocity-results.txt"),
              tr("Text files (*.txt);;All files (*)"), ReportText());
}

QMimeData* ReportMemo::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    const QTextCursor cursor = textCursor();
    // characterCount includes the final paragraph mark: for "ab" it is 3, and a full selection
    // ends at 2.
    const bool wholeText = cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1;
    data->setText(wholeText && ShowsReport() ? QString::fromUtf8(report) : WithCrLf(cursor.selection().toPlainText()));
    return data;
}

void ReportMemo::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->addSeparator();
    menu->addAction(&mnuSaveAs);
    menu->exec(event->globalPos());
    // The menu goes, but mnuSaveAs stays: addAction took only its address.
    delete menu;
}
