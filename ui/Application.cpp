// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Application.h"

#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "ui/Data.h"
#include "ui/Interface.h"
#include "ui/Main.h"
#include "Version.h"

namespace {

const QString ApplicationTitle = QStringLiteral("Oxtarel Quorvath");

// Written by the signal handler, read by the event loop.
int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // The icons are linked in from a static library, which drops them unless asked for.
    Q_INIT_RESOURCE(resources);
    setApplicationName(ApplicationTitle);
    setApplicationVersion(QString::fromLatin1(ProgramVersion));
    QIcon icon;
    for (int size : {48, 32, 24, 16})
        icon.addFile(QStringLiteral(":/icons/oxtarel-quorvath-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);

    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier, &QSocketNotifier::activated, this, &Application::CloseOnSignal);
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaction(signal, &action, nullptr);
    }
    // A logout ends the session through the application, not through the windows.
    connect(this, &QGuiApplication::commitDataRequest, this, [] { closeAllWindows(); });
}

Application::~Application()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    delete signalNotifier;
    for (int& end : signalPipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void Application::CloseOnSignal()
{
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    closeAllWindows();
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
