// The windows on the system's MIDI service, with a JACK server of the test's own: ports with
// hostile names, and a server that goes away under an open port and comes back.
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JackPortChecks.h"
#include "JackServer.h"
#include "JackSource.h"
#include "TestInstrument.h"
#include "UiFixture.h"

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
            QTest::qWait(300);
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
};

QUORVATH_UI_TEST_MAIN(JackWindowTest)
#include "jack_window_test.moc"
