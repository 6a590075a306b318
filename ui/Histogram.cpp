// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Histogram.h"

#include <QLocale>
#include <QShowEvent>

#include "ui/Appearance.h"

// Shows the velocity tally as a chart and as figures. Refresh reads the tally, compares it with
// the counts the chart holds and, if they differ, updates the chart and the labels together. The
// constructor fills the labels itself, because Refresh skips counts equal to the chart's.
TfrmHistogram::TfrmHistogram(QWidget* parent) : QWidget(parent)
{
    ui.setupUi(this);
    setFont(SansFont(11));
    connect(ui.rbLinear, &QRadioButton::toggled, this, [this](bool linear) { ui.Chart1->SetLogarithmic(!linear); });
    ShowStatistics(ui.Chart1->Counts());
}

void TfrmHistogram::Refresh()
{
    // Nothing is read while out of sight; showEvent catches up.
    if (!isVisible())
        return;
    const VelocityCounts counts = ReadVelocityCounts(velocityTally);
    if (counts == ui.Chart1->Counts())
        return;
    ui.Chart1->SetCounts(counts);
    // Entry 0 of the counts holds the note-offs, so they get a label of their own.
    ui.lblNoteOffs->setText(tr("Note-offs (velocity 0): %1").arg(counts[0]));
    ShowStatistics(counts);
}

void TfrmHistogram::ShowStatistics(const VelocityCounts& counts)
{
    const VelocityStatistics statistics = ComputeVelocityStatistics(counts);
    const bool none = statistics.count == 0;
    // Without hits these figures have no meaning, so they read "-"; the two counts still show 0.
    const auto whole = [none](std::uint64_t value) { return none ? QStringLiteral("-") : QString::number(value); };
    // In the decimal sign of the user's locale.
    const auto decimal = [none](double value) { return none ? QStringLiteral("-") : QLocale().toString(value, 'f', 2); };
    ui.valCount->setText(QString::number(statistics.count));
    ui.valMinimum->setText(whole(static_cast<std::uint64_t>(statistics.minimum)));
    ui.valMaximum->setText(whole(static_cast<std::uint64_t>(statistics.maximum)));
    ui.valMean->setText(decimal(statistics.mean));
    ui.valMedian->setText(decimal(statistics.median));
    ui.valStandardDeviation->setText(decimal(statistics.standardDeviation));
    ui.valMostFrequent->setText(whole(static_cast<std::uint64_t>(statistics.mostFrequent)));
    ui.valUniqueVelocities->setText(QString::number(statistics.uniqueVelocities));
}

// The name must be that of a label in this view, as the result of the search is used unchecked.
QString TfrmHistogram::StatisticText(const char* name) const
{
    return findChild<QLabel*>(QString::fromLatin1(name))->text();
}

void TfrmHistogram::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
}
