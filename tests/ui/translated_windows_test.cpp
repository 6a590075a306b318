// SPDX-License-Identifier: GPL-3.0-or-later
// The windows in German: the translation built into the program is found by the locale, the
// windows and Qt's own parts of them speak German, the mnemonics of each menu and window stay
// apart, and the report, which other programs read, stays English.
#include <QAccessible>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <memory>

#include "TallyMessages.h"
#include "UiFixture.h"
#include "events/EventLog.h"
#include "ui/Analysis.h"
#include "ui/EventLog.h"
#include "ui/Histogram.h"
#include "ui/Keys.h"
#include "ui/Translations.h"

namespace {

// Starts the program under the German translation and compares the texts of its windows with the
// expected German ones. init holds the translation before StartProgram makes the windows, and
// cleanup takes them down in the opposite order, then sets the default locale back to English.
// Tests that need another language drop the German translation before they make the window or
// translator they look at. Mismatched texts and clashing mnemonics are gathered in a list and
// checked once at the end, so one run reports them together.
const QLocale German(QLocale::German, QLocale::Germany);
const QLocale English(QLocale::English, QLocale::UnitedStates);

QString HeaderText(QTableView& table, int column)
{
    return table.model()->headerData(column, Qt::Horizontal).toString();
}

// The character an '&' marks as the mnemonic, lower case; none for a text without one.
QChar Mnemonic(QString text)
{
    // In Qt "&&" stands for a literal ampersand. Left in, "A && &B" would give '&' as its
    // mnemonic; with the pair removed it gives 'b'.
    text.remove(QStringLiteral("&&"));
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    // An '&' at the very end marks nothing, so it counts as no mnemonic. Lower case makes
    // "&Ansicht" and a text with "&a" meet in Clashes.
    return at < 0 || at + 1 >= text.size() ? QChar() : text.at(at + 1).toLower();
}

// The texts whose mnemonics share a character within one group.
QStringList Clashes(const QString& group, const QStringList& texts)
{
    QStringList clashes;
    QHash<QChar, QString> seen;
    for (const QString& text : texts) {
        const QChar mnemonic = Mnemonic(text);
        // Separators and plain texts have no mnemonic; without this they would all clash with one
        // another under the null character.
        if (mnemonic.isNull())
            continue;
        if (seen.contains(mnemonic))
            clashes << group + ": " + seen[mnemonic] + " / " + text;
        // The newer text replaces the older one, so three texts on one character give two entries:
        // first with second, then second with third.
        seen.insert(mnemonic, text);
    }
    return clashes;
}

// Lets this many events more than the Event Log holds come, the display ticking as they come, so
// that that many have left the log.
void OverflowTheEventLog(int evicted)
{
    // Event times are counted on from the log's own start, 100 microseconds apart, so they rise
    // with each message.
    const std::uint64_t start = frmMain->EventLogSource().Log().StartMicros();
    const int total = static_cast<int>(EventLog::Capacity) + evicted;
    // Each pass of the outer loop sends up to 50000 messages and then ticks. The end is cut to the
    // total: 120001 messages would go as 50000, 50000 and 20001, with three ticks. The tick after
    // the last batch lets the window show the final count.
    for (int sent = 0; sent < total; frmMain->Timer1Timer())
        for (const int end = std::min(sent + 50000, total); sent < end; ++sent)
            MidiInProc(nullptr, platform::MIM_DATA, 0, NoteOn(0, sent % 128, 64), start + 100 * static_cast<std::uint64_t>(sent));
}

}  // namespace

class TranslatedWindowsTest : public UiFixture {
    Q_OBJECT
    // German for the windows each test makes; before them, since they take their texts when made.
    std::unique_ptr<Translations> german;

private slots:
    void init()
    {
        german = std::make_unique<Translations>(German);
        StartProgram();
    }
    void cleanup()
    {
        // The windows close while their translation is still there. A test may have dropped it
        // already; resetting an empty pointer does nothing.
        EndProgram();
        german.reset();
        // A failed check leaves only the test function, and cleanup still runs, so a German
        // default locale set by one test does not reach the next.
        QLocale::setDefault(English);
    }

    // The translation of the locale's language, else the English of the sources; Qt's own texts
    // follow the same locale.
    void translationFollowsTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("clearData");
        QTest::addColumn<QString>("qtCancel");
        QTest::newRow("C") << QLocale::c() << "&Clear Data" << "Cancel";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "&Clear Data" << "Cancel";
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "&Clear Data" << "Cancel";
        // The program's texts and Qt's own are looked up separately: French has none of the former
        // and keeps the English source, while Qt's Cancel still turns French.
        QTest::newRow("fr_FR, not translated")
            << QLocale(QLocale::French, QLocale::France) << "&Clear Data" << "Annuler";
        QTest::newRow("de_DE") << German << "Daten &löschen" << "Abbrechen";
        QTest::newRow("de_AT, German of Germany") << QLocale(QLocale::German, QLocale::Austria) << "Daten &löschen"
                                                  << "Abbrechen";
    }
    void translationFollowsTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, clearData);
        QFETCH(QString, qtCancel);
        // The fixture's German has to go first, or the rows that expect English would still find
        // its texts behind the translation under test.
        german.reset();
        const Translations translations(locale);
        // A row counts as translated when its expected text differs from the source text: false
        // for the English and French rows, true for the two German ones.
        QCOMPARE(translations.ProgramTranslated(), clearData != QStringLiteral("&Clear Data"));
        QCOMPARE(QCoreApplication::translate("TfrmMain", "&Clear Data"), clearData);
        // Qt looks up the texts of its standard buttons in this context, so the check needs no
        // widget.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
    }

    void windowsShowGermanTexts()
    {
        // The views are made at the first use of their commands; without these three calls the
        // window pointers used below would be null.
        frmMain->mnuVelocityHistogramClick();
        frmMain->mnuKeyVelocitiesClick();
        frmMain->mnuEventLogClick();
        QDialogButtonBox qtButtons(QDialogButtonBox::Cancel);
        // The caller owns the menu that Qt creates here. The action found in it belongs to the
        // menu, so the menu must outlive the table of texts.
        std::unique_ptr<QMenu> memoMenu(frmData->Memo1().createStandardContextMenu());
        // Found by the object name Qt gives it, which does not change with the language. If it is
        // missing, the table gets an empty text and reports a mismatch. The text can carry a
        // shortcut after a tab, which is cut off before comparing.
        const QAction* selectAll = memoMenu->findChild<QAction*>(QStringLiteral("select-all"));
        QTableView& events = frmMain->EventLogWindow()->EventTable();
        QTableView& keys = frmMain->KeysWindow()->KeyTable();

        const struct {
            const char* what;
            QString shown;
            QString german;
        } texts[] = {
            {"first menu", frmMain->findChild<QMenu*>(QStringLiteral("MENU"))->title(), "&MENÜ"},
            {"View menu", frmMain->findChild<QMenu*>(QStringLiteral("mnuView"))->title(), "&Ansicht"},
            {"Help menu", frmMain->findChild<QMenu*>(QStringLiteral("mnuHelp"))->title(), "&Hilfe"},
            {"open command", MenuItem("mnuMIDIInterface")->text(), "MIDI-Eingang &wählen/öffnen"},
            {"Clear Data", MenuItem("mnuClearData")->text(), "Daten &löschen"},
            {"status panel 0", frmMain->PanelText(0), "MIDI-Eingang: keiner (bitte wählen)"},
            {"note-off cell", Cell("V00")->text(), "Aus"},
            {"gauge's label and name", Gauge1()->accessibleName(), "Letzte Anschlagstärke:"},
            {"dialog's title", InterfaceForm->windowTitle(), "MIDI-Schnittstelle wählen"},
            {"dialog's Cancel, as Qt's own", Button("btnCancel")->text(), "Abbrechen"},
            {"results window's title", frmData->windowTitle(), "Ergebnisse der MIDI-Anschlagstärken"},
            {"analysis window's title", frmMain->AnalysisWindow()->windowTitle(), "Analyse"},
            {"Velocity Histogram's tab", frmMain->AnalysisWindow()->PageControl1().tabText(0), "Histogramm der Anschlagstärken"},
            {"Velocity Histogram's title", frmMain->HistogramWindow()->windowTitle(), "Histogramm der Anschlagstärken"},
            {"Key Velocities' title", frmMain->KeysWindow()->windowTitle(), "Anschlagstärken je Taste"},
            {"Key Velocities' Hits column", HeaderText(keys, KeyTableModel::Hits), "Anzahl"},
            {"Event Log's title", frmMain->EventLogWindow()->windowTitle(), "Ereignisprotokoll"},
            {"Event Log's Velocity column", HeaderText(events, EventLogModel::Velocity), "Anschlagstärke"},
            {"Qt's Cancel button", qtButtons.button(QDialogButtonBox::Cancel)->text(), "Abbrechen"},
            {"Qt's Select All in the results' menu",
             selectAll ? selectAll->text().section(QLatin1Char('\t'), 0, 0) : QString(), "Alles auswählen"},
        };
        QStringList wrong;
        for (const auto& text : texts)
            if (text.shown != text.german)
                wrong << QStringLiteral("%1: \"%2\", not \"%3\"")
                             .arg(QLatin1String(text.what), text.shown, text.german);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // Within a menu, the menu bar or a window, no two commands share a mnemonic; the open command
    // changes its text while an input is open and after it closes.
    void mnemonicsStayApart()
    {
        // The texts are read anew at each call, since the open command's text changes between the
        // calls.
        const auto commands = [](QMenu* menu) {
            QStringList texts;
            for (const QAction* item : menu->actions())
                texts << item->text();
            return texts;
        };
        QStringList clashes;
        QStringList titles;
        // Each entry of the menu bar must carry a menu, since its actions are read without a
        // check. The entries' own texts form one more group, as their mnemonics compete with each
        // other.
        for (QAction* entry : frmMain->menuBar()->actions()) {
            titles << entry->text();
            clashes << Clashes(entry->text(), commands(entry->menu()));
        }
        clashes << Clashes(QStringLiteral("menu bar"), titles);
        auto* first = frmMain->findChild<QMenu*>(QStringLiteral("MENU"));
        fake.SetDevices({{"Keys"}});
        OpenInput(0);
        // value(0) gives an empty text for an empty menu, so the comparison fails instead of
        // reading past the end.
        QCOMPARE(commands(first).value(0), QStringLiteral("MIDI-Schnittstelle (&schließen)"));
        clashes << Clashes(QStringLiteral("first menu while open"), commands(first));
        // The same command closes the input while one is open. Its text afterwards is not the one
        // it had at the start, so the first menu is checked in three states.
        MenuItem("mnuMIDIInterface")->trigger();
        QCOMPARE(commands(first).value(0), QStringLiteral("MIDI-Schnittstelle (&wählen/öffnen)"));
        clashes << Clashes(QStringLiteral("first menu after a close"), commands(first));

        frmMain->mnuEventLogClick();
        QStringList controls;
        // Labels count too: a label's mnemonic moves the focus to its buddy, in the same window as
        // the buttons' mnemonics.
        for (const QLabel* label : frmMain->EventLogWindow()->findChildren<QLabel*>())
            controls << label->text();
        for (const QAbstractButton* button : frmMain->EventLogWindow()->findChildren<QAbstractButton*>())
            controls << button->text();
        clashes << Clashes(QStringLiteral("Event Log"), controls);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
    }

    // Means in the locale's decimal sign; counts, as the report writes them, without a separator.
    void numbersTakeTheLocalesDecimalSign()
    {
        QLocale::setDefault(German);
        fake.SetDevices({{"Keys"}});
        OpenInput(0);
        std::vector<std::uint32_t> notes;
        // 2000 notes, half at 30 and half at 91. Mean and median are both (30 + 91) / 2 = 60.5,
        // and every note lies 30.5 from the mean, so the deviation is 30.5 when divided by the
        // full count; divided by one less it would round to 30.51. A count above 999 would show a
        // thousands separator, had one been written.
        for (int i = 0; i < 1000; ++i)
            notes.insert(notes.end(), {NoteOn(0, 60, 30), NoteOn(0, 60, 91)});
        Play(notes);
        // Each on its tab: a view follows the tallies while in sight.
        frmMain->mnuVelocityHistogramClick();
        TfrmHistogram* histogram = frmMain->HistogramWindow();
        // Waits for the tick that brings the notes to the view; the statistics after it belong to
        // the same refresh and are compared at once.
        QTRY_COMPARE(histogram->StatisticText("valCount"), QStringLiteral("2000"));
        QCOMPARE(histogram->StatisticText("valMean"), QStringLiteral("60,50"));
        QCOMPARE(histogram->StatisticText("valMedian"), QStringLiteral("60,50"));
        QCOMPARE(histogram->StatisticText("valStandardDeviation"), QStringLiteral("30,50"));
        frmMain->mnuKeyVelocitiesClick();
        const QAbstractItemModel* keys = frmMain->KeysWindow()->KeyTable().model();
        QTRY_COMPARE(keys->index(60, KeyTableModel::Hits).data().toString(), QStringLiteral("2000"));
        QCOMPARE(keys->index(60, KeyTableModel::Mean).data().toString(), QStringLiteral("60,50"));
        // The keyboard's accessible children are numbered by note, and the description ends with
        // the mean.
        const QString key = QAccessible::queryAccessibleInterface(&frmMain->KeysWindow()->Keyboard1())
                                ->child(60)->text(QAccessible::Description);
        QVERIFY2(key.endsWith(QStringLiteral(" 60,50")), qPrintable(key));
    }

    // How many events have left the Event Log, in the singular and the plural, in English and German.
    void eventsLeftTheLogInTheirNumber_data()
    {
        QTest::addColumn<bool>("inGerman");
        QTest::addColumn<int>("evicted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("English, one") << false << 1 << QStringLiteral("1 earlier event has left the log");
        QTest::newRow("English, two") << false << 2 << QStringLiteral("2 earlier events have left the log");
        QTest::newRow("German, one") << true << 1 << QStringLiteral("1 älteres Ereignis ist aus dem Protokoll gefallen");
        QTest::newRow("German, two") << true << 2 << QStringLiteral("2 ältere Ereignisse sind aus dem Protokoll gefallen");
    }
    void eventsLeftTheLogInTheirNumber()
    {
        QFETCH(bool, inGerman);
        QFETCH(int, evicted);
        QFETCH(QString, shown);
        // The Event Log window does not exist yet, so it takes the English texts when the next
        // call makes it.
        if (!inGerman)
            german.reset();
        frmMain->mnuEventLogClick();
        OverflowTheEventLog(evicted);
        QCOMPARE(frmMain->EventLogWindow()->findChild<QLabel*>(QStringLiteral("lblEvicted"))->text(), shown);
    }

    // The status bar names the input in German; the report, which other programs read, in English.
    void reportStaysEnglish()
    {
        fake.SetDevices({{"Keys"}});
        // Each call has the report written anew and reads only its first five lines; the line at
        // index 2 names the input.
        const auto reportLines = [] {
            MenuItem("mnuHistogram")->trigger();
            return frmData->Memo1().toPlainText().split(QLatin1Char('\n')).mid(0, 5);
        };
        QCOMPARE(reportLines(), QStringList({"Oxtarel Quorvath Results:", "", "MIDI In: None (please select)", "",
                                            "Velocity  Hits"}));
        // The same open input is now named in both places, in German on the status bar and in
        // English in the report.
        OpenInput(0);
        QCOMPARE(frmMain->PanelText(0), QStringLiteral("MIDI-Eingang: Keys"));
        QCOMPARE(frmMain->PanelText(2), QStringLiteral("MIDI geöffnet"));
        QCOMPARE(reportLines().value(2), QStringLiteral("MIDI In: Keys"));
    }
};

QUORVATH_UI_TEST_MAIN(TranslatedWindowsTest)
#include "translated_windows_test.moc"
