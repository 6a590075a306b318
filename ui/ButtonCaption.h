// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QString>

class QPushButton;

// Gives a push button of its designed width a caption and a glyph that fit it, the first that
// does of: the caption it has beside the glyph as drawn, the same beside the glyph without its
// transparent border, the shorter caption beside the one and then the other glyph. Call once the
// button's font is set.
void FitCaptionAndGlyph(QPushButton* button, const QPixmap& glyph, const QString& shorter);
