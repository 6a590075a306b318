// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <deque>

#include "ui/EventLogFeed.h"

// The event log as a table, one row per logged event that passes the filter: time, gap, channel,
// kind, note, velocity (or another message's value) and what the timing rules found. Rows hold
// only the event's place in the log; each cell is read from the log when the view asks.
// The table changes only in Update (and with the filter), in batches. Interface thread only.
class EventLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Gap, Channel, Kind, Note, Velocity, Flag, ColumnCount };
    // Every key, for SetKeyFilter.
    static constexpr int AllKeys = -1;

    explicit EventLogModel(const EventLogFeed& feed, QObject* parent = nullptr);

    // Takes in the log's changes: a restarted log empties the table; rows whose events have left
    // the log are removed, in one batch; unless held, the events added since are inserted, in
    // one batch.
    void Update(bool hold);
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
    // Rows again for the events taken in so far that pass the filter.
    void Refilter();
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
};

// What a kind of message is called, from its status byte (0x80..0xEF); a Note On of velocity 0
// is a "Note Off".
QString MessageKindName(std::uint32_t message);
