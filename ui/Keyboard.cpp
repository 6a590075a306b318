// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Keyboard.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "events/TimingRules.h"
#include "results/NoteName.h"
#include "ui/KeyColours.h"

namespace {

// 75 white keys from C-1 to G9.
constexpr int WhiteKeys = 75;
constexpr int WhiteKeyWidth = 12;
// Narrower keys still take a click and show their colour and bar, and leave room for the keyboard
// beside the main window on a laptop's screen.
constexpr int LeastWhiteKeyWidth = 8;
constexpr int KeysHeight = 110;
// The octave labels' strip below the keys: there they have room, and the window's own colours.
constexpr int LabelHeight = 14;
constexpr int LabelPadding = 2;

// White keys below a note in its octave, and before its octave.
int WhiteIndex(int note)
{
    static constexpr int whitesBefore[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    return note / 12 * 7 + whitesBefore[note % 12];
}

}  // namespace

QString DescribeKey(const KeyRecord& record)
{
    if (record.hits == 0)
        return Keyboard::tr("not played");
    return Keyboard::tr("%1 %2, velocity %3 to %4, mean %5")
        .arg(record.hits)
        .arg(record.hits == 1 ? Keyboard::tr("hit") : Keyboard::tr("hits"))
        .arg(record.minimum)
        .arg(record.maximum)
        .arg(QLocale().toString(static_cast<double>(record.sum) / record.hits, 'f', 2))
        + (AlwaysAtMaximum(record) ? Keyboard::tr(", always at maximum") : QString());
}

Keyboard::Keyboard(QWidget* parent) : QWidget(parent)
{
    InstallAccessibleItemsFactory();
    setAccessibleName(tr("Keyboard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool Keyboard::IsBlackKey(int note)
{
    const int step = note % 12;
    return step == 1 || step == 3 || step == 6 || step == 8 || step == 10;
}

QSize Keyboard::sizeHint() const { return {WhiteKeys * WhiteKeyWidth, KeysHeight + LabelHeight}; }
QSize Keyboard::minimumSizeHint() const { return {WhiteKeys * LeastWhiteKeyWidth, KeysHeight + LabelHeight}; }

QRect Keyboard::KeyRect(int note) const
{
    const double whiteWidth = static_cast<double>(width()) / WhiteKeys;
    if (!IsBlackKey(note)) {
        const int left = static_cast<int>(WhiteIndex(note) * whiteWidth);
        const int right = static_cast<int>((WhiteIndex(note) + 1) * whiteWidth);
        return {left, 0, right - left, KeysHeight};
    }
    // Centred on the edge between the white keys on either side.
    const double centre = WhiteIndex(note) * whiteWidth;
    const int blackWidth = static_cast<int>(whiteWidth * 0.6);
    return {static_cast<int>(centre - blackWidth / 2.0), 0, blackWidth, KeysHeight * 6 / 10};
}

QString Keyboard::OctaveLabel(int octave) { return QStringLiteral("C%1").arg(octave); }

// From its C to the next C, or to the keyboard's end for the last, shorter octave.
QRect Keyboard::OctaveLabelRect(int octave) const
{
    const int left = KeyRect((octave + 1) * 12).left() + LabelPadding;
    const int right = octave < 9 ? KeyRect((octave + 2) * 12).left() : width();
    return {left, KeysHeight, right - left, LabelHeight};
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
    return tr("%1 (note %2)").arg(QString::fromStdString(NoteName(item))).arg(item);
}

QString Keyboard::AccessibleItemDescription(int item) const { return DescribeKey(shown[static_cast<std::size_t>(item)]); }

void Keyboard::paintEvent(QPaintEvent*)
{
    // The white keys and the label strip cover the whole widget, so nothing else is filled.
    QPainter painter(this);
    for (int note = 0; note < 128; ++note)
        if (!IsBlackKey(note))
            PaintKey(painter, note);
    for (int note = 0; note < 128; ++note)
        if (IsBlackKey(note))
            PaintKey(painter, note);
    painter.fillRect(0, KeysHeight, width(), height() - KeysHeight, palette().window());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    for (int octave = -1; octave <= 9; ++octave)
        painter.drawText(OctaveLabelRect(octave), Qt::AlignLeft | Qt::AlignVCenter, OctaveLabel(octave));
}

void Keyboard::PaintKey(QPainter& painter, int note) const
{
    const bool black = IsBlackKey(note);
    const KeyRecord& record = shown[static_cast<std::size_t>(note)];
    const QRect key = KeyRect(note).adjusted(0, 0, -1, -1);
    const bool played = record.hits != 0;
    const QColor fill = played ? MeanVelocityColour(static_cast<double>(record.sum) / record.hits)
                               : QColor(black ? Qt::black : Qt::white);
    painter.fillRect(key, fill);
    // Never played: the key's own colour, hatched, so that gaps stand out.
    if (!played)
        painter.fillRect(key, QBrush(black ? QColor(110, 110, 110) : QColor(190, 190, 190), Qt::BDiagPattern));
    painter.setPen(black ? Qt::black : QColor(80, 80, 80));
    painter.drawRect(key);
    if (!played)
        return;
    // The range bar: velocity 0 at the bottom of the key's free part, 127 at its top.
    const int top = black ? key.top() + 2 : KeysHeight * 6 / 10 + 2;
    const int bottom = key.bottom() - 2;
    const auto at = [&](std::uint32_t velocity) { return bottom - static_cast<int>((bottom - top) * velocity / 127.0); };
    const int barWidth = qMax(2, key.width() / 3);
    const QRect bar(key.center().x() - barWidth / 2, at(record.maximum), barWidth, qMax(2, at(record.minimum) - at(record.maximum)));
    const QColor ink = InkOn(fill);
    painter.fillRect(bar, ink);
    if (AlwaysAtMaximum(record)) {
        // Such a key is filled like any loud one: the mark is a large "!" below the bar (which
        // such a key has at its top), on a white key's free part.
        QFont bold = font();
        bold.setBold(true);
        bold.setPixelSize(QFontInfo(font()).pixelSize() + 4);
        painter.setFont(bold);
        painter.setPen(ink);
        const QRect mark(key.left(), top + 4, key.width(), bottom - top - 4);
        painter.drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
    }
}
