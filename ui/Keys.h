// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSortFilterProxyModel>
#include <QWidget>

#include "events/TimingRules.h"
#include "ui/KeyTableModel.h"
#include "ui_Keys.h"

// The key velocities view: the keyboard of the 128 notes with each key's velocities, and
// below it the same as a table to sort by any column, with each key's double triggers, and the
// pairs of keys most often linked by possible crosstalk. It follows the key tally and the timing
// rules while it is in sight, and its table opens on the first played key. Interface thread only.
class TfrmKeys : public QWidget {
    Q_OBJECT
public:
    TfrmKeys(QWidget* parent, const TimingRules& rules);

    // Shows the key tally and the rules' findings as they are now, if the view is in sight;
    // changes only what changed.
    void Refresh();
    // Shows the rules' findings alone as they are now, if the view is in sight.
    void RefreshTiming();

    Keyboard& Keyboard1() { return *ui.Keyboard1; }
    QTableView& KeyTable() { return *ui.KeyTable; }
    // The most frequent crosstalk pairs, e.g. "C4 (60) → D4 (62): 7", most frequent first.
    QListWidget& CrosstalkList() { return *ui.lstCrosstalk; }

signals:
    // The user clicked the row of this key (0..127) in the table.
    void KeyRowClicked(int note);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ScrollToFirstPlayedKey(const std::array<KeyRecord, 128>& records);

    Ui::TfrmKeys ui;
    const TimingRules& rules;
    KeyTableModel model;
    // The crosstalk pairs as listed, so that a tick changes the list only when they change.
    QStringList crosstalkShown;
    QSortFilterProxyModel sorted;
    // The table opens on the played keys: set at every show, until a refresh finds one.
    bool openOnPlayedKeys = false;
};
