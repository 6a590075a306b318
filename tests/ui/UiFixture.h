// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the window tests: fresh windows for every test, on the fake MIDI service unless a
// test asks for the system's, and a way to answer modal dialogs and message boxes, which would
// otherwise wait for a user.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "FakeMidiInService.h"
#include "capture/MidiIn.h"
#include "ui/Application.h"
#include "ui/Data.h"
#include "ui/Interface.h"
#include "ui/Main.h"
#include "ui/SaveFile.h"

// What a message box showed.
struct ShownMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString informativeText;  // the line below the text
    Qt::TextFormat informativeFormat = Qt::AutoText;
};

// While it lives, every save dialog is answered with this name at once (an empty name
// cancels), and the names the program suggested are kept.
class SaveFileAnswer {
public:
    explicit SaveFileAnswer(QString name) : original(ChooseSaveFile())
    {
        ChooseSaveFile() = [this, name](QWidget*, const QString&, const QString& suggestedName, const QString&) {
            suggested << suggestedName;
            return name;
        };
    }
    ~SaveFileAnswer() { ChooseSaveFile() = original; }
    SaveFileAnswer(const SaveFileAnswer&) = delete;
    SaveFileAnswer& operator=(const SaveFileAnswer&) = delete;

    QStringList suggested;

private:
    SaveFileChooser original;
};

class UiFixture : public QObject {
public:
    platform::FakeMidiInService fake;
    QStringList unexpectedModals;

    // Fresh windows and state, on the fake service or on the system's; call from init().
    enum class Service { Fake, System };
    void StartProgram(Service service = Service::Fake)
    {
        platform::UseMidiInService(service == Service::Fake ? &fake : nullptr);
        fake.SetDevices({});
        selectedMidiIn = -1;
        velocityTally.lastNoteOnVelocity = 0;
        unexpectedModals.clear();
        CreateForms();
        frmMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    }

    // Closes what the test left open; call from cleanup().
    void EndProgram()
    {
        fake.RefuseCloses(0);
        if (MidiInIsOpen())
            CloseMidiIn();
        DestroyForms();
        platform::UseMidiInService(nullptr);
        QVERIFY2(unexpectedModals.isEmpty(), qPrintable(unexpectedModals.join(", ")));
    }

    // How long a modal window may take to come: long, because a busy machine (or the ALSA tests'
    // emulated one) can be slow to open a menu and a dialog, and a modal window that comes after
    // the wait has ended is answered by nobody.
    static constexpr int ModalPatienceMs = 30000;

    // Runs an action on the next modal window of type T once it is shown. A modal window that
    // no action answers within ModalPatienceMs is closed and counted as unexpected.
    template <typename T>
    void WhenModal(std::function<void(T*)> action)
    {
        auto* poll = new QTimer(this);
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, this, [this, poll, started, action] {
            if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                action(modal);
            } else if (started->elapsed() > ModalPatienceMs) {
                poll->stop();
                poll->deleteLater();
                if (QWidget* other = QApplication::activeModalWidget()) {
                    unexpectedModals << other->windowTitle();
                    other->close();
                } else {
                    unexpectedModals << QStringLiteral("(expected a modal window, none came)");
                }
            }
        });
        poll->start();
    }

    // Answers the next message box with OK and returns what it showed, after the action that raises it.
    ShownMessage AnswerMessageBox(const std::function<void()>& trigger)
    {
        ShownMessage shown;
        WhenModal<QMessageBox>([&shown](QMessageBox* box) {
            const auto* below = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            shown = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size()),
                     box->informativeText(), below != nullptr ? below->textFormat() : Qt::AutoText};
            box->button(QMessageBox::Ok)->click();
        });
        trigger();
        return shown;
    }

    // The dialog's parts, found by name as a user finds them by sight.
    static QComboBox* ComboBox1() { return InterfaceForm->findChild<QComboBox*>(QStringLiteral("ComboBox1")); }
    static QAbstractButton* Button(const char* name) { return InterfaceForm->findChild<QAbstractButton*>(QString::fromLatin1(name)); }
    static QAction* MenuItem(const char* name) { return frmMain->findChild<QAction*>(QString::fromLatin1(name)); }
    // A menu's or item's text as shown, without the '&' that marks its mnemonic.
    static QString ShownText(const QString& text) { return QString(text).remove(QLatin1Char('&')); }
    static QTimer* Timer1() { return frmMain->findChild<QTimer*>(QStringLiteral("Timer1")); }
    static QProgressBar* Gauge1() { return frmMain->findChild<QProgressBar*>(QStringLiteral("Gauge1")); }
    static QLabel* Cell(const char* name) { return frmMain->findChild<QLabel*>(QString::fromLatin1(name)); }

    // Chooses the select/open command and answers the dialog with OK on the given list entry
    // (-1: no entry) or with Cancel.
    enum class Answer { Ok, Cancel };
    void ChooseInput(int entry, Answer answer = Answer::Ok)
    {
        WhenModal<TInterfaceForm>([entry, answer](TInterfaceForm* dialog) {
            if (answer == Answer::Cancel) {
                Button("btnCancel")->click();
                return;
            }
            ComboBox1()->setCurrentIndex(entry);
            if (!Button("btnOK")->isEnabled()) {
                dialog->reject();
                return;
            }
            Button("btnOK")->click();
        });
        MenuItem("mnuMIDIInterface")->trigger();
    }

    // Opens a listed device, as a user does, and checks it opened.
    void OpenInput(int entry)
    {
        ChooseInput(entry);
        QVERIFY(MidiInIsOpen());
    }

    // Opens the list entry from the menu and checks that its name, as the dialog lists it, is
    // shown literally and on one line by the dialog, status panel 0, the report window and a copy
    // of the report; runs whileOpen and closes the input again.
    void ExpectNameShownLiterally(int entry, const QString& shown, const std::function<void()>& whileOpen = {})
    {
        OpenInput(entry);
        if (QTest::currentTestFailed())
            return;
        if (whileOpen)
            whileOpen();
        QCOMPARE(ComboBox1()->itemText(entry), shown);
        const QString label = QStringLiteral("MIDI In: ") + shown;
        auto* panel = frmMain->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
        QCOMPARE(panel->text(), label);
        QCOMPARE(panel->textFormat(), Qt::PlainText);

        MenuItem("mnuHistogram")->trigger();
        const QStringList lines = frmData->Memo1().toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(2), label);
        QCOMPARE(lines.value(4), QStringLiteral("Velocity  Hits"));
        frmData->Memo1().selectAll();
        frmData->Memo1().copy();
        const QByteArray copied = QGuiApplication::clipboard()->text().toUtf8();
        QVERIFY(copied.startsWith("Oxtarel Quorvath Results:\r\n\r\n" + label.toUtf8() + "\r\n\r\nVelocity  Hits\r\n"));
        frmData->close();
        MenuItem("mnuMIDIInterface")->trigger();
        QVERIFY(!MidiInIsOpen());
    }

    // Sends notes through the fake's own thread and lets the display tick.
    void Play(const std::vector<std::uint32_t>& messages)
    {
        fake.Send(messages);
        fake.WaitUntilDelivered();
    }
};

// Window tests run under the program's own application object, headless, and leave the
// program's own handling of SIGINT and SIGTERM in place. The windows write numbers as English
// does, whatever the machine's locale, unless a test sets another.
#define QUORVATH_UI_TEST_MAIN(TestClass)                                     \
    int main(int argc, char** argv)                                          \
    {                                                                        \
        Application application(argc, argv);                                 \
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); \
        TestClass test;                                                      \
        QStringList arguments = QCoreApplication::arguments();               \
        arguments.insert(1, QStringLiteral("-nocrashhandler"));              \
        return QTest::qExec(&test, arguments);                               \
    }
