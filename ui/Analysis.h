// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui_Analysis.h"

// The analysis window: the views that follow the notes as they come, one tab each. It opens
// beside the main window, making room there the first time, and stays where the user puts it
// after that. It is designed at the size its widest view needs; narrower, as beside the main
// window on a small screen, a view scrolls, down to the window's least width of 480 pixels.
// Escape or its close button only hide it. Interface thread only.
class TfrmAnalysis : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAnalysis(QWidget* parent);

    // Adds a view as the last tab, named by its title, as it is also told to assistive technology.
    void AddPage(QWidget* page);
    // Shows the window on this view's tab and brings it to the front.
    void ShowPage(QWidget* page);
    // Turns to this view's tab.
    void TurnTo(QWidget* page);
    // The view on the tab shown.
    QWidget* CurrentPage() const;

    QTabWidget& PageControl1() { return *ui.PageControl1; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TfrmAnalysis ui;
    bool shownBefore = false;
};
