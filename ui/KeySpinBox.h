// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSpinBox>

// A spin box of note numbers that also takes a note's name as the windows write it ("D2",
// "C#4") or with a flat ("Eb3"), and shows the number. Text that can become no note is refused
// as it is typed, as the numbers' validator refuses it. Interface thread only.
class KeySpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit KeySpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
};
