// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

#include <QPoint>
#include <QRect>

class QShowEvent;
class QWidget;

// The faces of the windows: a proportional sans-serif face for windows and cells and a
// fixed-pitch face for the report, at heights in pixels (scaled with the screen).
QFont SansFont(int pixelHeight);
QFont FixedFont(int pixelHeight);

// Centres a secondary window over its parent the first time it is shown, and leaves it where the
// user put it after that; call from its showEvent.
void CentreOverParentAtFirstShow(QWidget* window, const QShowEvent* event, bool& shownBefore);

// Where a frame of this size goes beside the parent's frame on this screen area: to the right,
// else to the left; where neither side has room, against the screen's edge on the roomier side.
QPoint PlaceBeside(const QRect& parentFrame, const QSize& frame, const QRect& screen);

// Where a parent's frame and a window's frame that adds to it go, the first time the window is
// shown, so that the window covers as little of its parent as it can.
struct PlacesBeside {
    QRect parent;
    QRect window;
};
// Where its designed width fits beside the parent, the window goes there (as PlaceBeside says)
// and the parent stays. Where it fits on neither side, the parent moves to the screen's edge
// away from its roomier side (the right one for a parent about centred) and the window takes
// the room that leaves beside it, down to its least width; narrower room than that, and the
// window keeps its least width against the screen's far edge. Either way it is as tall as
// designed, within the screen's height but never below its least height.
PlacesBeside PlaceBesideMakingRoom(const QRect& parentFrame, const QSize& designed, const QSize& least, const QRect& screen);
// Places a window that adds to its parent as PlaceBesideMakingRoom says, moving the parent, the
// first time it is shown, and leaves both where the user puts them after that; call from its
// showEvent. Where the platform places windows itself (Wayland), the moves do nothing, and the
// window still takes a size that leaves room for it beside its parent.
void PlaceBesideParentMakingRoomAtFirstShow(QWidget* window, const QShowEvent* event, bool& shownBefore);

// Widens a control whose text would be clipped at its designed width in the face in use;
// its place stays as designed.
void WidenToFitText(QWidget* control);
