// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EventLogModel.h"

#include <algorithm>
#include <vector>

#include "capture/EventRing.h"
#include "results/NoteName.h"

namespace {

std::uint32_t StatusKind(std::uint32_t message) { return message & 0xF0; }
std::uint32_t FirstData(std::uint32_t message) { return (message >> 8) & 0x7F; }
std::uint32_t SecondData(std::uint32_t message) { return (message >> 16) & 0x7F; }

bool IsNoteMessage(std::uint32_t message) { return StatusKind(message) == 0x80 || StatusKind(message) == 0x90; }
// Messages about one key: the notes and Poly Pressure.
bool HasKey(std::uint32_t message) { return IsNoteMessage(message) || StatusKind(message) == 0xA0; }

QString KeyText(int key) { return QStringLiteral("%1 (%2)").arg(QString::fromStdString(NoteName(key))).arg(key); }

// The velocity of a note; of the others, their data: controller and value, program, pressure,
// or the 14-bit bend (8192 at rest).
QString ValueText(std::uint32_t message)
{
    switch (StatusKind(message)) {
    case 0xB0:
        return QStringLiteral("%1: %2").arg(FirstData(message)).arg(SecondData(message));
    case 0xC0:
    case 0xD0:
        return QString::number(FirstData(message));
    case 0xE0:
        return QString::number(FirstData(message) | SecondData(message) << 7);
    default:
        return QString::number(SecondData(message));
    }
}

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

QString FlagText(const TimingVerdict& verdict)
{
    QStringList flags;
    if (verdict.doubleTrigger)
        flags << EventLogModel::tr("double trigger");
    if (verdict.possibleCrosstalk)
        flags << EventLogModel::tr("possible crosstalk from %1").arg(KeyText(verdict.crosstalkFrom));
    return flags.join(QStringLiteral(", "));
}

}  // namespace

QString MessageKindName(std::uint32_t message)
{
    switch (StatusKind(message)) {
    case 0x80:
        return EventLogModel::tr("Note Off");
    case 0x90:
        return SecondData(message) == 0 ? EventLogModel::tr("Note Off") : EventLogModel::tr("Note On");
    case 0xA0:
        return EventLogModel::tr("Poly Pressure");
    case 0xB0:
        return EventLogModel::tr("Control Change");
    case 0xC0:
        return EventLogModel::tr("Program Change");
    case 0xD0:
        return EventLogModel::tr("Channel Pressure");
    default:
        return EventLogModel::tr("Pitch Bend");
    }
}

EventLogModel::EventLogModel(const EventLogFeed& feed, QObject* parent)
    : QAbstractTableModel(parent), feed(feed), restarts(feed.Restarts())
{
}

int EventLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows.size()); }
int EventLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

bool EventLogModel::Passes(const LoggedEvent& event) const
{
    // A loss concerns every key and kind: it is always shown.
    if (IsLossMark(event.message))
        return true;
    if (keyFilter != AllKeys)
        return HasKey(event.message) && static_cast<int>(FirstData(event.message)) == keyFilter
               && (showOthers || IsNoteMessage(event.message));
    return showOthers || IsNoteMessage(event.message);
}

void EventLogModel::Update(bool hold)
{
    const EventLog& log = feed.Log();
    if (feed.Restarts() != restarts) {
        beginResetModel();
        rows.clear();
        taken = 0;
        restarts = feed.Restarts();
        endResetModel();
    }
    const std::uint64_t evicted = log.Evicted();
    const auto gone = static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), evicted) - rows.begin());
    // Events added and gone again since the last update are never shown.
    const std::uint64_t first = std::max(taken, evicted);
    const std::uint64_t end = log.Appended();
    std::vector<std::uint64_t> added;
    if (!hold) {
        taken = end;
        for (std::uint64_t number = first; number < end; ++number)
            if (Passes(log.At(static_cast<std::size_t>(number - evicted))))
                added.push_back(number);
    }
    // As many rows as come at the end take the place of those leaving at the front: the table
    // keeps its length and its rows show later events, so the view has no rows to move.
    const std::size_t shifted = std::min(gone, added.size());
    if (gone > shifted) {
        beginRemoveRows({}, 0, static_cast<int>(gone - shifted) - 1);
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(gone - shifted));
        endRemoveRows();
    }
    if (shifted > 0) {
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

void EventLogModel::Refilter()
{
    const EventLog& log = feed.Log();
    beginResetModel();
    rows.clear();
    if (feed.Restarts() == restarts) {
        const std::uint64_t evicted = log.Evicted();
        for (std::uint64_t number = evicted; number < taken; ++number)
            if (Passes(log.At(static_cast<std::size_t>(number - evicted))))
                rows.push_back(number);
    }
    endResetModel();
}

void EventLogModel::SetKeyFilter(int key)
{
    if (key == keyFilter)
        return;
    keyFilter = key;
    Refilter();
}

void EventLogModel::SetShowOthers(bool show)
{
    if (show == showOthers)
        return;
    showOthers = show;
    Refilter();
}

// The view may ask between a change of the log and the next update: what has left the log, or
// belongs to the one before a restart, reads as empty.
const LoggedEvent* EventLogModel::EventAt(int row) const
{
    const EventLog& log = feed.Log();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || feed.Restarts() != restarts)
        return nullptr;
    const std::uint64_t number = rows[static_cast<std::size_t>(row)];
    if (number < log.Evicted() || number - log.Evicted() >= log.Size())
        return nullptr;
    return &log.At(static_cast<std::size_t>(number - log.Evicted()));
}

QVariant EventLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool text = index.column() == Kind || index.column() == Note || index.column() == Flag;
        return text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    const LoggedEvent* event = EventAt(index.row());
    if (event == nullptr)
        return {};
    const std::uint32_t message = event->message;
    if (IsLossMark(message) && index.column() != Time)
        return index.column() == Flag ? LossText(message) : QString();
    switch (index.column()) {
    case Time: {
        // Events stamped before the timeline started count as at its start.
        const std::uint64_t start = feed.Log().StartMicros();
        const std::uint64_t since = event->micros > start ? event->micros - start : 0;
        return QString::number(static_cast<double>(since) / 1e6, 'f', 4);
    }
    case Gap:
        return event->gapMicros < 0 ? QString() : QString::number(event->gapMicros / 1000.0, 'f', 1);
    case Channel:
        return QString::number((message & 0x0F) + 1);
    case Kind:
        return MessageKindName(message);
    case Note:
        return HasKey(message) ? KeyText(static_cast<int>(FirstData(message))) : QString();
    case Velocity:
        return ValueText(message);
    default:
        return FlagText(event->verdict);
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
    static const char* const headers[ColumnCount] = {
        QT_TR_NOOP("Time (s)"), QT_TR_NOOP("Gap (ms)"), QT_TR_NOOP("Channel"), QT_TR_NOOP("Kind"),
        QT_TR_NOOP("Note"),     QT_TR_NOOP("Velocity"), QT_TR_NOOP("Flag")};
    return tr(headers[section]);
}
