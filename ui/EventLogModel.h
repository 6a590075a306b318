// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QLocale>
#include <cstdint>
#include <deque>
#include <vector>

#include "events/EventFilter.h"
#include "ui/EventLogFeed.h"

// The event log as a table, one row per logged event that passes the filter: time, gap, channel,
// kind, note, velocity (or another message's value), what the timing rules found and the
// message's bytes. Rows hold only the event's place in the log; each cell is read from the log
// when the view asks, or, while held, from a copy of it made when the hold began. The table
// changes only in Update (and with the filter and the hold), in batches. Times, gaps and
// intervals are written in the default locale as it was when the model was made. Interface
// thread only.
class EventLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Gap, Channel, Kind, Note, Velocity, Flag, Bytes, ColumnCount };
    // Every key, for EventFilter::SetKey.
    static constexpr int AllKeys = EventFilter::AllKeys;

    explicit EventLogModel(const EventLogFeed& feed, QObject* parent = nullptr);

    // Takes in the log's changes: a restarted or cleared log empties the table; unless held, rows
    // whose events have left the log are removed, in one batch, and the events added since are
    // inserted, in one batch.
    void Update();
    // Holds the rows as they are, those whose events leave the log meanwhile included, until
    // released; released, it takes in what changed at once.
    void Hold(bool hold);
    // Rows shown whose events have left the log while held; 0 when not held.
    int LeftWhileHeld() const;
    // Events the log has taken in since the hold began (or since the log restarted while held),
    // shown or not; 0 when not held.
    std::uint64_t CameWhileHeld() const;
    // Which events the rows show: at first Note On and Note Off of every channel and key.
    const EventFilter& Filter() const { return filter; }
    void SetFilter(const EventFilter& filter);
    // The log's events were judged again: every row's flag may read otherwise.
    void EventsJudgedAgain();
    // The events of the rows, in their order; those no longer there are left out.
    std::vector<LoggedEvent> ShownEvents() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Empties the table when the log has restarted since it last looked.
    void FollowRestart();
    // Rows again for the events taken in so far that pass the filter.
    void Refilter();
    // The event of this number: in the copy while held, else in the log; null when not there.
    const LoggedEvent* Event(std::uint64_t number) const;
    // The logged event of a row, or null when it is no longer in the log.
    const LoggedEvent* EventAt(int row) const;
    // A number of ms, or of seconds, with this many decimals, in the locale's way.
    QString Decimal(double value, int decimals) const;
    QString FlagText(const TimingVerdict& verdict) const;

    const EventLogFeed& feed;
    // Of each row, its event's number in the log since its restart (Evicted() + index); ascending.
    std::deque<std::uint64_t> rows;
    // Events of the log taken in, by number: those before it are in rows if they pass.
    std::uint64_t taken = 0;
    std::uint32_t restarts;
    EventFilter filter;
    bool held = false;
    // While held: the log's events taken in when the hold began, the first of number heldFirst.
    std::vector<LoggedEvent> heldEvents;
    std::uint64_t heldFirst = 0;
    // The locale of the numbers, without group separators: a time reads "1234.5678", never "1,234.5678".
    QLocale numbers;
};

// What a kind of message is called.
QString MessageKindName(MessageKind kind);
