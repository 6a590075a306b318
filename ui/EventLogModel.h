// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <deque>
#include <vector>

#include "ui/EventLogFeed.h"

// The event log as a table, one row per logged event that passes the filter: time, gap, channel,
// kind, note, velocity (or another message's value) and what the timing rules found. Rows hold
// only the event's place in the log; each cell is read from the log when the view asks, or,
// while held, from a copy of it made when the hold began. The table changes only in Update (and
// with the filter and the hold), in batches. Interface thread only.
class EventLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Gap, Channel, Kind, Note, Velocity, Flag, ColumnCount };
    // Every key, for SetKeyFilter.
    static constexpr int AllKeys = -1;

    explicit EventLogModel(const EventLogFeed& feed, QObject* parent = nullptr);

    // Takes in the log's changes: a restarted log empties the table; unless held, rows whose
    // events have left the log are removed, in one batch, and the events added since are
    // inserted, in one batch.
    void Update();
    // Holds the rows as they are, those whose events leave the log meanwhile included, until
    // released; released, it takes in what changed at once.
    void Hold(bool hold);
    // Rows shown whose events have left the log while held; 0 when not held.
    int LeftWhileHeld() const;
    // Note Off, Note On and Poly Pressure messages of this key only (0..127), or AllKeys.
    void SetKeyFilter(int key);
    // Whether messages other than Note On and Note Off are shown (not at first).
    void SetShowOthers(bool show);
    // The log's events were judged again: every row's flag may read otherwise.
    void EventsJudgedAgain();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool Passes(const LoggedEvent& event) const;
    // Empties the table when the log has restarted since it last looked.
    void FollowRestart();
    // Rows again for the events taken in so far that pass the filter.
    void Refilter();
    // The event of this number: in the copy while held, else in the log; null when not there.
    const LoggedEvent* Event(std::uint64_t number) const;
    // The logged event of a row, or null when it is no longer in the log.
    const LoggedEvent* EventAt(int row) const;

    const EventLogFeed& feed;
    // Of each row, its event's number in the log since its restart (Evicted() + index); ascending.
    std::deque<std::uint64_t> rows;
    // Events of the log taken in, by number: those before it are in rows if they pass.
    std::uint64_t taken = 0;
    std::uint32_t restarts;
    int keyFilter = AllKeys;
    bool showOthers = false;
    bool held = false;
    // While held: the log's events taken in when the hold began, the first of number heldFirst.
    std::vector<LoggedEvent> heldEvents;
    std::uint64_t heldFirst = 0;
};

// What a kind of message is called, from its status byte (0x80..0xEF); a Note On of velocity 0
// is a "Note Off".
QString MessageKindName(std::uint32_t message);
