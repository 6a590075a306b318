// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Appearance.h"

#include <QScreen>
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
    // The hint depends on font and text, so set both before calling. A control 80 wide that needs
    // 95 becomes 95; one that needs 60 stays at 80.
    const int needed = control->sizeHint().width();
    if (needed > control->width())
        control->resize(needed, control->height());
}

void CentreOverParentAtFirstShow(QWidget* window, const QShowEvent* event, bool& shownBefore)
{
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and do not use up the first show.
    if (shownBefore || event->spontaneous())
        return;
    shownBefore = true;
    QRect frame = window->frameGeometry();
    // The window must have a parent. Frames are used throughout because move() places the frame's
    // corner, not the content's.
    frame.moveCenter(window->parentWidget()->frameGeometry().center());
    window->move(frame.topLeft());
}

QPoint PlaceBeside(const QRect& parentFrame, const QSize& frame, const QRect& screen)
{
    // right() is the last pixel inside a QRect. With a screen of 0 to 1919 and a parent ending at
    // 1199, the room is 720, and a frame 700 wide starts at 1200.
    const int roomRight = screen.right() - parentFrame.right();
    const int roomLeft = parentFrame.left() - screen.left();
    int x = 0;
    if (roomRight >= frame.width())
        x = parentFrame.right() + 1;
    else if (roomLeft >= frame.width())
        x = parentFrame.left() - frame.width();
    else
        x = roomRight >= roomLeft ? screen.right() + 1 - frame.width() : screen.left();
    // Level with the parent's top unless the bottom would leave the screen: bottom 1079, height
    // 600 and parent top 700 give 480.
    const int y = qMin(parentFrame.top(), screen.bottom() + 1 - frame.height());
    // A frame larger than the screen keeps its left and top edges in sight.
    return {qMax(x, screen.left()), qMax(y, screen.top())};
}

void PlaceBesideParentAtFirstShow(QWidget* window, const QShowEvent* event, bool& shownBefore)
{
    if (shownBefore || event->spontaneous())
        return;
    shownBefore = true;
    const QWidget* parent = window->parentWidget();
    if (const QScreen* screen = parent->screen())
        window->move(PlaceBeside(parent->frameGeometry(), window->frameGeometry().size(), screen->availableGeometry()));
}
