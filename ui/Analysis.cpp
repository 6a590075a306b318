// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Analysis.h"

#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>

#include "ui/Appearance.h"

TfrmAnalysis::TfrmAnalysis(QWidget* parent) : QWidget(parent, Qt::Window)
{
    ui.setupUi(this);
    setFont(SansFont(11));
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);
}

// Where the window is narrower than a view needs, as beside the main window on a small screen or
// in a language of longer words, the view scrolls: the window never has to grow over the grid.
void TfrmAnalysis::AddPage(QWidget* page)
{
    // A page is no window: without a name of its own, assistive technology would name it by nothing.
    page->setAccessibleName(page->windowTitle());
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    ui.PageControl1->addTab(area, page->windowTitle());
}

void TfrmAnalysis::ShowPage(QWidget* page)
{
    TurnTo(page);
    show();
    raise();
    activateWindow();
}

void TfrmAnalysis::TurnTo(QWidget* page)
{
    for (int tab = 0; tab < ui.PageControl1->count(); ++tab)
        if (static_cast<QScrollArea*>(ui.PageControl1->widget(tab))->widget() == page)
            ui.PageControl1->setCurrentIndex(tab);
}

QWidget* TfrmAnalysis::CurrentPage() const { return static_cast<QScrollArea*>(ui.PageControl1->currentWidget())->widget(); }

void TfrmAnalysis::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceBesideParentMakingRoomAtFirstShow(this, event, shownBefore);
}
