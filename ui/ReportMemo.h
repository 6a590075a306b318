#pragma once

#include <QPlainTextEdit>
#include <string>

// A read-only text box for the report. It shows the report's lines and hands them on with
// their CR LF line ends when the user copies, so that a copy of the whole text is the report
// byte for byte.
class ReportMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReportMemo(QWidget* parent = nullptr);

    // Shows a report with CR LF line ends (UTF-8).
    void SetReport(const std::string& report);

protected:
    QMimeData* createMimeDataFromSelection() const override;
};
