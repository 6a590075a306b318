// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Keyboard.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "events/TimingRules.h"
#include "results/NoteName.h"

namespace {

// 75 white keys from C-1 to G9.
constexpr int WhiteKeys = 75;
constexpr int WhiteKeyWidth = 12;
constexpr int KeyboardHeight = 110;

// White keys below a note in its octave, and before its octave.
int WhiteIndex(int note)
{
    static constexpr int whitesBefore[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    return note / 12 * 7 + whitesBefore[note % 12];
}

// Blue for a mean velocity of 1, through green, to red at 127.
QColor MeanColour(const KeyRecord& record, bool black)
{
    const double mean = static_cast<double>(record.sum) / record.hits;
    const int hue = static_cast<int>(240.0 * (127.0 - mean) / 126.0);
    return QColor::fromHsv(hue, black ? 255 : 170, black ? 170 : 255);
}

}  // namespace

QString DescribeKey(const KeyRecord& record)
{
    if (record.hits == 0)
        return QStringLiteral("not played");
    return QStringLiteral("%1 %2, velocity %3 to %4, mean %5")
        .arg(record.hits)
        .arg(record.hits == 1 ? QStringLiteral("hit") : QStringLiteral("hits"))
        .arg(record.minimum)
        .arg(record.maximum)
        .arg(QString::number(static_cast<double>(record.sum) / record.hits, 'f', 2))
        + (AlwaysAtMaximum(record) ? QStringLiteral(", always at maximum") : QString());
}

Keyboard::Keyboard(QWidget* parent) : QWidget(parent)
{
    InstallAccessibleItemsFactory();
    setAccessibleName(QStringLiteral("Keyboard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool Keyboard::IsBlackKey(int note)
{
    const int step = note % 12;
    return step == 1 || step == 3 || step == 6 || step == 8 || step == 10;
}

QSize Keyboard::sizeHint() const { return {WhiteKeys * WhiteKeyWidth, KeyboardHeight}; }
QSize Keyboard::minimumSizeHint() const { return sizeHint(); }

QRect Keyboard::KeyRect(int note) const
{
    const double whiteWidth = static_cast<double>(width()) / WhiteKeys;
    if (!IsBlackKey(note)) {
        const int left = static_cast<int>(WhiteIndex(note) * whiteWidth);
        const int right = static_cast<int>((WhiteIndex(note) + 1) * whiteWidth);
        return {left, 0, right - left, height()};
    }
    // Centred on the edge between the white keys on either side.
    const double centre = WhiteIndex(note) * whiteWidth;
    const int blackWidth = static_cast<int>(whiteWidth * 0.6);
    return {static_cast<int>(centre - blackWidth / 2.0), 0, blackWidth, height() * 6 / 10};
}

int Keyboard::KeyAt(QPoint point) const
{
    // The black keys first: they lie over the white ones.
    for (const bool black : {true, false})
        for (int note = 0; note < 128; ++note)
            if (IsBlackKey(note) == black && KeyRect(note).contains(point))
                return note;
    return -1;
}

void Keyboard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        if (const int note = KeyAt(event->position().toPoint()); note >= 0)
            emit KeyClicked(note);
    QWidget::mousePressEvent(event);
}

void Keyboard::SetRecords(const std::array<KeyRecord, 128>& records)
{
    if (std::memcmp(records.data(), shown.data(), sizeof shown) == 0)
        return;
    shown = records;
    update();
}

QString Keyboard::AccessibleItemName(int item) const
{
    return QStringLiteral("%1 (note %2)").arg(QString::fromStdString(NoteName(item))).arg(item);
}

QString Keyboard::AccessibleItemDescription(int item) const { return DescribeKey(shown[static_cast<std::size_t>(item)]); }

void Keyboard::paintEvent(QPaintEvent*)
{
    // The white keys cover the whole widget, so nothing else is filled.
    QPainter painter(this);
    for (int note = 0; note < 128; ++note)
        if (!IsBlackKey(note))
            PaintKey(painter, note);
    for (int note = 0; note < 128; ++note)
        if (IsBlackKey(note))
            PaintKey(painter, note);
}

void Keyboard::PaintKey(QPainter& painter, int note) const
{
    const bool black = IsBlackKey(note);
    const KeyRecord& record = shown[static_cast<std::size_t>(note)];
    const QRect key = KeyRect(note).adjusted(0, 0, -1, -1);
    if (record.hits == 0) {
        // Never played: the key's own colour, hatched, so that gaps stand out.
        painter.fillRect(key, black ? Qt::black : Qt::white);
        painter.fillRect(key, QBrush(black ? QColor(110, 110, 110) : QColor(190, 190, 190), Qt::BDiagPattern));
    } else {
        painter.fillRect(key, MeanColour(record, black));
    }
    painter.setPen(black ? Qt::black : QColor(80, 80, 80));
    painter.drawRect(key);
    if (note % 12 == 0 && !black) {
        painter.setPen(Qt::black);
        painter.setFont(font());
        painter.drawText(key.adjusted(0, 0, 0, -2), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("C%1").arg(note / 12 - 1));
    }
    if (record.hits == 0)
        return;
    // The range bar: velocity 0 at the bottom of the key's free part, 127 at its top.
    const int top = black ? key.top() + 2 : height() * 6 / 10 + 2;
    const int bottom = key.bottom() - (black ? 2 : 14);
    const auto at = [&](std::uint32_t velocity) { return bottom - static_cast<int>((bottom - top) * velocity / 127.0); };
    const int barWidth = qMax(2, key.width() / 3);
    const QRect bar(key.center().x() - barWidth / 2, at(record.maximum), barWidth, qMax(2, at(record.minimum) - at(record.maximum)));
    painter.fillRect(bar, black ? Qt::white : Qt::black);
    if (AlwaysAtMaximum(record)) {
        // Such a key is filled red like any loud one: the mark is a large "!" in the key's own
        // ink, below the bar (which such a key has at its top), on a white key's free part.
        QFont bold = font();
        bold.setBold(true);
        bold.setPixelSize(QFontInfo(font()).pixelSize() + 4);
        painter.setFont(bold);
        painter.setPen(black ? Qt::white : Qt::black);
        const QRect mark(key.left(), top + 4, key.width(), bottom - top - 4);
        painter.drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
    }
}
