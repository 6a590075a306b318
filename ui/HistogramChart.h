// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineSeries>
#include <QChartView>
#include <QLogValueAxis>
#include <QValueAxis>

#include "results/VelocityStatistics.h"
#include "ui/AccessibleItems.h"

// A bar chart of the hits of each sounding velocity 1..127, on a linear or logarithmic count
// axis. Interface thread only.
class HistogramChart : public QChartView, public AccessibleItems {
    Q_OBJECT
public:
    explicit HistogramChart(QWidget* parent = nullptr);
    ~HistogramChart() override;

    // Shows these counts (index 0, the note-offs, is not drawn); changes the bars only if the
    // counts differ from those shown.
    void SetCounts(const VelocityCounts& counts);
    const VelocityCounts& Counts() const { return shown; }

    void SetLogarithmic(bool logarithmic);
    bool IsLogarithmic() const { return logarithmic; }

    // The tops of the bars, two points a velocity 1..127 (its left and right edge at its
    // height); on the logarithmic axis an empty bar lies at the axis's lowest value.
    const QLineSeries& Tops() const { return *tops; }

    int AccessibleItemCount() const override { return 127; }
    QString AccessibleItemName(int item) const override;
    QString AccessibleItemDescription(int item) const override;
    QRect AccessibleItemRect(int item) const override;

private:
    void FitCountAxis();
    // The height of a bar of this many hits on the axis in use.
    double BarValue(std::uint32_t hits) const;
    void ShowBars();

    VelocityCounts shown{};
    QLineSeries* tops;
    QLineSeries* bottoms;
    QValueAxis* velocityAxis;
    QValueAxis* linearAxis;
    QLogValueAxis* logAxis;
    bool logarithmic = false;
};
