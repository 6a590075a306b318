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

// Measures the size hint in the control's current font, so the font must be set first. It only
// ever widens: a control with room to spare keeps its width.
void WidenToFitText(QWidget* control)
{
    const int needed = control->sizeHint().width();
    if (needed > control->width())
        control->resize(needed, control->height());
}

void CentreOverParentAtFirstShow(QWidget* window, const QShowEvent* event, bool& shownBefore)
{
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // must neither move the window nor use up its first show.
    if (shownBefore || event->spontaneous())
        return;
    shownBefore = true;
    QRect frame = window->frameGeometry();
    frame.moveCenter(window->parentWidget()->frameGeometry().center());
    window->move(frame.topLeft());
}

// QRect's right() and bottom() are the last pixels inside, hence the ones added. On a screen 0 to
// 1919 wide, a parent ending at 1199 leaves 720 pixels, so a frame 700 wide starts at 1200.
QPoint PlaceBeside(const QRect& parentFrame, const QSize& frame, const QRect& screen)
{
    const int roomRight = screen.right() - parentFrame.right();
    const int roomLeft = parentFrame.left() - screen.left();
    int x = 0;
    if (roomRight >= frame.width())
        x = parentFrame.right() + 1;
    else if (roomLeft >= frame.width())
        x = parentFrame.left() - frame.width();
    else
        x = roomRight >= roomLeft ? screen.right() + 1 - frame.width() : screen.left();
    const int y = qMin(parentFrame.top(), screen.bottom() + 1 - frame.height());
    // Applied last, so a frame larger than the screen keeps its top left corner in sight.
    return {qMax(x, screen.left()), qMax(y, screen.top())};
}

namespace {

// A parent centred before it had a frame lies off the centre by up to a frame's width: still,
// for the side its window goes to, it counts as centred.
constexpr int CentredWithin = 32;

}  // namespace

PlacesBeside PlaceBesideMakingRoom(const QRect& parentFrame, const QSize& designed, const QSize& least, const QRect& screen)
{
    const auto roomRight = [&screen](const QRect& parent) { return screen.right() - parent.right(); };
    const auto roomLeft = [&screen](const QRect& parent) { return parent.left() - screen.left(); };
    QRect parent = parentFrame;
    if (qMax(roomRight(parent), roomLeft(parent)) < designed.width()) {
        // With 550 pixels free on the right and 570 on the left, the parent still goes left, as
        // 582 is at least 570.
        if (roomRight(parent) + CentredWithin >= roomLeft(parent))
            parent.moveLeft(screen.left());
        else
            parent.moveRight(screen.right());
    }
    // Measured again, since the parent may have moved: one 800 wide, centred on 1920, had 560 on
    // either side and now leaves 1120 on one.
    const int room = qMax(roomRight(parent), roomLeft(parent));
    // The outer qMax lets the least size win over the room, so the window may then overlap its
    // parent.
    const QSize size(qMax(least.width(), qMin(designed.width(), room)),
                     qMax(least.height(), qMin(designed.height(), screen.height())));
    return {parent, QRect(PlaceBeside(parent, size, screen), size)};
}

void PlaceBesideParentMakingRoomAtFirstShow(QWidget* window, const QShowEvent* event, bool& shownBefore)
{
    if (shownBefore || event->spontaneous())
        return;
    // Set before the screen is looked up: without a screen, the placing is skipped for good.
    shownBefore = true;
    QWidget* parent = window->parentWidget();
    const QScreen* screen = parent->screen();
    if (screen == nullptr)
        return;
    // A window has no frame until it is first shown: it gets one like its parent's.
    const QRect parentFrame = parent->frameGeometry();
    const QRect parentClient = parent->geometry();
    const QSize frame(parentFrame.width() - parentClient.width(), parentFrame.height() - parentClient.height());
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    const PlacesBeside places
        = PlaceBesideMakingRoom(parentFrame, window->size() + frame, least + frame, screen->availableGeometry());
    parent->move(places.parent.topLeft());
    // The places include the frame, but resize() takes the size without it, while move() takes the
    // frame's corner.
    window->resize(places.window.size() - frame);
    window->move(places.window.topLeft());
}
