// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "ui/EventLogFeed.h"
#include "ui/EventLogModel.h"
#include "ui_EventLog.h"

// The event log view: every captured note (and, when asked, the other channel messages) with
// its time, its gap to the last strike on its key, what the timing rules found and, when asked,
// its bytes, newest at the bottom; it follows the newest until the user scrolls up or pauses.
// Filters by channel, kind and key (typed as a number or a name, or learnt from the next
// strike). Pause freezes the rows shown, those whose events leave the log meanwhile included,
// never the log. Copies the rows selected, exports the rows shown as CSV, clears the log alone.
// It follows the log at each display tick while in sight. Interface thread only.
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

    // The table's context menu and Ctrl+C: puts the rows selected on the clipboard as
    // tab-separated text, under the titles of the columns shown.
    void actCopyClick();

    // The buttons
    // Empties the log and the rules' counts from it, leaving the tallies.
    void btnClearLogClick();
    // Writes the rows shown as CSV where the user says.
    void btnExportClick();
    // Writes the log as a Standard MIDI File where the user says.
    void btnSaveMidiFileClick();

signals:
    // The user changed the window, and the log's events were judged again by it.
    void EventsJudgedAgain();
    // The user cleared the log, and the rules' counts with it.
    void LogCleared();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetUpTable();
    void FixLineSizes();
    void CreateFilters();
    void ConnectFilters();
    void ConnectView();
    void ConnectCommands();

    // The filter the controls choose, given to the table.
    void ApplyFilter();
    // Show other messages checked when every kind beside the notes is shown, unchecked when none
    // is, partly checked between.
    void ShowOthersState();
    // The kinds menu's item of each kind.
    QAction* KindItem(MessageKind kind) const { return kindItems[static_cast<int>(kind)]; }
    // While Learn is down: the first strike the log took in since sets the key.
    void TakeLearntKey();
    void ShowLosses();
    // Scrolls to the newest row unless paused, and fits the columns to the rows then in sight.
    void FollowNewest();
    // Widens the columns whose rows in sight need more room.
    void FitColumns();

    Ui::TfrmEventLog ui;
    EventLogFeed& feed;
    EventLogModel model;
    QAction* kindItems[MessageKindCount] = {};
    // Learn looks at the log's events from this number on, since the restart it counts from.
    std::uint64_t learnFrom = 0;
    std::uint32_t learnRestarts = 0;
    // Losses as shown, so that a tick sets the labels only when they change.
    std::uint64_t evictedShown = 0;
    std::uint64_t droppedShown = 0;
    int leftWhilePausedShown = 0;
    // Events come since the pause, as shown; none while not paused.
    std::optional<int> cameWhilePausedShown;
    // Of each column, the most characters of a text measured in it.
    std::array<qsizetype, EventLogModel::ColumnCount> longestFitted{};
};
