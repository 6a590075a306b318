// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

class QWidget;

// The faces of the windows: a proportional sans-serif face for windows and cells and a
// fixed-pitch face for the report, at heights in pixels (scaled with the screen).
QFont SansFont(int pixelHeight);
QFont FixedFont(int pixelHeight);

// Widens a control whose text would be clipped at its designed width in the face in use;
// its place stays as designed.
void WidenToFitText(QWidget* control);
