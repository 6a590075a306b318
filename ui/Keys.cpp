// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Keys.h"

#include <QHeaderView>
#include <QShowEvent>

#include "ui/Appearance.h"

TfrmKeys::TfrmKeys(QWidget* parent) : QWidget(parent, Qt::Window)
{
    ui.setupUi(this);
    setFont(SansFont(11));
    ui.Keyboard1->setFont(SansFont(9));
    sorted.setSourceModel(&model);
    sorted.setSortRole(KeyTableModel::SortRole);
    ui.KeyTable->setModel(&sorted);
    ui.KeyTable->sortByColumn(KeyTableModel::Note, Qt::AscendingOrder);
    ui.KeyTable->verticalHeader()->hide();
    ui.KeyTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void TfrmKeys::Refresh()
{
    if (!isVisible())
        return;
    std::array<KeyRecord, 128> records;
    for (int note = 0; note < 128; ++note)
        records[static_cast<std::size_t>(note)] = ReadKeyRecord(keyTally, note);
    ui.Keyboard1->SetRecords(records);
    model.SetRecords(records);
}

void TfrmKeys::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
    CentreOverParentAtFirstShow(this, event, shownBefore);
}
