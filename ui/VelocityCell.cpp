// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/VelocityCell.h"

#include <QPainter>

#include "ui/Appearance.h"

namespace {

constexpr int CellWidth = 35;
constexpr int CellHeight = 25;

QRect CellGeometry(int velocity)
{
    const int row = velocity / 16;
    const int column = velocity % 16;
    int left = 8 + 41 * column;
    // The grid was laid out by hand: below the first row the last column sits one pixel left.
    if (row > 0 && column == 15)
        left = 622;
    return {left, 8 + 31 * row, CellWidth, CellHeight};
}

}  // namespace

// A cast, not a dynamic property: the display tick asks every object of the main window at every
// tick, and a property is found by name only after all of QWidget's own.
int TagOf(const QObject* object)
{
    const auto* cell = qobject_cast<const VelocityCell*>(object);
    return cell != nullptr ? cell->Tag() : 0;
}

QString TwoHexDigits(int velocity) { return QStringLiteral("%1").arg(velocity, 2, 16, QLatin1Char('0')).toUpper(); }

VelocityCell::VelocityCell(int velocity, QWidget* parent) : QLabel(parent), tag(velocity == 0 ? OffCellTag : velocity)
{
    const QString hex = TwoHexDigits(velocity);
    setObjectName(QStringLiteral("V") + hex);
    setText(velocity == 0 ? tr("Off") : hex);
    setTextFormat(Qt::PlainText);
    setGeometry(CellGeometry(velocity));

    // An etched frame two pixels wide, then a one-pixel margin in the cell's own colour.
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setMidLineWidth(0);
    setMargin(1);
    setAlignment(Qt::AlignCenter);
    setFont(SansFont(13));
    setAccessibleName(velocity == 0 ? tr("Note off") : tr("Velocity %1 (hexadecimal %2)").arg(velocity).arg(hex));
    setAccessibleDescription(tr("not hit"));
    // The cell paints every pixel of itself, so nothing beneath it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VelocityCell::SetColours(const QColor& newBackground, const QColor& newText)
{
    if (newBackground == background && newText == textColour)
        return;
    background = newBackground;
    textColour = newText;
    setAccessibleDescription(background == Qt::white ? tr("not hit") : tr("hit"));
    update();
}

void VelocityCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background);
    drawFrame(&painter);
    painter.setPen(textColour);
    painter.setFont(font());
    painter.drawText(contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin())), alignment(), text());
}
