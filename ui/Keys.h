// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSortFilterProxyModel>
#include <QWidget>

#include "ui/KeyTableModel.h"
#include "ui_Keys.h"

// The key velocities window: the keyboard of the 128 notes with each key's velocities, and
// below it the same as a table to sort by any column. It follows the key tally while it is
// open. Closing it only hides it. Interface thread only.
class TfrmKeys : public QWidget {
    Q_OBJECT
public:
    explicit TfrmKeys(QWidget* parent);

    // Shows the key tally as it is now, if the window is open; changes only what changed.
    void Refresh();

    Keyboard& Keyboard1() { return *ui.Keyboard1; }
    QTableView& KeyTable() { return *ui.KeyTable; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TfrmKeys ui;
    KeyTableModel model;
    QSortFilterProxyModel sorted;
    bool shownBefore = false;
};
