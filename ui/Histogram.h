// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui/HistogramChart.h"
#include "ui_Histogram.h"

// The velocity histogram view: a bar chart of the hits per sounding velocity, the note-offs
// apart as a figure, and the statistics of the sounding note-ons. It follows the velocity tally
// while it is in sight. Interface thread only.
class TfrmHistogram : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHistogram(QWidget* parent);

    // Shows the velocity tally as it is now, if the view is in sight; changes nothing if the
    // counts are those shown.
    void Refresh();

    HistogramChart& Chart1() { return *ui.Chart1; }
    // The statistics value label of the given name, e.g. "valMedian".
    QString StatisticText(const char* name) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowStatistics(const VelocityCounts& counts);

    Ui::TfrmHistogram ui;
};
