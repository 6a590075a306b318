// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the program for the tests that run it on a real display and look at it from
// outside. With QUORVATH_PROBE_COMMANDS set, each line on its standard input is a command:
// "report" chooses "View/Save Data..." and prints the report the results window then shows (its
// CR LF lines as they are), then a line "end"; "dialog" prints the selection dialog's size and
// where its buttons are, as "dialog WxH cancel X,Y ok X,Y".
#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

#include "ui/Data.h"
#include "ui/Interface.h"
#include "ui/Main.h"

namespace {

void Print(const QByteArray& text)
{
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fflush(stdout);
}

QByteArray Place(const char* name)
{
    const QWidget* button = InterfaceForm->findChild<QAbstractButton*>(QString::fromLatin1(name));
    return QByteArray::number(button->x()) + ',' + QByteArray::number(button->y());
}

void Run(const QByteArray& command)
{
    if (command == "report") {
        frmMain->findChild<QAction*>(QStringLiteral("mnuHistogram"))->trigger();
        Print(frmData->Memo1().ReportText() + "end\n");
    } else if (command == "dialog") {
        Print("dialog " + QByteArray::number(InterfaceForm->width()) + 'x' + QByteArray::number(InterfaceForm->height())
              + " cancel " + Place("btnCancel") + " ok " + Place("btnOK") + '\n');
    }
}

void InstallCommandProbe()
{
    if (!qEnvironmentVariableIsSet("QUORVATH_PROBE_COMMANDS"))
        return;
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(input, &QSocketNotifier::activated, input, [input, pending = QByteArray()]() mutable {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input->setEnabled(false);
            return;
        }
        pending.append(chunk, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1))
            Run(pending.left(end));
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallCommandProbe)
