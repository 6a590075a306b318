// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EventLog.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <limits>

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

QString EvictedText(std::uint64_t count) { return TfrmEventLog::tr("%1 earlier events have left the log").arg(count); }
QString DroppedText(std::uint64_t count)
{
    return TfrmEventLog::tr("%1 captured events were lost before the log took them in").arg(count);
}
QString LeftWhilePausedText(int count)
{
    return TfrmEventLog::tr("%n of the events shown have left the log since the pause", nullptr, count);
}

}  // namespace

TfrmEventLog::TfrmEventLog(QWidget* parent, EventLogFeed& feed) : QWidget(parent), feed(feed), model(feed)
{
    ui.setupUi(this);
    setFont(SansFont(11));
    ui.spnWindow->setValue(static_cast<int>(feed.Log().Rules().WindowMs()));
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
    // Once the user's scrolling has brought other rows in sight.
    connect(ui.EventTable->verticalScrollBar(), &QScrollBar::actionTriggered, this, &TfrmEventLog::FitColumns,
            Qt::QueuedConnection);
    // Room for the largest count, fixed: a tick that changes a count then repaints the line alone,
    // and lays out nothing.
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const std::pair<QLabel*, QString> lines[] = {{ui.lblEvicted, EvictedText(largest)},
                                                 {ui.lblDropped, DroppedText(largest)},
                                                 {ui.lblLeftWhilePaused, LeftWhilePausedText(static_cast<int>(EventLog::Capacity))}};
    for (const auto& [line, longest] : lines) {
        line->setText(longest);
        line->setFixedSize(line->sizeHint());
    }

    connect(ui.spnKeyFilter, &QSpinBox::valueChanged, this, [this](int key) {
        ui.lblKeyName->setText(key == EventLogModel::AllKeys ? QString() : QString::fromStdString(NoteName(key)));
        model.SetKeyFilter(key);
        FollowNewest();
        ShowLosses();
    });
    connect(ui.chkShowOthers, &QCheckBox::toggled, this, [this](bool show) {
        model.SetShowOthers(show);
        FollowNewest();
        ShowLosses();
    });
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
    connect(ui.btnSaveMidiFile, &QPushButton::clicked, this, &TfrmEventLog::btnSaveMidiFileClick);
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
    ShowLosses();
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
    const int left = model.LeftWhileHeld();
    if (left != leftWhilePausedShown) {
        leftWhilePausedShown = left;
        ui.lblLeftWhilePaused->setText(LeftWhilePausedText(left));
        ui.lblLeftWhilePaused->setVisible(left != 0);
    }
}

void TfrmEventLog::SetKeyFilter(int key) { ui.spnKeyFilter->setValue(key); }

void TfrmEventLog::btnSaveMidiFileClick()
{
    SaveBytes(this, tr("Save MIDI File"), QStringLiteral("events.mid"), tr("MIDI files (*.mid);;All files (*)"),
              QByteArray::fromStdString(BuildMidiFile(feed.Log())));
}

void TfrmEventLog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
}
