// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Appearance.h"

#include <QShowEvent>
#include <QWidget>

// Liberation Sans comes close to the widths the windows were laid out for; the others are
// fallbacks on machines without it.
QFont SansFont(int pixelHeight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}

QFont FixedFont(int pixelHeight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(pixelHeight);
    return font;
}

void WidenToFitText(QWidget* control)
{
    const int needed = control->sizeHint().width();
    if (needed > control->width())
        control->resize(needed, control->height());
}

void CentreOverParentAtFirstShow(QWidget* window, const QShowEvent* event, bool& shownBefore)
{
    if (shownBefore || event->spontaneous())
        return;
    shownBefore = true;
    QRect frame = window->frameGeometry();
    frame.moveCenter(window->parentWidget()->frameGeometry().center());
    window->move(frame.topLeft());
}
