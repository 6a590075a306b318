// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <cstdint>

#include "capture/KeyTally.h"

// The key tally as a table, one row per note 0..127: note, name, hits, minimum, maximum, mean,
// range, double triggers, and a flag on a key always at maximum. A key never struck shows empty
// minimum, maximum, mean and range. The sort role
// gives every column's value as a number (the name sorts by note; empty values below any
// number). Interface thread only.
class KeyTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Note, Name, Hits, Minimum, Maximum, Mean, Range, DoubleTriggers, Flag, ColumnCount };
    static constexpr int SortRole = Qt::UserRole;

    explicit KeyTableModel(QObject* parent = nullptr);

    // Shows these records; the rows from the first to the last whose record changed are
    // reported as changed, in one signal.
    void SetRecords(const std::array<KeyRecord, 128>& records);
    // Shows these double-trigger counts (note 0..127), reported as SetRecords reports records.
    void SetDoubleTriggers(const std::array<std::uint32_t, 128>& counts);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Reports the rows from first to last (-1: none) as changed.
    void ReportChanged(int first, int last);

    std::array<KeyRecord, 128> shown{};
    std::array<std::uint32_t, 128> doubleTriggers{};
};
