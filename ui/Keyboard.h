// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <array>

#include "capture/KeyTally.h"
#include "ui/AccessibleItems.h"

// A piano keyboard of the 128 MIDI notes (C-1 to G9), each octave labelled below its keys. A
// struck key is filled with a colour for its mean velocity, from dark purple (soft) to yellow
// (hard), and shows a bar from its least to its greatest velocity; a key never struck is hatched,
// and one always struck at the maximum is marked "!". A click on a key is told. Interface thread only.
class Keyboard : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    explicit Keyboard(QWidget* parent = nullptr);

    // Shows these records (note 0..127); repaints only if they differ from those shown.
    void SetRecords(const std::array<KeyRecord, 128>& records);
    const std::array<KeyRecord, 128>& Records() const { return shown; }

    // The key's area in the widget; black keys lie over the white ones.
    QRect KeyRect(int note) const;
    // The key at this point of the widget, or -1.
    int KeyAt(QPoint point) const;
    static bool IsBlackKey(int note);
    // The label of an octave (-1..9), e.g. "C4", and the area for its text below the keys, from
    // just after its C's left edge to the next C.
    static QString OctaveLabel(int octave);
    QRect OctaveLabelRect(int octave) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int AccessibleItemCount() const override { return 128; }
    QString AccessibleItemName(int item) const override;
    QString AccessibleItemDescription(int item) const override;
    QRect AccessibleItemRect(int item) const override { return KeyRect(item); }

signals:
    // The user clicked this key (0..127).
    void KeyClicked(int note);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PaintKey(QPainter& painter, int note) const;

    std::array<KeyRecord, 128> shown{};
};

// What a key's record says in words, e.g. "3 hits, velocity 40 to 90, mean 61.33"; "not played";
// with ", always at maximum" for such a key.
QString DescribeKey(const KeyRecord& record);
