#pragma once

#include <QLabel>

// The tag of a velocity cell: its velocity 1..127, or OffCellTag for the note-off cell.
// No other object of a window carries a non-zero tag.
inline constexpr int OffCellTag = 128;

// The tag of any object: 0 unless it is a velocity cell.
int TagOf(const QObject* object);

// A velocity as two upper-case hexadecimal digits, as cell names and captions show it.
QString TwoHexDigits(int velocity);

// One cell of the velocity grid: white until its velocity is hit, then black.
class VelocityCell : public QLabel {
    Q_OBJECT
public:
    // The cell for a velocity 0..127, named, tagged, captioned in hexadecimal and placed in the grid.
    VelocityCell(int velocity, QWidget* parent);

    // Whether the cell shows its velocity as hit.
    bool IsHit() const;
    void ShowHit();
    void ShowNotHit();
};
