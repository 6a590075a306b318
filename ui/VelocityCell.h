// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// The tag of a velocity cell: its velocity 1..127, or OffCellTag for the note-off cell.
// No other object of a window carries a non-zero tag.
inline constexpr int OffCellTag = 128;

// The tag of any object: 0 unless it is a velocity cell.
int TagOf(const QObject* object);

// A velocity as two upper-case hexadecimal digits, as cell names and captions show it.
QString TwoHexDigits(int velocity);

// One cell of the velocity grid: white until its velocity is hit, then black. Its background
// colour is its only state.
class VelocityCell : public QLabel {
    Q_OBJECT
public:
    // The cell for a velocity 0..127, named, tagged, captioned in hexadecimal and placed in the grid.
    VelocityCell(int velocity, QWidget* parent);

    // Its velocity 1..127, or OffCellTag.
    int Tag() const { return tag; }
    QColor BackgroundColour() const { return background; }
    QColor TextColour() const { return textColour; }
    // Sets both colours and repaints the cell if they changed.
    void SetColours(const QColor& newBackground, const QColor& newText);

protected:
    // Painted by hand: a palette change per cell would cost far more than the painting.
    void paintEvent(QPaintEvent* event) override;

private:
    const int tag;
    QColor background = Qt::white;
    QColor textColour = Qt::black;
};
