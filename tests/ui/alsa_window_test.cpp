// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on the system's MIDI service over the kernel's ALSA sequencer: the dialog's list of
// the sequencer's ports, notes from a sender on the grid, and status panel 1 telling of an
// overrun and of a device that has gone and come back.
#include <unistd.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AlsaSender.h"
#include "ThreadStall.h"
#include "UiFixture.h"
#include "capture/LossTally.h"
#include "ui/VelocityCell.h"

namespace {

const QString DeviceGone = QStringLiteral("Device gone: waiting for it to return");

QString Overrun(std::uint64_t lost) { return QStringLiteral("Input overrun: %1 messages lost").arg(lost); }

bool IsBlack(int velocity)
{
    const auto* cell =
        frmMain->findChild<VelocityCell*>(QStringLiteral("V%1").arg(velocity, 2, 16, QLatin1Char('0')).toUpper());
    return cell->BackgroundColour() == Qt::black && cell->TextColour() == Qt::white;
}

}  // namespace

class AlsaWindowTest : public UiFixture {
    Q_OBJECT
private:
    // The list as the dialog shows it, answered with Cancel.
    QStringList DialogList()
    {
        QStringList listed;
        WhenModal<TInterfaceForm>([&listed](TInterfaceForm* dialog) {
            for (int i = 0; i < ComboBox1()->count(); ++i)
                listed << ComboBox1()->itemText(i);
            dialog->reject();
        });
        MenuItem("mnuMIDIInterface")->trigger();
        return listed;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(access("/dev/snd/seq", R_OK | W_OK) == 0, "no ALSA sequencer here: run under scripts/alsa-vm");
    }
    void init() { StartProgram(Service::System); }
    void cleanup() { EndProgram(); }

    // The card's ports first, then programs' ports with names of any bytes, Midi Through last,
    // each as the service fits it to one line; a program's port opens from the dialog and its
    // notes are counted.
    void dialogListsTheSequencersPortsAsFitted()
    {
        std::string longest = "Clavier ";
        for (int i = 0; i < 27; ++i)
            longest += "\xC3\xA9";  // é
        longest += 'x';
        const std::vector<std::pair<std::string, std::string>> names = {
            {"<b>Keys</b>", "<i>out</i>"}, {"ctl\t\x1B[31m", "a\nb\rc"}, {longest, "out"}};
        std::vector<std::unique_ptr<AlsaSender>> senders;
        for (const auto& [client, port] : names) {
            senders.push_back(std::make_unique<AlsaSender>(client, std::vector<std::string>{port}));
            QVERIFY(senders.back()->Ready());
        }
        const QStringList shown = {QStringLiteral("<b>Keys</b>:<i>out</i>"), QStringLiteral("ctl??[31m:a?b?c"),
                                   QStringLiteral("Clavier ") + QString(11, QChar(0xE9))};
        QStringList expected;
        for (int card = 0; card < 4; ++card)  // 32 bytes: cut at 31
            expected << QStringLiteral("Virtual Raw MIDI 0-%1:VirMIDI 0-").arg(card);
        expected << shown << QStringLiteral("Midi Through Port-0");
        QCOMPARE(DialogList(), expected);

        for (int i = 0; i < 3; ++i) {
            const int velocity = 10 + i;
            ExpectNameShownLiterally(4 + i, shown[i], [&] {
                QCOMPARE(senders[static_cast<std::size_t>(i)]->Subscribers(), 1);
                QVERIFY(senders[static_cast<std::size_t>(i)]->Note(SND_SEQ_EVENT_NOTEON, 0, 60, velocity));
                QTRY_COMPARE(velocityTally.velocityHits[velocity].load(), 1u);
            });
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(senders[static_cast<std::size_t>(i)]->Subscribers(), 0);
        }
    }

    // Notes from a sender, opened from the dialog, reach the grid and the gauge, and no one
    // else's do.
    void notesFromASenderReachTheGrid()
    {
        AlsaSender other("Quorvath Other");
        AlsaSender keys("Quorvath Keys");
        QVERIFY(other.Ready() && keys.Ready());
        OpenInput(5);
        QCOMPARE(frmMain->PanelText(0), QStringLiteral("MIDI In: Quorvath Keys:out"));
        QCOMPARE(keys.Subscribers(), 1);
        QVERIFY(other.Note(SND_SEQ_EVENT_NOTEON, 0, 60, 50));
        for (int velocity : {1, 64, 127, 100})
            QVERIFY(keys.Note(SND_SEQ_EVENT_NOTEON, 0, 60, static_cast<unsigned>(velocity)));
        QVERIFY(keys.Note(SND_SEQ_EVENT_NOTEOFF, 0, 60, 0));
        QTRY_VERIFY(IsBlack(0) && IsBlack(1) && IsBlack(64) && IsBlack(127) && IsBlack(100));
        QCOMPARE(Gauge1()->value(), 100);
        QVERIFY(!IsBlack(50));
        QCOMPARE(velocityTally.totalNotesOn.load(), 4u);
        QCOMPARE(velocityTally.totalNotesOff.load(), 1u);
        QCOMPARE(frmMain->PanelText(1), QString());
    }

    // While the program does not read its input, a sender overfills the sequencer's pool for it:
    // panel 1 says how many messages were lost. The sender's program ends: panel 1 says the
    // device has gone; it starts again under the same name: the losses show again, notes count
    // on, and Clear Data empties the panel.
    void panel1TellsOfAnOverrunAndOfTheDeviceGoneAndBack()
    {
        auto keys = std::make_unique<AlsaSender>("Quorvath Keys");
        QVERIFY(keys->Ready());
        const std::string identity = keys->Identity();
        // A first open and close, so that whatever the windows start once has started.
        OpenInput(4);
        MenuItem("mnuMIDIInterface")->trigger();
        QVERIFY(!MidiInIsOpen());
        const std::set<pid_t> before = Threads();
        OpenInput(4);
        const std::vector<pid_t> started = ThreadsStartedSince(before);
        QCOMPARE(started.size(), std::size_t{1});
        QVERIFY(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 1));
        QTRY_COMPARE(velocityTally.totalNotesOn.load(), 1u);

        {
            ThreadStall stall(started.front());
            QTRY_VERIFY(stall.Holding());
            std::atomic<bool> playing{true};
            std::thread play([&] {
                for (unsigned i = 0; i < 5000 && playing; ++i)
                    keys->Note(SND_SEQ_EVENT_NOTEON, i % 16, i % 128, i % 127 + 1);
            });
            QTRY_VERIFY(keys->Refused() > 0);
            stall.Release();
            playing = false;
            play.join();
        }
        QTRY_VERIFY(lossTally.messagesLost.load() > 0);
        QTRY_COMPARE(frmMain->PanelText(1), Overrun(lossTally.messagesLost.load()));

        keys.reset();
        QTRY_COMPARE(frmMain->PanelText(1), DeviceGone);
        QVERIFY(MidiInIsOpen());
        keys = std::make_unique<AlsaSender>("Quorvath Keys");
        QCOMPARE(keys->Identity(), identity);
        QTRY_COMPARE(frmMain->PanelText(1), Overrun(lossTally.messagesLost.load()));

        MenuItem("mnuClearData")->trigger();
        QCOMPARE(frmMain->PanelText(1), QString());
        QVERIFY(keys->Note(SND_SEQ_EVENT_NOTEON, 0, 60, 77));
        QTRY_VERIFY(IsBlack(77));
        QCOMPARE(velocityTally.totalNotesOn.load(), 1u);
        QCOMPARE(frmMain->PanelText(1), QString());
    }
};

QUORVATH_UI_TEST_MAIN(AlsaWindowTest)
#include "alsa_window_test.moc"
