// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HistogramChart.h"

#include <QAreaSeries>
#include <algorithm>
#include <cmath>

namespace {

// The bottom of the logarithmic axis, below a count of 1. An empty bar lies there, as a
// logarithmic axis has no place for 0.
constexpr double LogAxisFloor = 0.5;

}  // namespace

// The bars are one area between a stepped outline of their tops and the axis: a bar series
// would draw from 0, which a logarithmic axis cannot place.
HistogramChart::HistogramChart(QWidget* parent) : QChartView(parent)
{
    InstallAccessibleItemsFactory();
    setAccessibleName(tr("Hits per velocity"));
    setRenderHint(QPainter::Antialiasing, false);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);

    // The area series draws its outlines but does not own them.
    tops = new QLineSeries(this);
    bottoms = new QLineSeries(this);
    auto* area = new QAreaSeries(tops, bottoms);
    area->setColor(QColor(0, 120, 200));
    area->setBorderColor(QColor(0, 80, 150));
    ShowBars();
    chart->addSeries(area);

    velocityAxis = new QValueAxis;
    velocityAxis->setRange(0.5, 127.5);
    velocityAxis->setTickType(QValueAxis::TicksDynamic);
    velocityAxis->setTickAnchor(0);
    velocityAxis->setTickInterval(16);
    velocityAxis->setLabelFormat(QStringLiteral("%d"));
    velocityAxis->setTitleText(tr("Velocity"));
    chart->addAxis(velocityAxis, Qt::AlignBottom);
    area->attachAxis(velocityAxis);

    linearAxis = new QValueAxis;
    linearAxis->setTickType(QValueAxis::TicksDynamic);
    linearAxis->setTickAnchor(0);
    linearAxis->setLabelFormat(QStringLiteral("%d"));
    linearAxis->setTitleText(tr("Hits"));
    logAxis = new QLogValueAxis;
    logAxis->setLabelFormat(QStringLiteral("%g"));
    logAxis->setTitleText(tr("Hits"));
    chart->addAxis(linearAxis, Qt::AlignLeft);
    area->attachAxis(linearAxis);
    FitCountAxis();
    // The view made a chart of its own, which it lets go of rather than frees.
    QChart* made = this->chart();
    setChart(chart);
    delete made;
}

// The chart owns the count axis it shows; the other one is ours.
HistogramChart::~HistogramChart() { delete (logarithmic ? static_cast<QAbstractAxis*>(linearAxis) : logAxis); }

double HistogramChart::BarValue(std::uint32_t hits) const { return logarithmic && hits == 0 ? LogAxisFloor : hits; }

// Both outlines in one replacement each: the chart lays itself out once, not per bar.
void HistogramChart::ShowBars()
{
    QList<QPointF> top;
    QList<QPointF> bottom;
    top.reserve(254);
    const double floor = BarValue(0);
    for (int velocity = 1; velocity < 128; ++velocity) {
        const double height = BarValue(shown[static_cast<std::size_t>(velocity)]);
        top << QPointF(velocity - 0.5, height) << QPointF(velocity + 0.5, height);
    }
    bottom << QPointF(0.5, floor) << QPointF(127.5, floor);
    tops->replace(top);
    bottoms->replace(bottom);
}

void HistogramChart::SetCounts(const VelocityCounts& counts)
{
    if (counts == shown)
        return;
    const bool barsChanged = !std::equal(counts.begin() + 1, counts.end(), shown.begin() + 1);
    shown = counts;
    if (!barsChanged)
        return;
    ShowBars();
    FitCountAxis();
}

void HistogramChart::SetLogarithmic(bool useLog)
{
    if (useLog == logarithmic)
        return;
    logarithmic = useLog;
    QAbstractSeries* series = chart()->series().constFirst();
    QAbstractAxis* from = logarithmic ? static_cast<QAbstractAxis*>(linearAxis) : logAxis;
    QAbstractAxis* to = logarithmic ? static_cast<QAbstractAxis*>(logAxis) : linearAxis;
    // The series' range and points pass to the new axis when they meet, and a logarithmic one
    // cannot take 0: no 0 may be left on the series while a logarithmic axis is, or is to be, on it.
    if (logarithmic) {
        linearAxis->setMin(LogAxisFloor);
        ShowBars();
    }
    series->detachAxis(from);
    chart()->removeAxis(from);
    FitCountAxis();
    chart()->addAxis(to, Qt::AlignLeft);
    series->attachAxis(to);
    if (!logarithmic)
        ShowBars();
}

void HistogramChart::FitCountAxis()
{
    const std::uint32_t most = std::max<std::uint32_t>(1, *std::max_element(shown.begin() + 1, shown.end()));
    if (logarithmic) {
        logAxis->setRange(LogAxisFloor, std::pow(10.0, std::ceil(std::log10(most + 1.0))));
        return;
    }
    // Whole counts at 1, 2 or 5 times a power of ten apart, at most five steps to the top.
    double step = 1;
    for (double power = 1; step * 5 < most; power *= 10)
        step = most <= 5 * 2 * power ? 2 * power : most <= 5 * 5 * power ? 5 * power : 10 * power;
    linearAxis->setTickInterval(step);
    linearAxis->setRange(0, std::ceil(most / step) * step);
}

QString HistogramChart::AccessibleItemName(int item) const { return tr("Velocity %1").arg(item + 1); }

QString HistogramChart::AccessibleItemDescription(int item) const
{
    const std::uint32_t hits = shown[static_cast<std::size_t>(item + 1)];
    return QStringLiteral("%1 %2").arg(hits).arg(hits == 1 ? tr("hit") : tr("hits"));
}

QRect HistogramChart::AccessibleItemRect(int item) const
{
    const QRectF plot = chart()->plotArea();
    const double width = plot.width() / 127.0;
    const QRectF bar(plot.left() + item * width, plot.top(), width, plot.height());
    return mapFromScene(bar).boundingRect();
}
