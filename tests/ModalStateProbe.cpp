// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the program for the tests that end it from a modal state. With QUORVATH_PROBE set
// to "modals" it prints "modal " and the title of each modal window as it comes up, also before
// the event loop runs. QUORVATH_PROBE_TRIGGER names a menu command (by its object name) to
// choose once the event loop runs, QUORVATH_PROBE_OPEN a device to open as the command line's
// --device does but from the running loop, and QUORVATH_PROBE_SAVE_TO the name every save dialog
// is answered with.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "ui/Main.h"
#include "ui/SaveFile.h"

namespace {

void ReportModalWindows()
{
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [last = static_cast<QWidget*>(nullptr)]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == last)
            return;
        last = modal;
        if (modal != nullptr) {
            std::printf("modal %s\n", qPrintable(modal->windowTitle()));
            std::fflush(stdout);
        }
    });
    poll->start();
}

void InstallModalStateProbe()
{
    if (qgetenv("QUORVATH_PROBE") != "modals")
        return;
    ReportModalWindows();
    if (const QString saveTo = qEnvironmentVariable("QUORVATH_PROBE_SAVE_TO"); !saveTo.isEmpty())
        ChooseSaveFile() = [saveTo](QWidget*, const QString&, const QString&, const QString&) { return saveTo; };
    if (const QString command = qEnvironmentVariable("QUORVATH_PROBE_TRIGGER"); !command.isEmpty())
        QTimer::singleShot(0, QCoreApplication::instance(), [command] { frmMain->findChild<QAction*>(command)->trigger(); });
    if (const QByteArray device = qgetenv("QUORVATH_PROBE_OPEN"); !device.isEmpty())
        QTimer::singleShot(0, QCoreApplication::instance(), [device] { frmMain->OpenInputNamed(device.toStdString()); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallModalStateProbe)
