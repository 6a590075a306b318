// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QPlainTextEdit>
#include <string>

// A read-only text box for the report. It shows the report's lines and hands them on with
// their CR LF line ends when the user copies or saves, so that a copy of the whole text and a
// saved file are the report byte for byte. Its context menu offers Copy, Select All and
// "Save As..." (also Ctrl+S in its window).
class ReportMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReportMemo(QWidget* parent = nullptr);

    // Shows a report with CR LF line ends (UTF-8).
    void SetReport(const std::string& report);

    // The whole text as the report it shows: CR LF line ends, UTF-8, byte for byte the report
    // last set while the text is as it was set.
    QByteArray ReportText() const;

    // Asks for a file name and writes the report to it (a failure is shown in a message box).
    void SaveAs();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Whether the text is still the report last set: the box's own plain text is not the report
    // for every name (it turns U+00A0 into a space and U+FDD0, U+FDD1 into line breaks).
    bool ShowsReport() const;

    QAction mnuSaveAs;
    QByteArray report;
    int reportRevision = -1;
};
