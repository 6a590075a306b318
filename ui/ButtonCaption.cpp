// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ButtonCaption.h"

#include <QImage>
#include <QPushButton>
#include <utility>

namespace {

// The smallest part of a glyph that holds all its visible pixels.
QPixmap WithoutTransparentBorder(const QPixmap& glyph)
{
    const QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    QRect visible;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                visible |= QRect(x, y, 1, 1);
    return visible.isEmpty() ? glyph : glyph.copy(visible);
}

// Whether a caption and a glyph fit the button: the glyph, the 4 pixels Qt's styles leave between
// glyph and caption, the caption, and the frame with a pixel's gap on either side.
bool Fit(const QPushButton* button, const QString& caption, const QPixmap& glyph)
{
    return glyph.width() + 4 + button->fontMetrics().boundingRect(caption).width() + 2 * 2 <= button->width();
}

}  // namespace

void FitCaptionAndGlyph(QPushButton* button, const QPixmap& glyph, const QString& shorter)
{
    const QPixmap trimmed = WithoutTransparentBorder(glyph);
    const std::pair<QString, QPixmap> choices[] = {
        {button->text(), glyph}, {button->text(), trimmed}, {shorter, glyph}, {shorter, trimmed}};
    const auto* chosen = std::begin(choices);
    while (chosen + 1 != std::end(choices) && !Fit(button, chosen->first, chosen->second))
        ++chosen;
    button->setText(chosen->first);
    button->setIcon(QIcon(chosen->second));
    button->setIconSize(chosen->second.size());
}
