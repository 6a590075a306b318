// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TitleBarRoom.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// Qt's own title bar (its "bradient" decoration, the one Qt 6.4 brings) keeps 77 pixels at the
// right for its three buttons (minimise, maximise, close, whatever the window allows) and draws
// the title at 14 pixels in the application's face, placed as if centred over the whole window;
// its first drawing places it by its width in the application's face at that face's own size.
constexpr int ButtonsRoom = 77;
constexpr int TitlePixels = 14;

bool TitleBarDrawnByQt(const QWindow& window)
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && window.frameMargins().top() > 0;
}

void Widen(QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (handle == nullptr || !TitleBarDrawnByQt(*handle))
        return;
    const QString title = window->windowTitle();
    QFont drawn = QGuiApplication::font();
    drawn.setPixelSize(TitlePixels);
    const int width = QFontMetrics(drawn).boundingRect(title).width();
    const int placedBy = std::min(width, QFontMetrics(QGuiApplication::font()).boundingRect(title).width());
    // The title starts half the window's width less half placedBy from the left and must end
    // ButtonsRoom from the right.
    const QMargins frame = handle->frameMargins();
    const int needed = 2 * width - placedBy + 2 * ButtonsRoom - frame.left() - frame.right();
    if (needed <= window->width())
        return;
    const int shift = (needed - window->width()) / 2;
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->move(control->x() + shift, control->y());
    window->setFixedWidth(needed);
}

}  // namespace

// The decoration is made as the window is shown, after its showEvent.
void MakeRoomForTitle(QWidget* window) { QTimer::singleShot(0, window, [window] { Widen(window); }); }
