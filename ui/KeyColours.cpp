// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/KeyColours.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Matplotlib's viridis at nine even steps; the colours between are interpolated.
constexpr std::array<QRgb, 9> Viridis = {0x440154, 0x472D7B, 0x3B528B, 0x2C728E, 0x21908C,
                                         0x27AD81, 0x5DC863, 0xAADC32, 0xFDE725};

// Undoes the sRGB gamma: a channel 0..255 becomes linear light 0..1. Channels up to 10 take the
// straight part, as 10 / 255 is 0.039; from 11 the power applies.
double Linear(int channel)
{
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

}  // namespace

QColor MeanVelocityColour(double mean)
{
    // Mean 1 lands at position 0, 64 at 4 and 127 at 8; means outside 1..127 take the end colours.
    const double position = std::clamp((mean - 1.0) / 126.0, 0.0, 1.0) * (Viridis.size() - 1);
    // At position 8 the step stays 7 and the fraction becomes 1, so step + 1 remains inside the
    // table.
    const auto step = std::min(static_cast<std::size_t>(position), Viridis.size() - 2);
    const double fraction = position - static_cast<double>(step);
    const QColor from(Viridis[step]);
    const QColor to(Viridis[step + 1]);
    const auto mix = [fraction](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * fraction)); };
    return {mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue())};
}

double RelativeLuminance(const QColor& colour)
{
    return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) + 0.0722 * Linear(colour.blue());
}

// Black stands out more wherever its contrast ratio, (L + 0.05) / 0.05, beats white's, 1.05 / (L + 0.05).
QColor InkOn(const QColor& fill)
{
    const double luminance = RelativeLuminance(fill);
    // The two ratios cross-multiplied; black wins above a luminance of about 0.179.
    return (luminance + 0.05) * (luminance + 0.05) > 1.05 * 0.05 ? QColor(Qt::black) : QColor(Qt::white);
}
