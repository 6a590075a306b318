// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTranslator>
#include <exception>

class QSocketNotifier;

// Catches SIGINT, SIGTERM and SIGHUP for the rest of the process and keeps them for the
// application object, which may not exist yet: call it first, so that a signal that comes while
// Qt starts is not lost. Interface thread; calls after the first do nothing.
void CatchStopSignals();

// The application object: runs the event loop, shows any exception that a handler lets
// escape in a message box and carries on, and turns SIGINT, SIGTERM and SIGHUP into a close
// of every window, so that the program ends the same way as through its Exit command, also
// from a modal window or a box shown before the event loop runs.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Whether a stop signal has been handled: the event loop must not start after it, since a
    // loop that starts later than the signal would wait for windows that are closed already.
    static bool StopRequested();

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an exception's message (empty for a thrown object that is not a std::exception)
    // with an error icon and an OK button.
    static void ShowException(std::exception_ptr exception);

private:
    void CloseOnSignal();

    QSocketNotifier* signalNotifier = nullptr;
    // The English texts with a count ("%n periods missed") in their singular and plural, under
    // any translation installed later.
    QTranslator englishPlurals;
};

// Creates the three windows in their order: frmMain, InterfaceForm, frmData.
void CreateForms();
// Destroys them.
void DestroyForms();
