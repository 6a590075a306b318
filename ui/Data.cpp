// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Data.h"

#include <QPalette>
#include <QShortcut>
#include <QShowEvent>

#include "ui/Appearance.h"

// Builds the report window and centres it over its parent at the first show; the parent must not
// be null.
TfrmData* frmData = nullptr;

TfrmData::TfrmData(QWidget* parent) : QWidget(parent, Qt::Window)
{
    ui.setupUi(this);
    setFont(SansFont(11));
    // Must follow setFont, as the label is measured in that font.
    WidenToFitText(ui.Label1);
    ui.Memo1->setFont(FixedFont(12));
    QPalette palette = ui.Memo1->palette();
    // Black text whatever the desktop's colour scheme.
    palette.setColor(QPalette::Text, Qt::black);
    ui.Memo1->setPalette(palette);
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);
}

ReportMemo& TfrmData::Memo1() { return *ui.Memo1; }

void TfrmData::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CentreOverParentAtFirstShow(this, event, shownBefore);
}
