// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Keys.h"

#include <QHeaderView>
#include <QShowEvent>

#include "results/NoteName.h"
#include "ui/Appearance.h"

TfrmKeys::TfrmKeys(QWidget* parent, const TimingRules& rules) : QWidget(parent), rules(rules)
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
    // Their headers and flag are longer than any figure: the other columns share what is left.
    for (const int column : {KeyTableModel::DoubleTriggers, KeyTableModel::Flag})
        ui.KeyTable->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Beside the main window on a small screen the table may be narrow: it scrolls sideways
    // rather than cut a header short.
    int widest = 0;
    for (int column = KeyTableModel::Note; column < KeyTableModel::DoubleTriggers; ++column)
        widest = qMax(widest, ui.KeyTable->horizontalHeader()->sectionSizeHint(column));
    ui.KeyTable->horizontalHeader()->setMinimumSectionSize(widest);
    connect(ui.KeyTable, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit KeyRowClicked(sorted.mapToSource(index).row()); });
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
    // Comes after the model's update, whose change signal lets the proxy sort again, so the search
    // meets the rows in their new order.
    if (openOnPlayedKeys)
        ScrollToFirstPlayedKey(records);
    RefreshTiming();
}

// In the table's order, whichever column it is sorted by; until a key is played, the table
// stays where it is and the next refresh tries again.
void TfrmKeys::ScrollToFirstPlayedKey(const std::array<KeyRecord, 128>& records)
{
    for (int row = 0; row < sorted.rowCount(); ++row) {
        const QModelIndex index = sorted.index(row, 0);
        if (records[static_cast<std::size_t>(sorted.mapToSource(index).row())].hits != 0) {
            ui.KeyTable->scrollTo(index, QAbstractItemView::PositionAtTop);
            // Later refreshes then leave the user's scroll position alone.
            openOnPlayedKeys = false;
            return;
        }
    }
}

void TfrmKeys::RefreshTiming()
{
    if (!isVisible())
        return;
    std::array<std::uint32_t, 128> doubleTriggers;
    for (int note = 0; note < 128; ++note)
        doubleTriggers[static_cast<std::size_t>(note)] = rules.DoubleTriggers(note);
    model.SetDoubleTriggers(doubleTriggers);

    QStringList pairs;
    for (const CrosstalkPair& pair : rules.MostFrequentCrosstalk(5))
        pairs << QStringLiteral("%1 (%2) \u2192 %3 (%4): %5")
                     .arg(QString::fromStdString(NoteName(pair.from)))
                     .arg(pair.from)
                     .arg(QString::fromStdString(NoteName(pair.to)))
                     .arg(pair.to)
                     .arg(pair.count);
    // Refilling an unchanged list would lose the user's selection in it.
    if (pairs == crosstalkShown)
        return;
    crosstalkShown = pairs;
    ui.lstCrosstalk->clear();
    ui.lstCrosstalk->addItems(pairs);
}

void TfrmKeys::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    openOnPlayedKeys = true;
    Refresh();
}
