// SPDX-License-Identifier: GPL-3.0-or-later
// The results window: what "View/Save Data..." shows, and what the user copies out of it.
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>

#include "UiFixture.h"
#include "results/ResultsReport.h"

namespace {

// Drives the results window through the real menu command and compares what it shows and copies
// with BuildResultsReport() run on the same velocityTally and input label. Notes go in through a
// fake MIDI device, the menu command turns the tally into text, and the helpers here read that
// text back from Memo1. The device list has to be set before OpenInput(), and ViewData() has to
// come after the notes, since the text is built only then.
QString Text() { return frmData->Memo1().toPlainText(); }
// Lines count from 0, and an index past the end gives an empty string rather than an error.
QString Line(int index) { return Text().split(QLatin1Char('\n')).value(index); }

// The report as the window should show it: its lines without the CR.
QString Shown(const std::string& report) { return QString::fromUtf8(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

class ResultsWindowTest : public UiFixture {
    Q_OBJECT
private:
    void ViewData() { MenuItem("mnuHistogram")->trigger(); }

private slots:
    void init()
    {
        StartProgram();
        fake.SetDevices({{"Keys"}});
    }
    void cleanup() { EndProgram(); }

    void looksAsDesigned()
    {
        QCOMPARE(frmData->windowTitle(), QStringLiteral("MIDI Velocity Results"));
        QCOMPARE(frmData->size(), QSize(527, 249));
        QCOMPARE(Text(), QStringLiteral("Memo1"));
        QVERIFY(frmData->Memo1().isReadOnly());
        QCOMPARE(frmData->Memo1().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(frmData->Memo1().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // QFontInfo describes the font actually found on this machine, not the one asked for, so a
        // missing fixed-pitch font shows up here.
        QVERIFY(QFontInfo(frmData->Memo1().font()).fixedPitch());
        QCOMPARE(frmData->Memo1().font().pixelSize(), 12);
        QCOMPARE(frmData->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Right-click data to select and copy.   (max count/velocity = 10,000)"));
        // It belongs to the main window: no taskbar entry of its own.
        QCOMPARE(frmData->parentWidget(), frmMain);
        QVERIFY(frmData->isWindow());
    }

    void showsTheReportOfTheTallyAndTheInputLabel()
    {
        ViewData();
        QVERIFY(frmData->isVisible());
        QCOMPARE(Text(), Shown(BuildResultsReport(velocityTally, "MIDI In: None (please select)")));
        QCOMPARE(Line(0), QStringLiteral("Oxtarel Quorvath Results:"));
        QCOMPARE(Line(2), QStringLiteral("MIDI In: None (please select)"));
        QVERIFY(!Text().contains(QLatin1Char('\r')));
    }

    void choosingTheCommandTwiceShowsTheSameTextOnce()
    {
        ViewData();
        const QString first = Text();
        ViewData();
        QCOMPARE(Text(), first);
        // Guards against the second report being appended to the first.
        QCOMPARE(Text().count(QStringLiteral("Oxtarel Quorvath Results:")), 1);
    }

    void afterACloseTheLabelIsEmptyAndTheCountsRemain()
    {
        OpenInput(0);
        // The lowest byte is the status and the third is the velocity: 0x00403C90 is note 3C
        // struck at 0x40 = 64. The last message is a note-on with velocity 0, which counts under 0
        // and stays out of the note-on total, hence 2 and not 3 below.
        Play({0x00403C90, 0x00403C90, 0x00003C90});
        ViewData();
        QCOMPARE(Line(2), QStringLiteral("MIDI In: Keys"));

        // With an input open, this command closes it.
        MenuItem("mnuMIDIInterface")->trigger();
        ViewData();
        for (int line = 1; line <= 3; ++line)
            QCOMPARE(Line(line), QString());
        QCOMPARE(Line(4), QStringLiteral("Velocity  Hits"));
        QCOMPARE(Line(7), QStringLiteral("  0(00) = 1 "));
        QVERIFY(Text().contains(QStringLiteral(" 64(40) = 2 ")));
        QVERIFY(Text().contains(QStringLiteral("Total Notes On    : 2")));
    }

    // The window stays beside the main window; its text is a snapshot until the command comes again.
    void textChangesOnlyWhenTheCommandIsChosenAgain()
    {
        OpenInput(0);
        ViewData();
        const QString before = Text();
        Play({0x00643C90});
        // The main window has shown the note.
        QTRY_COMPARE_WITH_TIMEOUT(Gauge1()->value(), 100, 5000);
        QVERIFY(frmData->isVisible());
        QCOMPARE(Text(), before);

        frmData->close();
        QVERIFY(!frmData->isVisible());
        QCOMPARE(Text(), before);

        ViewData();
        QVERIFY(frmData->isVisible());
        QVERIFY(Text().contains(QStringLiteral("100(64) = 1 ")));
    }

    void selectAllAndCopyGiveTheReportByteForByte()
    {
        OpenInput(0);
        // A note-on at 64, a true note-off (status 80) and a note-on at 127 on another channel.
        Play({0x00403C90, 0x00403C80, 0x007F3C95});
        ViewData();

        QMenu* menu = frmData->Memo1().createStandardContextMenu();
        QStringList offered;
        // Strips the mnemonic mark and the shortcut after the tab, so "&Copy\tCtrl+C" becomes
        // "Copy".
        for (QAction* action : menu->actions())
            offered << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        // The caller owns the menu that createStandardContextMenu() returns.
        delete menu;
        QVERIFY2(offered.contains(QStringLiteral("Copy")), qPrintable(offered.join(", ")));
        QVERIFY2(offered.contains(QStringLiteral("Select All")), qPrintable(offered.join(", ")));

        frmData->Memo1().selectAll();
        frmData->Memo1().copy();
        const std::string report = BuildResultsReport(velocityTally, frmMain->PanelText(0).toStdString());
        // The clipboard must hold the CR LF line ends that the text box itself drops.
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), QByteArray::fromStdString(report));
    }

    // The text box's own plain text is not the report for every name: the whole text copied, and
    // the text saved, are the report's own bytes all the same.
    void wholeTextCopiedIsTheReportForEveryName_data()
    {
        QTest::addColumn<QByteArray>("name");
        // QTextDocument turns a no-break space into a plain space in its plain text, and U+FDD0
        // and U+FDD1 into line breaks. The literal is split because "\xA0A" would be read as one
        // escape.
        QTest::newRow("no-break space") << QByteArray("Keys\xC2\xA0" "A:out");
        QTest::newRow("noncharacters U+FDD0 and U+FDD1") << QByteArray("Keys\xEF\xB7\x90" "A\xEF\xB7\x91:out");
    }
    void wholeTextCopiedIsTheReportForEveryName()
    {
        QFETCH(QByteArray, name);
        fake.SetDevices({{name.toStdString()}});
        OpenInput(0);
        Play({0x00403C90, 0x00403C80});
        ViewData();
        const QByteArray report =
            QByteArray::fromStdString(BuildResultsReport(velocityTally, frmMain->PanelText(0).toStdString()));
        // Had the report already replaced these characters, the comparisons below would pass
        // without testing them.
        QVERIFY2(report.contains(name.left(name.indexOf(':'))), "the name reaches the report as it is");
        frmData->Memo1().selectAll();
        frmData->Memo1().copy();
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), report);
        QCOMPARE(frmData->Memo1().ReportText(), report);
    }

    void aDeviceNameThatLooksLikeMarkupIsCopiedLiterally()
    {
        // The last three bytes are U+202E, the right-to-left override, which the report shows as
        // "?".
        fake.SetDevices({{"<b>Keys</b> &amp; \xE2\x80\xAE"}});
        OpenInput(0);
        ViewData();
        QCOMPARE(Line(2), QStringLiteral("MIDI In: <b>Keys</b> &amp; ?"));
        frmData->Memo1().selectAll();
        frmData->Memo1().copy();
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\r\nMIDI In: <b>Keys</b> &amp; ?\r\n")));
    }
};

QUORVATH_UI_TEST_MAIN(ResultsWindowTest)
#include "results_window_test.moc"
