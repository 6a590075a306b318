// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <array>

#include "ui/EventLogFeed.h"
#include "ui/EventLogModel.h"
#include "ui_EventLog.h"

// The event log view: every captured note (and, when asked, the other channel messages) with
// its time, its gap to the last strike on its key and what the timing rules found, newest at the
// bottom; it follows the newest until the user scrolls up or pauses. Pause freezes the rows shown,
// those whose events leave the log meanwhile included, never the log. It follows the log at each
// display tick while in sight. Interface thread only.
class TfrmEventLog : public QWidget {
    Q_OBJECT
public:
    TfrmEventLog(QWidget* parent, EventLogFeed& feed);

    // Takes in what the log gained, lost or whether it restarted, if the view is in sight.
    void Refresh();
    // Shows the events of this key only (0..127), or of all keys (EventLogModel::AllKeys).
    void SetKeyFilter(int key);

    // The table of events, one row per event shown.
    QTableView& EventTable() { return *ui.EventTable; }

    // Writes the log as a Standard MIDI File where the user says.
    void btnSaveMidiFileClick();

signals:
    // The user changed the window, and the log's events were judged again by it.
    void EventsJudgedAgain();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowLosses();
    // Scrolls to the newest row unless paused, and fits the columns to the rows then in sight.
    void FollowNewest();
    // Widens the columns whose rows in sight need more room.
    void FitColumns();

    Ui::TfrmEventLog ui;
    EventLogFeed& feed;
    EventLogModel model;
    // Losses as shown, so that a tick sets the labels only when they change.
    std::uint64_t evictedShown = 0;
    std::uint64_t droppedShown = 0;
    int leftWhilePausedShown = 0;
    // Of each column, the most characters of a text measured in it.
    std::array<qsizetype, EventLogModel::ColumnCount> longestFitted{};
};
