#include "ui/VelocityCell.h"

#include "ui/Appearance.h"

namespace {

const char* const TagProperty = "tag";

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

void SetColours(QLabel* cell, Qt::GlobalColor background, Qt::GlobalColor text)
{
    QPalette palette = cell->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    cell->setPalette(palette);
}

}  // namespace

int TagOf(const QObject* object) { return object->property(TagProperty).toInt(); }

QString TwoHexDigits(int velocity) { return QStringLiteral("%1").arg(velocity, 2, 16, QLatin1Char('0')).toUpper(); }

VelocityCell::VelocityCell(int velocity, QWidget* parent) : QLabel(parent)
{
    const QString hex = TwoHexDigits(velocity);
    setObjectName(QStringLiteral("V") + hex);
    setProperty(TagProperty, velocity == 0 ? OffCellTag : velocity);
    setText(velocity == 0 ? QStringLiteral("Off") : hex);
    setTextFormat(Qt::PlainText);
    setGeometry(CellGeometry(velocity));

    // An etched frame two pixels wide, then a one-pixel margin in the cell's own colour.
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setMidLineWidth(0);
    setMargin(1);
    setAlignment(Qt::AlignCenter);
    setFont(SansFont(13));
    setAutoFillBackground(true);
    ShowNotHit();
}

bool VelocityCell::IsHit() const { return palette().color(QPalette::Window) != QColor(Qt::white); }

void VelocityCell::ShowHit() { SetColours(this, Qt::black, Qt::white); }

void VelocityCell::ShowNotHit() { SetColours(this, Qt::white, Qt::black); }
