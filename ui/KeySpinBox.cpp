// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/KeySpinBox.h"

#include <QRegularExpression>

#include "results/NoteName.h"

namespace {

// The note of a name within the box's range, or none.
std::optional<int> NoteIn(const QSpinBox& box, const QString& text)
{
    const std::optional<int> note = NoteNumber(text.toStdString());
    return note && *note >= box.minimum() && *note <= box.maximum() ? note : std::nullopt;
}

}  // namespace

KeySpinBox::KeySpinBox(QWidget* parent) : QSpinBox(parent) {}

QValidator::State KeySpinBox::validate(QString& input, int& pos) const
{
    if (const QValidator::State number = QSpinBox::validate(input, pos); number != QValidator::Invalid)
        return number;
    if (NoteIn(*this, input))
        return QValidator::Acceptable;
    // A name begun: its letter, a sharp or flat, the minus of octave -1.
    static const QRegularExpression begun(QStringLiteral("^[A-Ga-g][#b]?-?$"));
    return begun.match(input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

int KeySpinBox::valueFromText(const QString& text) const
{
    const std::optional<int> note = NoteIn(*this, text);
    return note ? *note : QSpinBox::valueFromText(text);
}
