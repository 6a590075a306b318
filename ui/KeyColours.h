// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// The colour of a key's mean velocity (1..127), on the viridis scale: dark purple (soft) through
// blue and green to yellow (hard). Its lightness rises with the velocity, so that the scale reads
// the same without telling hues apart. Any thread.
QColor MeanVelocityColour(double mean);

// The relative luminance of a colour on the sRGB screen, 0 (black) to 1 (white). Any thread.
double RelativeLuminance(const QColor& colour);

// Black or white, whichever stands out more against this fill. Any thread.
QColor InkOn(const QColor& fill);
