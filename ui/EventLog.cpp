// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EventLog.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <limits>
#include <vector>

#include "events/EventLogCsv.h"
#include "events/MidiFile.h"
#include "results/NoteName.h"
#include "ui/Appearance.h"
#include "ui/SaveFile.h"

namespace {

// Draws a cell's text alone, and measures it alone: a tick at a high rate repaints every row in
// sight, and the style's full item drawing, which asks the model for every role of every cell,
// would cost several times as much.
class PlainTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Asks the model for two roles, alignment and display text; colours come from the option's
    // palette, so a colour role set in the model would have no effect here.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const auto alignment = static_cast<Qt::Alignment>(index.data(Qt::TextAlignmentRole).toInt());
        painter->drawText(option.rect.adjusted(TextMargin, 0, -TextMargin, 0), static_cast<int>(alignment),
                          index.data().toString());
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies only the part both option types share, such as rectangle, state and palette.
            focus.QStyleOption::operator=(option);
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {option.fontMetrics.horizontalAdvance(index.data().toString()) + 2 * TextMargin, option.fontMetrics.height()};
    }

private:
    static constexpr int TextMargin = 4;
};

QString EvictedText(std::uint64_t count)
{
    return TfrmEventLog::tr("%n earlier events have left the log", nullptr,
                            static_cast<int>(std::min<std::uint64_t>(count, std::numeric_limits<int>::max())));
}
QString DroppedText(std::uint64_t count)
{
    return TfrmEventLog::tr("%1 captured events were lost before the log took them in").arg(count);
}
QString CameWhilePausedText(int count) { return TfrmEventLog::tr("%n event(s) have come since the pause", nullptr, count); }
QString LeftWhilePausedText(int count)
{
    return TfrmEventLog::tr("%n of the events shown have left the log since the pause", nullptr, count);
}

// The kinds beside the notes, which Show other messages shows or hides at once.
constexpr MessageKind OtherKinds[] = {MessageKind::PolyPressure, MessageKind::ControlChange, MessageKind::ProgramChange,
                                      MessageKind::ChannelPressure, MessageKind::PitchBend};

}  // namespace

TfrmEventLog::TfrmEventLog(QWidget* parent, EventLogFeed& feed) : QWidget(parent), feed(feed), model(feed)
{
    ui.setupUi(this);
    setFont(SansFont(11));
    ui.spnWindow->setValue(static_cast<int>(feed.Log().Rules().WindowMs()));
    SetUpTable();
    FixLineSizes();
    CreateFilters();
    ConnectFilters();
    ConnectView();
    ConnectCommands();
}

void TfrmEventLog::SetUpTable()
{
    ui.EventTable->setModel(&model);
    ui.EventTable->setItemDelegate(new PlainTextDelegate(ui.EventTable));
    // Fixed heights: the view never measures the rows' heights, however many come.
    QHeaderView* rows = ui.EventTable->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(ui.EventTable->fontMetrics().height() + 4);
    // The columns start as wide as their headers and grow to fit the rows that come in sight
    // (those alone: the log holds too many to measure at every tick); the flag takes what is left.
    QHeaderView* columns = ui.EventTable->horizontalHeader();
    for (int column = 0; column < EventLogModel::ColumnCount; ++column)
        columns->resizeSection(column, columns->sectionSizeHint(column));
    columns->setSectionResizeMode(EventLogModel::Flag, QHeaderView::Stretch);
    // The bytes, when shown, beside the value they hold; the flag stays last.
    columns->moveSection(columns->visualIndex(EventLogModel::Bytes), columns->visualIndex(EventLogModel::Flag));
    ui.EventTable->setColumnHidden(EventLogModel::Bytes, true);
    // Once the user's scrolling has brought other rows in sight.
    connect(ui.EventTable->verticalScrollBar(), &QScrollBar::actionTriggered, this, &TfrmEventLog::FitColumns,
            Qt::QueuedConnection);
    ui.actCopy->setShortcut(QKeySequence::Copy);
    ui.EventTable->addAction(ui.actCopy);
}

// Room for the largest count, fixed: a tick that changes a count then repaints the line alone,
// and lays out nothing.
void TfrmEventLog::FixLineSizes()
{
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const std::pair<QLabel*, QString> lines[] = {{ui.lblEvicted, EvictedText(largest)},
                                                 {ui.lblDropped, DroppedText(largest)},
                                                 {ui.lblCameWhilePaused, CameWhilePausedText(std::numeric_limits<int>::max())},
                                                 {ui.lblLeftWhilePaused, LeftWhilePausedText(static_cast<int>(EventLog::Capacity))}};
    for (const auto& [line, longest] : lines) {
        line->setText(longest);
        line->setFixedSize(line->sizeHint());
    }
}

// The channels, and the kinds menu: at first every channel, and the notes alone.
void TfrmEventLog::CreateFilters()
{
    ui.cmbChannel->addItem(tr("All channels"));
    for (int channel = 1; channel <= 16; ++channel)
        ui.cmbChannel->addItem(QString::number(channel));
    auto* kinds = new QMenu(ui.btnKinds);
    for (int kind = 0; kind < MessageKindCount; ++kind) {
        QAction* item = kinds->addAction(MessageKindName(static_cast<MessageKind>(kind)));
        item->setCheckable(true);
        item->setChecked(model.Filter().Shows(static_cast<MessageKind>(kind)));
        kindItems[kind] = item;
    }
    ui.btnKinds->setMenu(kinds);
}

void TfrmEventLog::ConnectFilters()
{
    connect(ui.spnKeyFilter, &QSpinBox::valueChanged, this, [this](int key) {
        ui.lblKeyName->setText(key == EventLogModel::AllKeys ? QString() : QString::fromStdString(NoteName(key)));
        ApplyFilter();
    });
    connect(ui.btnLearn, &QPushButton::toggled, this, [this](bool learning) {
        if (learning) {
            learnFrom = feed.Log().Appended();
            learnRestarts = feed.Restarts();
        }
    });
    connect(ui.cmbChannel, &QComboBox::currentIndexChanged, this, &TfrmEventLog::ApplyFilter);
    for (QAction* item : kindItems)
        connect(item, &QAction::toggled, this, &TfrmEventLog::ApplyFilter);
    // Checked from partly checked, it shows them all.
    connect(ui.chkShowOthers, &QCheckBox::clicked, this, [this] {
        const bool show = ui.chkShowOthers->checkState() == Qt::Checked;
        for (MessageKind kind : OtherKinds) {
            const QSignalBlocker oneFilterChange(KindItem(kind));
            KindItem(kind)->setChecked(show);
        }
        ApplyFilter();
    });
}

void TfrmEventLog::ConnectView()
{
    connect(ui.chkShowBytes, &QCheckBox::toggled, this,
            [this](bool show) { ui.EventTable->setColumnHidden(EventLogModel::Bytes, !show); });
    connect(ui.chkPause, &QCheckBox::toggled, this, [this](bool paused) {
        model.Hold(paused);
        Refresh();
        FollowNewest();
    });
    connect(ui.spnWindow, &QSpinBox::valueChanged, this, [this](int ms) {
        this->feed.SetWindowMs(static_cast<std::uint32_t>(ms));
        model.EventsJudgedAgain();
        emit EventsJudgedAgain();
    });
}

void TfrmEventLog::ConnectCommands()
{
    connect(ui.actCopy, &QAction::triggered, this, &TfrmEventLog::actCopyClick);
    connect(ui.btnClearLog, &QPushButton::clicked, this, &TfrmEventLog::btnClearLogClick);
    connect(ui.btnExport, &QPushButton::clicked, this, &TfrmEventLog::btnExportClick);
    connect(ui.btnSaveMidiFile, &QPushButton::clicked, this, &TfrmEventLog::btnSaveMidiFileClick);
}

void TfrmEventLog::ApplyFilter()
{
    EventFilter filter;
    filter.SetKey(ui.spnKeyFilter->value());
    // Its first entry is every channel, the others 1..16.
    filter.SetChannel(ui.cmbChannel->currentIndex() == 0 ? EventFilter::AllChannels : ui.cmbChannel->currentIndex() - 1);
    for (int kind = 0; kind < MessageKindCount; ++kind)
        filter.Show(static_cast<MessageKind>(kind), kindItems[kind]->isChecked());
    model.SetFilter(filter);
    ShowOthersState();
    FollowNewest();
    ShowLosses();
}

void TfrmEventLog::ShowOthersState()
{
    const auto shown = std::count_if(std::begin(OtherKinds), std::end(OtherKinds),
                                     [this](MessageKind kind) { return KindItem(kind)->isChecked(); });
    if (shown != 0 && shown != std::ssize(OtherKinds)) {
        ui.chkShowOthers->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // Two states for the user: a click from either goes to the other.
    ui.chkShowOthers->setTristate(false);
    ui.chkShowOthers->setChecked(shown != 0);
}

void TfrmEventLog::Refresh()
{
    if (!isVisible())
        return;
    // Scrolled to the newest before the new rows came: then it goes on following.
    const QScrollBar* bar = ui.EventTable->verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    model.Update();
    if (following && !ui.chkPause->isChecked())
        ui.EventTable->scrollToBottom();
    FitColumns();
    if (ui.btnLearn->isChecked())
        TakeLearntKey();
    ShowLosses();
}

void TfrmEventLog::TakeLearntKey()
{
    const EventLog& log = feed.Log();
    if (feed.Restarts() != learnRestarts) {
        learnFrom = 0;
        learnRestarts = feed.Restarts();
    }
    for (std::uint64_t number = std::max(learnFrom, log.Evicted()); number < log.Appended(); ++number) {
        const std::uint32_t message = log.At(static_cast<std::size_t>(number - log.Evicted())).message;
        if (IsStrike(message)) {
            ui.btnLearn->setChecked(false);
            ui.spnKeyFilter->setValue(static_cast<int>((message >> 8) & 0x7F));
            return;
        }
    }
    learnFrom = log.Appended();
}

// Only ever wider: the table holds still as rows pass by. A text no longer than the longest one
// measured in its column fits it (figures are all as wide), so only a longer one is measured: at
// 10,000 events a second the rows in sight change at every tick.
void TfrmEventLog::FitColumns()
{
    const QTableView& table = *ui.EventTable;
    const int first = table.rowAt(0);
    if (!isVisible() || first < 0)
        return;
    const int below = table.rowAt(table.viewport()->height() - 1);
    const int last = below < 0 ? model.rowCount() - 1 : below;
    QStyleOptionViewItem option;
    option.initFrom(&table);
    QHeaderView* columns = table.horizontalHeader();
    for (int column = 0; column < EventLogModel::ColumnCount; ++column) {
        if (column == EventLogModel::Flag)
            continue;
        for (int row = first; row <= last; ++row) {
            const QModelIndex cell = model.index(row, column);
            const qsizetype length = cell.data().toString().size();
            if (length <= longestFitted[column])
                continue;
            longestFitted[column] = length;
            const int needed = table.itemDelegate()->sizeHint(option, cell).width();
            if (needed > columns->sectionSize(column))
                columns->resizeSection(column, needed);
        }
    }
}

void TfrmEventLog::FollowNewest()
{
    if (!ui.chkPause->isChecked())
        ui.EventTable->scrollToBottom();
    FitColumns();
}

void TfrmEventLog::ShowLosses()
{
    const std::uint64_t evicted = feed.Log().Evicted();
    if (evicted != evictedShown) {
        evictedShown = evicted;
        ui.lblEvicted->setText(EvictedText(evicted));
        ui.lblEvicted->setVisible(evicted != 0);
    }
    const std::uint64_t dropped = feed.Dropped();
    if (dropped != droppedShown) {
        droppedShown = dropped;
        ui.lblDropped->setText(DroppedText(dropped));
        ui.lblDropped->setVisible(dropped != 0);
    }
    std::optional<int> came;
    if (ui.chkPause->isChecked())
        came = static_cast<int>(std::min<std::uint64_t>(model.CameWhileHeld(), std::numeric_limits<int>::max()));
    if (came != cameWhilePausedShown) {
        cameWhilePausedShown = came;
        if (came)
            ui.lblCameWhilePaused->setText(CameWhilePausedText(*came));
        ui.lblCameWhilePaused->setVisible(came.has_value());
    }
    const int left = model.LeftWhileHeld();
    if (left != leftWhilePausedShown) {
        leftWhilePausedShown = left;
        ui.lblLeftWhilePaused->setText(LeftWhilePausedText(left));
        ui.lblLeftWhilePaused->setVisible(left != 0);
    }
}

// Goes through the spin box, whose valueChanged handler updates the key name, the model and the
// scroll position; setting the value it already has triggers nothing.
void TfrmEventLog::SetKeyFilter(int key) { ui.spnKeyFilter->setValue(key); }

// Rows in the order shown, columns in the order shown, those hidden left out.
void TfrmEventLog::actCopyClick()
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : ui.EventTable->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return;
    const QHeaderView* header = ui.EventTable->horizontalHeader();
    std::vector<int> columns;
    for (int place = 0; place < header->count(); ++place)
        if (const int column = header->logicalIndex(place); !header->isSectionHidden(column))
            columns.push_back(column);
    const auto line = [&columns](const auto& cell) {
        QStringList cells;
        for (int column : columns)
            cells << cell(column);
        return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    QString text = line([this](int column) { return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(); });
    for (int row : rows)
        text += line([this, row](int column) { return model.index(row, column).data().toString(); });
    QGuiApplication::clipboard()->setText(text);
}

// The tallies, the grid and the report stay; Key Velocities learns of the rules' counts emptied.
void TfrmEventLog::btnClearLogClick()
{
    feed.ClearLog();
    Refresh();
    emit LogCleared();
}

void TfrmEventLog::btnExportClick()
{
    SaveBytes(this, tr("Export Rows Shown"), QStringLiteral("events.csv"), tr("CSV files (*.csv);;All files (*)"),
              QByteArray::fromStdString(BuildEventLogCsv(model.ShownEvents(), feed.Log().StartMicros())));
}

void TfrmEventLog::btnSaveMidiFileClick()
{
    // The bytes are built from the feed's log before SaveBytes is entered, so they hold the log as
    // it was at the click.
    SaveBytes(this, tr("Save MIDI File"), QStringLiteral("events.mid"), tr("MIDI files (*.mid);;All files (*)"),
              QByteArray::fromStdString(BuildMidiFile(feed.Log())));
}

void TfrmEventLog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
}
