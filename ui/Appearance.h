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

// Places a window that adds to its parent beside it, where the parent's screen has room, the
// first time it is shown, and leaves it where the user put it after that; call from its showEvent.
void PlaceBesideParentAtFirstShow(QWidget* window, const QShowEvent* event, bool& shownBefore);
// Where a frame of this size goes beside the parent's frame on this screen area: to the right,
// else to the left; where neither side has room, against the screen's edge on the roomier side.
QPoint PlaceBeside(const QRect& parentFrame, const QSize& frame, const QRect& screen);

// Widens a control whose text would be clipped at its designed width in the face in use;
// its place stays as designed.
void WidenToFitText(QWidget* control);
