#include "ui/ReportMemo.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

ReportMemo::ReportMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void ReportMemo::SetReport(const std::string& report)
{
    // The text box keeps lines, not line ends: a CR would show as a character of its own.
    QString text = QString::fromUtf8(report);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(text);
}

QMimeData* ReportMemo::createMimeDataFromSelection() const
{
    QString text = textCursor().selection().toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}
