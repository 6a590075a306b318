// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "ui_Interface.h"

// The dialog that lists the MIDI inputs and stores the chosen one's list index as the
// device to open. Scans again each time it is shown. Interface thread only.
class TInterfaceForm : public QDialog {
    Q_OBJECT
public:
    explicit TInterfaceForm(QWidget* parent);

    // The text of the list's entry at its current index; empty when none is selected.
    QString CurrentEntryText() const;

    // The dialog is being shown: scan and fill the list.
    void FormShow();
    // OK: the list's current index becomes the device to open.
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectEntryMatchingText(const QString& text);

    Ui::TInterfaceForm ui;
    bool shownBefore = false;
};

extern TInterfaceForm* InterfaceForm;
