// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Application.h"

#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "ui/Data.h"
#include "ui/Interface.h"
#include "ui/Main.h"
#include "Version.h"

namespace {

const QString ApplicationTitle = QStringLiteral("Oxtarel Quorvath");

// Written by the signal handler, read by the event loop. Open for the rest of the process once
// made: a signal that comes before the loop runs or after it ends finds it there.
int signalPipe[2] = {-1, -1};
bool stopRequested = false;

void OnSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void CatchStopSignals()
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // The icons are linked in from a static library, which drops them unless asked for.
    Q_INIT_RESOURCE(resources);
    setApplicationName(ApplicationTitle);
    setApplicationVersion(QString::fromLatin1(ProgramVersion));
    // Wayland's application id, and the name docks match the windows to their launcher by.
    setDesktopFileName(QStringLiteral("org.oxtarel.Quorvath"));
    QIcon icon;
    for (int size : {48, 32, 24, 16})
        icon.addFile(QStringLiteral(":/icons/oxtarel-quorvath-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    if (englishPlurals.load(QStringLiteral("oxtarel-quorvath_en"), QStringLiteral(":/i18n")))
        installTranslator(&englishPlurals);

    CatchStopSignals();
    if (signalPipe[0] >= 0) {
        signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier, &QSocketNotifier::activated, this, &Application::CloseOnSignal);
    }
    // A logout ends the session through the application, not through the windows.
    connect(this, &QGuiApplication::commitDataRequest, this, [] { closeAllWindows(); });
}

// The signals stay caught: one that comes while the program ends is written to the pipe and
// goes unread, and the program ends as it was going to.
Application::~Application() { delete signalNotifier; }

bool Application::StopRequested() { return stopRequested; }

void Application::CloseOnSignal()
{
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    stopRequested = true;
    closeAllWindows();
    // Ends the main loop even if a window refused to close. Before the main loop runs, as
    // under a box shown at start-up, this does nothing: StopRequested keeps the loop from starting.
    quit();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

void Application::ShowException(std::exception_ptr exception)
{
    QString message;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void CreateForms()
{
    frmMain = new TfrmMain;
    InterfaceForm = new TInterfaceForm(frmMain);
    frmData = new TfrmData(frmMain);
}

void DestroyForms()
{
    delete frmMain;  // owns the other two
    frmMain = nullptr;
    InterfaceForm = nullptr;
    frmData = nullptr;
}
