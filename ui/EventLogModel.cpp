// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EventLogModel.h"

#include <algorithm>
#include <vector>

#include "capture/EventRing.h"
#include "events/MessageKind.h"
#include "results/NoteName.h"

namespace {

// Bits 8 to 14 of the packed message: 0x00643C90 gives 0x3C, which is key 60.
std::uint32_t FirstData(std::uint32_t message) { return (message >> 8) & 0x7F; }

QString KeyText(int key) { return QStringLiteral("%1 (%2)").arg(QString::fromStdString(NoteName(key))).arg(key); }

// What a loss mark says: how much the input lost there.
QString LossText(std::uint32_t mark)
{
    const int count = static_cast<int>(LossMarkCount(mark));
    switch (LossMarkKind(mark)) {
    case PeriodsMissedMark:
        return EventLogModel::tr("%n period(s) missed here", nullptr, count);
    case MessagesLostAtLeastMark:
        return EventLogModel::tr("at least %n message(s) lost here", nullptr, count);
    default:
        return EventLogModel::tr("%n message(s) lost here", nullptr, count);
    }
}

}  // namespace

QString MessageKindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::NoteOn:
        return EventLogModel::tr("Note On");
    case MessageKind::NoteOff:
        return EventLogModel::tr("Note Off");
    case MessageKind::PolyPressure:
        return EventLogModel::tr("Poly Pressure");
    case MessageKind::ControlChange:
        return EventLogModel::tr("Control Change");
    case MessageKind::ProgramChange:
        return EventLogModel::tr("Program Change");
    case MessageKind::ChannelPressure:
        return EventLogModel::tr("Channel Pressure");
    // Any kind without a case above reads as Pitch Bend, so a new kind needs its own case here.
    default:
        return EventLogModel::tr("Pitch Bend");
    }
}

// Starts level with the feed's restart count and with no event taken in, so the first Update reads
// everything the log still holds.
EventLogModel::EventLogModel(const EventLogFeed& feed, QObject* parent)
    : QAbstractTableModel(parent), feed(feed), restarts(feed.Restarts())
{
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
}

// A valid parent is a cell, and the cells of a table have no children.
int EventLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows.size()); }
int EventLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

void EventLogModel::FollowRestart()
{
    // Compared for inequality only, so several restarts between two updates are followed by a
    // single reset.
    if (feed.Restarts() == restarts)
        return;
    beginResetModel();
    rows.clear();
    taken = 0;
    // The held copy belongs to the log before the restart. The hold itself stays on, so the table
    // remains empty until it is released.
    heldEvents.clear();
    heldFirst = 0;
    restarts = feed.Restarts();
    endResetModel();
}

void EventLogModel::Update()
{
    // Comes before the check for a hold, because a restart empties the table even while the rows
    // are held.
    FollowRestart();
    if (held)
        return;
    const EventLog& log = feed.Log();
    const std::uint64_t evicted = log.Evicted();
    // Rows ascend by event number, so a binary search finds how many at the front have left the
    // log.
    const auto gone = static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), evicted) - rows.begin());
    // Events added and gone again since the last update are never shown.
    const std::uint64_t first = std::max(taken, evicted);
    const std::uint64_t end = log.Appended();
    std::vector<std::uint64_t> added;
    // Events that fail the filter count as taken in too; only Refilter looks at them again.
    taken = end;
    for (std::uint64_t number = first; number < end; ++number)
        if (filter.Passes(log.At(static_cast<std::size_t>(number - evicted)).message))
            added.push_back(number);
    // As many rows as come at the end take the place of those leaving at the front: the table
    // keeps its length and its rows show later events, so the view has no rows to move.
    const std::size_t shifted = std::min(gone, added.size());
    // For example, rows 10 to 14 are shown, the log has evicted up to 13 and events 15 and 16
    // pass. Then gone is 3 and shifted is 2: one row is removed here, two are reused below and
    // none is inserted, which leaves 13 to 16.
    if (gone > shifted) {
        // Qt takes the last row inclusively, hence the -1, and must be told before the rows
        // change.
        beginRemoveRows({}, 0, static_cast<int>(gone - shifted) - 1);
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(gone - shifted));
        endRemoveRows();
    }
    if (shifted > 0) {
        // Erasing and inserting the same number leaves the row count as it was, so no row signals
        // are needed. Every row now stands for a later event, so the whole table is reported as
        // changed.
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(shifted));
        rows.insert(rows.end(), added.begin(), added.begin() + static_cast<std::ptrdiff_t>(shifted));
        emit dataChanged(index(0, 0), index(static_cast<int>(rows.size()) - 1, ColumnCount - 1));
    }
    if (added.size() > shifted) {
        const int before = static_cast<int>(rows.size());
        beginInsertRows({}, before, before + static_cast<int>(added.size() - shifted) - 1);
        rows.insert(rows.end(), added.begin() + static_cast<std::ptrdiff_t>(shifted), added.end());
        endInsertRows();
    }
}

void EventLogModel::Hold(bool hold)
{
    if (hold == held)
        return;
    if (hold) {
        // Rows whose events left the log since the last update go first: they can no longer be copied.
        Update();
        // A copy of what the rows may show, so that the filter can change while held too.
        const EventLog& log = feed.Log();
        heldFirst = log.Evicted();
        heldEvents.clear();
        // Copies every event taken in, whether it passes the filter or not; entry i is the event
        // numbered heldFirst + i.
        for (std::uint64_t number = heldFirst; number < taken; ++number)
            heldEvents.push_back(log.At(static_cast<std::size_t>(number - heldFirst)));
        // Set only after the Update above, which would otherwise return without taking anything
        // in.
        held = true;
        return;
    }
    // Must come before Update, which leaves the rows alone while held is set.
    held = false;
    heldEvents = {};
    Update();
}

// For example, with heldFirst at 100, 50 events copied and 170 appended by now, 20 came since the
// hold began.
std::uint64_t EventLogModel::CameWhileHeld() const
{
    if (!held)
        return 0;
    // A restart not yet followed: every event since it came after the pause.
    if (feed.Restarts() != restarts)
        return feed.Log().Appended();
    // The hold took in the events before heldFirst + heldEvents.size().
    return feed.Log().Appended() - heldFirst - heldEvents.size();
}

int EventLogModel::LeftWhileHeld() const
{
    if (!held)
        return 0;
    const std::uint64_t evicted = feed.Log().Evicted();
    return static_cast<int>(std::lower_bound(rows.begin(), rows.end(), evicted) - rows.begin());
}

// Builds the rows anew under a model reset, since a new filter can add or drop rows anywhere in
// the table.
void EventLogModel::Refilter()
{
    beginResetModel();
    rows.clear();
    // After a restart not yet followed, the numbers up to taken belong to the earlier log, so the
    // table stays empty until the next Update.
    if (feed.Restarts() == restarts) {
        const std::uint64_t first = held ? heldFirst : feed.Log().Evicted();
        // Stops at taken: later events are left for the next Update, which would otherwise add
        // them twice.
        for (std::uint64_t number = first; number < taken; ++number)
            if (const LoggedEvent* event = Event(number); event != nullptr && filter.Passes(event->message))
                rows.push_back(number);
    }
    endResetModel();
}

void EventLogModel::SetFilter(const EventFilter& newFilter)
{
    // An equal filter would show the same rows, so the view is spared a reset.
    if (newFilter == filter)
        return;
    filter = newFilter;
    Refilter();
}

void EventLogModel::EventsJudgedAgain()
{
    // Only the flags depend on the judging. An empty table has no last row to name in the signal.
    if (!rows.empty())
        emit dataChanged(index(0, Flag), index(static_cast<int>(rows.size()) - 1, Flag));
}

// Returns copies, so the result stays valid when the log moves on. It is empty while a restart has
// not been followed.
std::vector<LoggedEvent> EventLogModel::ShownEvents() const
{
    std::vector<LoggedEvent> events;
    events.reserve(rows.size());
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        if (const LoggedEvent* event = EventAt(row))
            events.push_back(*event);
    return events;
}

const LoggedEvent* EventLogModel::Event(std::uint64_t number) const
{
    // The numbers are unsigned, so the lower bound is tested before subtracting. With heldFirst at
    // 100 and 50 events held, 149 gives entry 49 and 150 gives null.
    if (held)
        return number >= heldFirst && number - heldFirst < heldEvents.size() ? &heldEvents[number - heldFirst] : nullptr;
    const EventLog& log = feed.Log();
    if (number < log.Evicted() || number - log.Evicted() >= log.Size())
        return nullptr;
    // Points into the log itself, so use it before the log changes.
    return &log.At(static_cast<std::size_t>(number - log.Evicted()));
}

// The view may ask between a change of the log and the next update: what has left the log (and
// is not held), or belongs to the one before a restart, reads as empty.
const LoggedEvent* EventLogModel::EventAt(int row) const
{
    // Numbers begin again after a restart, so an old row's number could match an unrelated new
    // event; the restart count rules that out.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || feed.Restarts() != restarts)
        return nullptr;
    return Event(rows[static_cast<std::size_t>(row)]);
}

QString EventLogModel::Decimal(double value, int decimals) const { return numbers.toString(value, 'f', decimals); }

// Both findings can stand in one cell, separated by a comma. A crosstalk delay of 2340
// microseconds reads as 2.3 ms.
QString EventLogModel::FlagText(const TimingVerdict& verdict) const
{
    QStringList flags;
    if (verdict.doubleTrigger)
        flags << tr("double trigger");
    if (verdict.possibleCrosstalk)
        flags << tr("possible crosstalk from %1, %2 ms")
                     .arg(KeyText(verdict.crosstalkFrom), Decimal(verdict.crosstalkAfterMicros / 1000.0, 1));
    return flags.join(QStringLiteral(", "));
}

QVariant EventLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Answered before the event is looked up, so alignment does not depend on the event still
    // being there.
    if (role == Qt::TextAlignmentRole) {
        const bool text = index.column() == Kind || index.column() == Note || index.column() == Flag || index.column() == Bytes;
        return text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    const LoggedEvent* event = EventAt(index.row());
    if (event == nullptr)
        return {};
    const std::uint32_t message = event->message;
    // A loss mark is not a channel message, so reading its bits as channel, key or value would
    // show nonsense; only its time and its loss text are given.
    if (IsLossMark(message) && index.column() != Time)
        return index.column() == Flag ? LossText(message) : QString();
    switch (index.column()) {
    case Time: {
        // Events stamped before the timeline started count as at its start.
        const std::uint64_t start = feed.Log().StartMicros();
        // The subtraction is unsigned, so an earlier stamp would wrap to a huge time. With the
        // start at 2500000 and the event at 3750000, the cell shows 1.25 s to four decimals.
        const std::uint64_t since = event->micros > start ? event->micros - start : 0;
        return Decimal(static_cast<double>(since) / 1e6, 4);
    }
    case Gap:
        // A negative gap means there is none to show, and the cell stays empty; 12340 microseconds
        // shows as 12.3 ms.
        return event->gapMicros < 0 ? QString() : Decimal(event->gapMicros / 1000.0, 1);
    case Channel:
        // The low four bits hold 0 to 15 and are shown as 1 to 16: status 0x99 is channel 10.
        return QString::number((message & 0x0F) + 1);
    case Kind:
        return MessageKindName(KindOf(message));
    case Note:
        return HasKey(message) ? KeyText(static_cast<int>(FirstData(message))) : QString();
    case Velocity:
        return QString::fromStdString(ValueText(message));
    case Flag:
        return FlagText(event->verdict);
    default:
        return QString::fromStdString(BytesText(message));
    }
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::ToolTipRole && section == Velocity)
        return tr("Velocity of a note; of other messages their value: controller: value, program, "
                  "pressure, or pitch bend 0..16383 (8192 at rest)");
    if (role != Qt::DisplayRole)
        return {};
    // Must keep the order of the Column enum, which indexes it. The titles are only marked for
    // translation here and are translated at each call below.
    static const char* const headers[ColumnCount] = {
        QT_TR_NOOP("Time (s)"), QT_TR_NOOP("Gap (ms)"), QT_TR_NOOP("Channel"), QT_TR_NOOP("Kind"),
        QT_TR_NOOP("Note"),     QT_TR_NOOP("Velocity"), QT_TR_NOOP("Flag"),    QT_TR_NOOP("Bytes")};
    return tr(headers[section]);
}
