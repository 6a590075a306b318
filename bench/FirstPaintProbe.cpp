// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the program and into the bare main window that the performance report compares it
// with. Prints "painted" on standard output once the first main window has painted, and then quits
// when QUORVATH_PROBE is "startup"; otherwise the program runs on as usual.
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <cstdio>

namespace {

class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QMainWindow*>(watched) != nullptr) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued: the window and its children finish painting first.
            QMetaObject::invokeMethod(this, &FirstPaintProbe::Painted, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Painted()
    {
        std::printf("painted\n");
        std::fflush(stdout);
        if (qgetenv("QUORVATH_PROBE") == "startup")
            QCoreApplication::quit();
    }
};

void InstallFirstPaintProbe()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintProbe)
