// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/KeyTableModel.h"

#include <QLocale>

#include "events/TimingRules.h"
#include "results/NoteName.h"

// Keeps a copy of the key records and double-trigger counts and turns them into table cells, the
// row number being the note number. The two setters compare new values with the copies, store what
// differs and pass the span of changed rows to ReportChanged, which tells the views. These then
// ask data for each cell, either as display text or, under SortRole, as a double for ordering.
KeyTableModel::KeyTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Only the invisible root has rows and columns; a valid parent is a cell, and cells of a table
// have no children.
int KeyTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 128; }
int KeyTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// One signal for the rows from the first to the last that changed: the sorted view then sorts
// once, not once a row.
void KeyTableModel::SetRecords(const std::array<KeyRecord, 128>& records)
{
    // -1 means no change so far. If only notes 60 and 64 differ, first ends as 60 and last as 64,
    // and the unchanged rows between them are reported too.
    int first = -1;
    int last = -1;
    for (int note = 0; note < 128; ++note) {
        const KeyRecord& now = records[static_cast<std::size_t>(note)];
        KeyRecord& was = shown[static_cast<std::size_t>(note)];
        if (now.hits == was.hits && now.minimum == was.minimum && now.maximum == was.maximum && now.sum == was.sum)
            continue;
        was = now;
        first = first < 0 ? note : first;
        last = note;
    }
    ReportChanged(first, last);
}

// The counts reach one column only, but the shared report covers whole rows.
void KeyTableModel::SetDoubleTriggers(const std::array<std::uint32_t, 128>& counts)
{
    int first = -1;
    int last = -1;
    for (int note = 0; note < 128; ++note) {
        std::uint32_t& was = doubleTriggers[static_cast<std::size_t>(note)];
        if (counts[static_cast<std::size_t>(note)] == was)
            continue;
        was = counts[static_cast<std::size_t>(note)];
        first = first < 0 ? note : first;
        last = note;
    }
    ReportChanged(first, last);
}

void KeyTableModel::ReportChanged(int first, int last)
{
    // Nothing is emitted when no row changed, so a refresh with equal values causes no sorting or
    // repainting.
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

QVariant KeyTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == Name || index.column() == Flag ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                                : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    const int note = index.row();
    const KeyRecord& key = shown[static_cast<std::size_t>(note)];
    // The name and the flag are the two columns shown as words, so their display text is returned
    // before the numeric switch; under SortRole they go on to it.
    if (role == Qt::DisplayRole && index.column() == Name)
        return QString::fromStdString(NoteName(note));
    const bool atMaximum = AlwaysAtMaximum(key);
    if (role == Qt::DisplayRole && index.column() == Flag)
        return atMaximum ? tr("always at maximum") : QString();
    // One type for every sort value, so that any two compare as numbers.
    double value = -1;
    switch (index.column()) {
    case Note:
    case Name:
        value = note;
        break;
    case Hits:
        value = key.hits;
        break;
    case Minimum:
        value = key.minimum;
        break;
    case Maximum:
        value = key.maximum;
        break;
    case Mean:
        // A key without hits would divide by zero. Otherwise a sum of 184 over 3 hits gives 61.33
        // as shown, while sorting uses the unrounded value.
        value = key.hits == 0 ? 0 : static_cast<double>(key.sum) / key.hits;
        break;
    case Range:
        // The conversion comes before the subtraction, so the difference is taken in floating
        // point.
        value = static_cast<double>(key.maximum) - key.minimum;
        break;
    case DoubleTriggers:
        value = doubleTriggers[static_cast<std::size_t>(note)];
        break;
    case Flag:
        value = atMaximum ? 1 : 0;
        break;
    }
    // This test relies on Minimum, Maximum, Mean and Range standing next to each other in the
    // Column enum. Hits and DoubleTriggers lie outside it and show their 0.
    const bool empty = key.hits == 0 && index.column() >= Minimum && index.column() <= Range;
    if (role == SortRole)
        return empty ? -1.0 : value;
    if (empty)
        return QString();
    // The mean in the decimal sign of the user's locale; whole numbers without group separators, as
    // the report writes them.
    return index.column() == Mean ? QLocale().toString(value, 'f', 2) : QString::number(static_cast<qint64>(value));
}

QVariant KeyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The order must follow the Column enum, as the section number is the index. QT_TR_NOOP only
    // marks the texts for translation; tr looks them up at each call.
    static const char* const headers[ColumnCount] = {
        QT_TR_NOOP("Note"),    QT_TR_NOOP("Name"),    QT_TR_NOOP("Hits"),
        QT_TR_NOOP("Minimum"), QT_TR_NOOP("Maximum"), QT_TR_NOOP("Mean"),
        QT_TR_NOOP("Range"),   QT_TR_NOOP("Double triggers"), QT_TR_NOOP("Flag")};
    return tr(headers[section]);
}
