// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui/ReportMemo.h"
#include "ui_Data.h"

// The results window: the report in a read-only text box to select and copy from.
// Closing it, or Escape, only hides it. Interface thread only.
class TfrmData : public QWidget {
    Q_OBJECT
public:
    explicit TfrmData(QWidget* parent);

    ReportMemo& Memo1();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TfrmData ui;
    bool shownBefore = false;
};

extern TfrmData* frmData;
