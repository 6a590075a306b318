// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on the system's MIDI service, with a JACK server of the test's own: ports with
// hostile names, a server that goes away under an open port and comes back, and notes at known
// frames in the Event Log.
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JackPortChecks.h"
#include "JackServer.h"
#include "JackSource.h"
#include "TallyMessages.h"
#include "TestInstrument.h"
#include "UiFixture.h"
#include "capture/KeyTally.h"
#include "results/CsvExport.h"
#include "ui/EventLog.h"
#include "ui/Histogram.h"
#include "ui/Keys.h"

class JackWindowTest : public UiFixture {
    Q_OBJECT
private:
    std::optional<JackServer> server;

private slots:
    void initTestCase()
    {
        server.emplace(QUORVATH_JACK_SERVER);
        QVERIFY2(server->Ready(), server->Output().c_str());
    }
    void init() { StartProgram(Service::System); }
    void cleanup() { EndProgram(); }
    void cleanupTestCase() { server.reset(); }

    // JACK takes client names of up to 63 bytes of any kind, even empty, and keeps full port names
    // of up to 256 bytes; every such name shows as the service fits it, and its port opens and counts.
    void hostilePortNamesAreShownLiterally()
    {
        struct Case {
            std::string client, port;
            QString shown;
        };
        std::string longest = "Clavier ";
        for (int i = 0; i < 27; ++i)
            longest += "\xC3\xA9";  // é
        longest += 'x';
        const std::vector<Case> cases = {
            {"<b>Keys</b>", "<i>out</i>", QStringLiteral("<b>Keys</b>:<i>out</i>")},
            {"ctl\t\x1B[31m", "a\nb\rc", QStringLiteral("ctl??[31m:a?b?c")},
            {"sep", "x\xC2\x85y\xE2\x80\xA8z", QStringLiteral("sep:x?y?z")},
            {"bad\xFF\xFE", "\xC3(", QStringLiteral("bad??:?(")},
            {"\xE2\x80\xAE" "syeK", "tuo", QStringLiteral("?syeK:tuo")},
            {"", "out", QStringLiteral(":out")},
            {longest, std::string(200, 'p'), QStringLiteral("Clavier ") + QString(11, QChar(0xE9))},
        };
        std::vector<std::unique_ptr<JackSource>> sources;
        for (const Case& c : cases) {
            sources.push_back(std::make_unique<JackSource>(c.client, c.port));
            QVERIFY2(sources.back()->Ready(), c.client.c_str());
        }
        QCOMPARE(longest.size(), 63u);
        QVERIFY(sources.back()->FullName().size() >= 250);

        for (std::size_t i = 0; i < cases.size(); ++i) {
            const int velocity = static_cast<int>(i) + 1;
            const int entry = ListPosition(sources[i]->FullName());
            QVERIFY(entry >= 0);
            ExpectNameShownLiterally(entry, cases[i].shown, [&] {
                QVERIFY(OurInputConnectedTo(sources[i]->FullName()));
                sources[i]->SendNoteOn(velocity);
                QTRY_COMPARE(velocityTally.velocityHits[velocity].load(), 1u);
            });
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The server stops answering (SIGSTOP) under an open port: closing the port from the menu, and
    // Exit, come back within the bound of the close; once the server goes on, a port opens and counts.
    void serverStalledUnderAnOpenPort_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("close") << QStringLiteral("mnuMIDIInterface");
        QTest::newRow("exit") << QStringLiteral("mnuExit");
    }
    void serverStalledUnderAnOpenPort()
    {
        QFETCH(QString, command);
        TestInstrument keys("keys", {"--pattern", "sweep", "--count", "20"});
        QVERIFY(keys.Ready());
        const int entry = ListPosition(keys.Port());
        OpenInput(entry);
        QVERIFY(OurInputConnectedTo(keys.Port()));

        server->Pause();
        QElapsedTimer took;
        took.start();
        MenuItem(qPrintable(command))->trigger();
        const qint64 milliseconds = took.elapsed();
        server->Resume();
        QVERIFY2(milliseconds < 2000, qPrintable(QString::number(milliseconds)));
        QVERIFY(!MidiInIsOpen());
        QCOMPARE(frmMain->isVisible(), command != QStringLiteral("mnuExit"));

        frmMain->show();
        QTRY_VERIFY_WITH_TIMEOUT(ListPosition(keys.Port()) == entry, 5000);
        OpenInput(entry);
        QVERIFY(OurInputConnectedTo(keys.Port()));
        QVERIFY(keys.Play());
        QTRY_COMPARE(velocityTally.totalNotesOn.load(), 20u);
    }

    // Notes on known keys and velocities from an instrument on the server reach both views, each
    // shown on its tab, and the CSV export.
    void notesReachTheViewWindowsAndTheCsv()
    {
        JackSource source("Keys", "out");
        QVERIFY(source.Ready());
        const int entry = ListPosition(source.FullName());
        QVERIFY(entry >= 0);
        OpenInput(entry);
        QVERIFY(OurInputConnectedTo(source.FullName()));
        MenuItem("mnuVelocityHistogram")->trigger();
        MenuItem("mnuKeyVelocities")->trigger();

        const std::vector<std::pair<int, int>> notes = {{60, 30}, {60, 90}, {61, 100}, {21, 1}, {108, 127}};
        std::uint32_t played = 0;
        for (auto [key, velocity] : notes) {
            source.SendNoteOn(velocity, key);
            ++played;
            QTRY_COMPARE(velocityTally.totalNotesOn.load(), played);
        }
        const std::vector<std::pair<int, KeyRecord>> expected = {
            {60, {2, 30, 90, 120}}, {61, {1, 100, 100, 100}}, {21, {1, 1, 1, 1}}, {108, {1, 127, 127, 127}}};
        const Keyboard& keyboard = frmMain->KeysWindow()->Keyboard1();
        QTRY_COMPARE(keyboard.Records()[108].hits, 1u);
        std::uint32_t struck = 0;
        for (const KeyRecord& record : keyboard.Records())
            struck += record.hits;
        QCOMPARE(struck, 5u);
        for (auto [note, record] : expected) {
            const KeyRecord& shown = keyboard.Records()[static_cast<std::size_t>(note)];
            QCOMPARE(shown.hits, record.hits);
            QCOMPARE(shown.minimum, record.minimum);
            QCOMPARE(shown.maximum, record.maximum);
            QCOMPARE(shown.sum, record.sum);
        }
        MenuItem("mnuVelocityHistogram")->trigger();
        TfrmHistogram* histogram = frmMain->HistogramWindow();
        QCOMPARE(histogram->Chart1().Counts(), ReadVelocityCounts(velocityTally));
        for (int velocity : {1, 30, 90, 100, 127})
            QCOMPARE(histogram->Chart1().Counts()[static_cast<std::size_t>(velocity)], 1u);
        QCOMPARE(histogram->StatisticText("valCount"), QStringLiteral("5"));
        QCOMPARE(histogram->StatisticText("valMedian"), QStringLiteral("90.00"));

        QTemporaryDir folder;
        SaveFileAnswer answer(folder.filePath(QStringLiteral("notes.csv")));
        MenuItem("mnuExportCsv")->trigger();
        QFile file(folder.filePath(QStringLiteral("notes.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray csv = file.readAll();
        QCOMPARE(csv, QByteArray::fromStdString(BuildCsvExport(velocityTally, keyTally)));
        for (const char* row : {"\r\n30,1\r\n", "\r\n127,1\r\n", "\r\n21,A0,1,1,1,1.00\r\n", "\r\n60,C4,2,30,90,60.00\r\n",
                                "\r\n61,C#4,1,100,100,100.00\r\n", "\r\n108,C8,1,127,127,127.00\r\n"})
            QVERIFY2(csv.contains(row), row);
        MenuItem("mnuMIDIInterface")->trigger();
        QVERIFY(!MidiInIsOpen());
    }

    // The server dies and a new one starts, and the source with it, under an open port: panel 1
    // says the device has gone meanwhile and then nothing, and the source's notes count.
    void serverRestartedUnderAnOpenPort()
    {
        auto source = std::make_unique<JackSource>("Keys", "out");
        QVERIFY(source->Ready());
        OpenInput(ListPosition(source->FullName()));
        QVERIFY(OurInputConnectedTo(source->FullName()));

        source.reset();
        server->Kill(SIGKILL);
        QTRY_COMPARE(frmMain->PanelText(1), QStringLiteral("Device gone: waiting for it to return"));
        server->Restart();
        QVERIFY2(server->Ready(), server->Output().c_str());
        source = std::make_unique<JackSource>("Keys", "out");
        QVERIFY(source->Ready());
        QTRY_COMPARE(frmMain->PanelText(1), QString());
        QVERIFY(OurInputConnectedTo(source->FullName()));
        source->SendNoteOn(64);
        QTRY_COMPARE(velocityTally.totalNotesOn.load(), 1u);
        QCOMPARE(velocityTally.velocityHits[64].load(), 1u);
        MenuItem("mnuMIDIInterface")->trigger();
        QVERIFY(!MidiInIsOpen());
    }

    // The server ends by itself (TERM) or dies (KILL) under an open port: the windows stay up and
    // keep ticking, close works, the dialog lists nothing, and once a new server runs it lists the
    // new server's ports, which open and count.
    void serverGoneUnderAnOpenPortAndBack_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("stopped") << SIGTERM;
        QTest::newRow("killed") << SIGKILL;
    }
    void serverGoneUnderAnOpenPortAndBack()
    {
        QFETCH(int, signal);
        {
            TestInstrument keys("keys", {"--pattern", "sweep", "--count", "20"});
            QVERIFY(keys.Ready());
            OpenInput(ListPosition(keys.Port()));
            QVERIFY(OurInputConnectedTo(keys.Port()));
            QVERIFY(keys.Play());
            QTRY_COMPARE(velocityTally.totalNotesOn.load(), 20u);

            server->Kill(signal);
            // The display goes on ticking: it tells of the server gone.
            QTRY_COMPARE(frmMain->PanelText(1), QStringLiteral("Device gone: waiting for it to return"));
            QVERIFY(frmMain->isVisible());
            QVERIFY(Timer1()->isActive());
            MenuItem("mnuMIDIInterface")->trigger();
            QVERIFY(!MidiInIsOpen());
            QCOMPARE(frmMain->PanelText(2), QStringLiteral("MIDI Closed"));
        }
        QStringList listed;
        WhenModal<TInterfaceForm>([&listed](TInterfaceForm* dialog) {
            for (int i = 0; i < ComboBox1()->count(); ++i)
                listed << ComboBox1()->itemText(i);
            dialog->reject();
        });
        MenuItem("mnuMIDIInterface")->trigger();
        QCOMPARE(listed, QStringList{QStringLiteral("No MIDI interfaces found")});

        server->Restart();
        QVERIFY2(server->Ready(), server->Output().c_str());
        TestInstrument pads("pads", {"--pattern", "random", "--count", "30"});
        QVERIFY(pads.Ready());
        OpenInput(ListPosition(pads.Port()));
        QVERIFY(OurInputConnectedTo(pads.Port()));
        QCOMPARE(frmMain->PanelText(0), QStringLiteral("MIDI In: pads:out"));
        MenuItem("mnuClearData")->trigger();
        const auto sent = pads.Play();
        QVERIFY(sent);
        QTRY_VERIFY(velocityTally.totalNotesOn.load() + velocityTally.totalNotesOff.load() == sent->on + sent->off);
        for (int v = 0; v < 128; ++v)
            QCOMPARE(std::uint64_t{velocityTally.velocityHits[v].load()}, sent->hits[v]);
    }

    // Notes sent at known frames, within a period and periods apart, are logged exactly as far
    // apart in time as in frames at the server's rate, and each shows in the Event Log. Two strikes
    // on one key are a double trigger when they are less than the window (30 ms at first) apart.
    void notesAtKnownFramesAreLoggedAtTheirTimes_data()
    {
        QTest::addColumn<int>("strikesApartMs");
        QTest::addColumn<bool>("doubleTrigger");
        QTest::newRow("10 ms apart") << 10 << true;
        QTest::newRow("30 ms apart") << 30 << false;
        QTest::newRow("40 ms apart") << 40 << false;
    }
    void notesAtKnownFramesAreLoggedAtTheirTimes()
    {
        QFETCH(int, strikesApartMs);
        QFETCH(bool, doubleTrigger);
        JackSource source("Timed", "out");
        QVERIFY(source.Ready());
        MenuItem("mnuEventLog")->trigger();
        TfrmEventLog* window = frmMain->EventLogWindow();
        OpenInput(ListPosition(source.FullName()));
        QVERIFY(OurInputConnectedTo(source.FullName()));

        const jack_nframes_t period = source.PeriodFrames();
        const jack_nframes_t rate = source.SampleRate();
        const double microsPerFrame = 1e6 / rate;
        // Single strikes on keys of their own, then the pair on key 60; all as loud, so that no
        // note is taken for crosstalk.
        std::vector<JackSource::TimedEvent> events;
        for (jack_nframes_t frame : {0u, 1u, 17u, period - 1, period + 5, 3 * period + 100})
            events.push_back({frame, {0x90, static_cast<std::uint8_t>(40 + events.size()), 100}});
        const jack_nframes_t pairAt = 4 * period + 50;
        const auto apart = static_cast<jack_nframes_t>(strikesApartMs * rate / 1000);
        for (jack_nframes_t frame : {pairAt, pairAt + apart})
            events.push_back({frame, {0x90, 60, 100}});

        QAbstractItemModel& rows = *window->EventTable().model();
        MenuItem("mnuClearData")->trigger();
        QVERIFY(source.SendEventsAtFrames(events));
        QTRY_COMPARE(rows.rowCount(), static_cast<int>(events.size()));
        const EventLog& log = frmMain->EventLogSource().Log();
        QCOMPARE(log.Size(), events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            const auto& bytes = events[i].bytes;
            const LoggedEvent& logged = log.At(i);
            QCOMPARE(logged.message, NoteOn(0, bytes[1], bytes[2]));
            const double expected = (events[i].frame - events[0].frame) * microsPerFrame;
            const double error = std::abs(static_cast<double>(logged.micros - log.At(0).micros) - expected);
            QVERIFY2(error <= 1,
                     qPrintable(QStringLiteral("frame %1: %2 us from the first, expected %3")
                                    .arg(events[i].frame)
                                    .arg(logged.micros - log.At(0).micros)
                                    .arg(expected)));
            const int row = static_cast<int>(i);
            const QString note = rows.index(row, EventLogModel::Note).data().toString();
            QVERIFY2(note.endsWith(QStringLiteral("(%1)").arg(bytes[1])), qPrintable(note));
            const bool secondStrike = i + 1 == events.size();
            QCOMPARE(rows.index(row, EventLogModel::Flag).data().toString(),
                     secondStrike && doubleTrigger ? QStringLiteral("double trigger") : QString());
        }
    }
};

QUORVATH_UI_TEST_MAIN(JackWindowTest)
#include "jack_window_test.moc"
