// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the program for the performance report: when QUORVATH_PROBE is "open", chooses
// "Select/Open MIDI IN" once the event loop runs, takes the dialog's first entry with OK, and
// prints "opened" and the status panel's input label. Nothing of it runs after that.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <cstdio>

#include "ui/Interface.h"
#include "ui/Main.h"

namespace {

void AnswerTheDialogWithItsFirstEntry()
{
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        auto* dialog = qobject_cast<TInterfaceForm*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        dialog->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(0);
        dialog->findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
    });
    poll->start();
}

void OpenFirstInput()
{
    AnswerTheDialogWithItsFirstEntry();
    frmMain->findChild<QAction*>(QStringLiteral("mnuMIDIInterface"))->trigger();
    std::printf("opened %s\n", qPrintable(frmMain->PanelText(0)));
    std::fflush(stdout);
}

void InstallOpenFirstInputProbe()
{
    if (qgetenv("QUORVATH_PROBE") == "open")
        QTimer::singleShot(0, QCoreApplication::instance(), OpenFirstInput);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallOpenFirstInputProbe)
