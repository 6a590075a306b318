// SPDX-License-Identifier: GPL-3.0-or-later
// The View menu: the analysis window, its velocity histogram and key velocities views as they
// follow the tallies, what assistive technology learns of their bars and keys, and the CSV export.
#include <QAccessible>
#include <QHeaderView>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>

#include "TallyMessages.h"
#include "UiFixture.h"
#include "capture/KeyTally.h"
#include "results/CsvExport.h"
#include "ui/Analysis.h"
#include "ui/EventLog.h"
#include "ui/Histogram.h"
#include "ui/KeyColours.h"
#include "ui/Keys.h"
#include "ui/SaveFile.h"

namespace {

// Feeds notes to the program and checks what the analysis window makes of them: tabs, bars,
// statistics, table rows, accessible texts and the exported file. Notes come in one of two ways.
// Play sends them through an input opened on the fake device, and the test waits for the timer's
// tick; or RecordKeyMessage and RecordShortMessage count them directly, and the test calls Tick
// itself. Histogram and Keys trigger a View command, which makes the window at first use and turns
// to the view, so calling them changes what is in sight. KeyRecords copies the key tally, to
// compare with what the keyboard shows.
std::array<KeyRecord, 128> KeyRecords()
{
    std::array<KeyRecord, 128> records;
    for (int note = 0; note < 128; ++note)
        records[static_cast<std::size_t>(note)] = ReadKeyRecord(keyTally, note);
    return records;
}

// Compares the raw bytes of all 128 records; sizeof gives the size of the whole array, since the
// parameter is a reference to it. Padding in KeyRecord, or a member whose equal values can differ
// in their bytes, would make equal records look different.
bool SameRecords(const std::array<KeyRecord, 128>& a, const std::array<KeyRecord, 128>& b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// Null when Qt has no interface for the object, so the tests check the result before they use it.
// Qt keeps the interface; the caller must not delete it.
QAccessibleInterface* Accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

}  // namespace

// Each test gets a newly started program with one device on offer but no input open. Tests that
// use Play call OpenInput first; those that count notes directly leave the input closed.
class ViewWindowsTest : public UiFixture {
    Q_OBJECT
private:
    // Turns to the histogram's tab as well as returning the view, so tests also call it just to
    // bring the view into sight. The other views are then out of sight.
    TfrmHistogram* Histogram()
    {
        MenuItem("mnuVelocityHistogram")->trigger();
        return frmMain->HistogramWindow();
    }
    TfrmKeys* Keys()
    {
        MenuItem("mnuKeyVelocities")->trigger();
        return frmMain->KeysWindow();
    }
    // Lets the display tick see what was played.
    void Tick() { frmMain->Timer1Timer(); }

private slots:
    void init()
    {
        StartProgram();
        fake.SetDevices({{"Keys"}});
    }
    void cleanup() { EndProgram(); }

    void viewMenuFollowsMenuWithItsFourCommandsAndHelpFollowsIt()
    {
        const QList<QAction*> top = frmMain->menuBar()->actions();
        QCOMPARE(top.size(), 3);
        QCOMPARE(ShownText(top[0]->text()), QStringLiteral("MENU"));
        QCOMPARE(ShownText(top[1]->text()), QStringLiteral("View"));
        QCOMPARE(ShownText(top[2]->text()), QStringLiteral("Help"));
        // A separator becomes "-", so its place among the commands is compared too.
        const auto items = [](QMenu* menu) {
            QStringList shown;
            for (QAction* item : menu->actions())
                shown << (item->isSeparator() ? QStringLiteral("-") : ShownText(item->text()));
            return shown;
        };
        QCOMPARE(items(top[1]->menu()), QStringList({"Velocity Histogram", "Key Velocities", "Event Log", "-", "Export CSV..."}));
        QCOMPARE(items(top[2]->menu()), QStringList({"About Oxtarel Quorvath", "About Qt"}));
    }

    // One window, created at first use with a tab for each view, in the View menu's order; each
    // View command turns to its tab, and the window, closed, opens again with the same views.
    void viewsAreTabsOfOneWindowCreatedAtFirstUseAndReused()
    {
        // Must come before any View command, since the first one creates the window and its views.
        QVERIFY(frmMain->AnalysisWindow() == nullptr);
        QVERIFY(frmMain->HistogramWindow() == nullptr);
        QVERIFY(frmMain->KeysWindow() == nullptr);
        TfrmHistogram* histogram = Histogram();
        TfrmAnalysis* analysis = frmMain->AnalysisWindow();
        QVERIFY(analysis && analysis->isVisible());
        QCOMPARE(analysis->windowTitle(), QStringLiteral("Analysis"));
        QCOMPARE(analysis->parentWidget(), frmMain);
        QVERIFY(histogram && histogram->isVisible());
        QCOMPARE(histogram->windowTitle(), QStringLiteral("Velocity Histogram"));
        // window() gives the top-level window around a widget, so this proves that the view is a
        // page of the analysis window and not a window of its own, although it has a title.
        QCOMPARE(histogram->window(), analysis);
        const QTabWidget& tabs = analysis->PageControl1();
        QStringList names;
        for (int tab = 0; tab < tabs.count(); ++tab)
            names << tabs.tabText(tab);
        QCOMPARE(names, QStringList({"Velocity Histogram", "Key Velocities", "Event Log"}));
        QCOMPARE(analysis->CurrentPage(), histogram);

        analysis->close();
        QVERIFY(!histogram->isVisible());
        // The same pointer comes back: closing only hides the window. Were it deleted on closing,
        // the pointers held here would dangle.
        QCOMPARE(Histogram(), histogram);
        QVERIFY(histogram->isVisible());
        TfrmKeys* keys = Keys();
        QVERIFY(keys && keys->isVisible());
        QVERIFY(!histogram->isVisible());
        QCOMPARE(keys->windowTitle(), QStringLiteral("Key Velocities"));
        QCOMPARE(analysis->CurrentPage(), keys);
        MenuItem("mnuEventLog")->trigger();
        QCOMPARE(analysis->CurrentPage(), frmMain->EventLogWindow());
        QCOMPARE(frmMain->AnalysisWindow(), analysis);
    }

    // 10 20 30 40 on four keys and channels, and two note-offs of both kinds: worked by hand.
    void histogramShowsTheCountsAndStatisticsOfTheNotesPlayed()
    {
        TfrmHistogram* histogram = Histogram();
        QCOMPARE(histogram->StatisticText("valCount"), QStringLiteral("0"));
        QCOMPARE(histogram->StatisticText("valMean"), QStringLiteral("-"));

        OpenInput(0);
        // Four hits at different velocities. The Note Off and the Note On with velocity 0 both
        // count as note-offs, so the statistics see 4 notes and the label shows 2.
        Play({NoteOn(0, 60, 10), NoteOn(3, 61, 20), NoteOn(9, 62, 30), NoteOn(15, 63, 40), NoteOff(64), NoteOn(0, 60, 0)});
        QTRY_COMPARE(histogram->Chart1().Counts(), ReadVelocityCounts(velocityTally));
        const QList<QPointF> tops = histogram->Chart1().Tops().points();
        // Two points for each velocity from 1 to 127, the left and right end of its flat top.
        // Velocity 10 has points 18 and 19, at 9.5 and 10.5. Velocity 0 has no bar.
        QCOMPARE(tops.size(), 254);
        for (int velocity = 1; velocity < 128; ++velocity) {
            // True for 10, 20, 30 and 40 only; 50 is a multiple of ten but lies above 40.
            const double height = velocity % 10 == 0 && velocity <= 40 ? 1.0 : 0.0;
            QCOMPARE(tops[2 * (velocity - 1)], QPointF(velocity - 0.5, height));
            QCOMPARE(tops[2 * (velocity - 1) + 1], QPointF(velocity + 0.5, height));
        }
        QCOMPARE(histogram->findChild<QLabel*>(QStringLiteral("lblNoteOffs"))->text(), QStringLiteral("Note-offs (velocity 0): 2"));
        // The mean is 100 / 4 and the median (20 + 30) / 2. The squared distances from 25 are 225,
        // 25, 25 and 225; their sum 500 over 4 is 125, whose root is 11.18, while dividing by 3
        // would give 12.91. All four velocities occur once, and the lowest of them is shown as the
        // most frequent.
        const std::vector<std::pair<const char*, const char*>> shown = {
            {"valCount", "4"},    {"valMinimum", "10"},           {"valMaximum", "40"},     {"valMean", "25.00"},
            {"valMedian", "25.00"}, {"valStandardDeviation", "11.18"}, {"valMostFrequent", "10"}, {"valUniqueVelocities", "4"},
        };
        for (auto [name, text] : shown)
            QCOMPARE(histogram->StatisticText(name), QString::fromLatin1(text));

        histogram->findChild<QRadioButton*>(QStringLiteral("rbLogarithmic"))->click();
        QVERIFY(histogram->Chart1().IsLogarithmic());
        QCOMPARE(histogram->Chart1().chart()->axes(Qt::Vertical).constFirst()->type(), QAbstractAxis::AxisTypeLogValue);
        // Point 18 is the left end of velocity 10's top. Its height stays the plain count of 1:
        // the axis changes, not the value.
        QCOMPARE(histogram->Chart1().Tops().at(2 * 9).y(), 1.0);
        QVERIFY(histogram->Chart1().Tops().at(0).y() > 0);  // no place for 0 on this axis
        histogram->findChild<QRadioButton*>(QStringLiteral("rbLinear"))->click();
        QCOMPARE(histogram->Chart1().chart()->axes(Qt::Vertical).constFirst()->type(), QAbstractAxis::AxisTypeValue);
    }

    // The views change at a tick only where the tallies changed, and not at all out of sight: on
    // the other tab, or with the window closed. In sight again, each shows what came meanwhile.
    void viewsRefreshOnlyWhenSomethingChangedInSight_data()
    {
        QTest::addColumn<bool>("histogramInSight");
        QTest::newRow("Velocity Histogram in sight") << true;
        QTest::newRow("Key Velocities in sight") << false;
    }
    void viewsRefreshOnlyWhenSomethingChangedInSight()
    {
        QFETCH(bool, histogramInSight);
        TfrmHistogram* histogram = Histogram();
        TfrmKeys* keys = Keys();
        // Keys was the last view turned to, so the histogram must be turned to again for the row
        // that wants it in sight.
        if (histogramInSight)
            Histogram();
        // The spies start after both views have been opened, so the refreshes of opening are not
        // counted. Replacing all points of the line sends one signal, so one refresh of the bars
        // counts as 1.
        QSignalSpy bars(&histogram->Chart1().Tops(), &QXYSeries::pointsReplaced);
        QSignalSpy rows(keys->KeyTable().model(), &QAbstractItemModel::dataChanged);
        const auto noteOffs = [histogram] { return histogram->findChild<QLabel*>(QStringLiteral("lblNoteOffs"))->text(); };

        // A note goes into two tallies, by key and by velocity, each through its own function. The
        // test never waits here, so the calls of Tick are the only ticks.
        RecordKeyMessage(NoteOn(0, 64, 100));
        RecordShortMessage(NoteOn(0, 64, 100));
        Tick();
        QCOMPARE(bars.count(), histogramInSight ? 1 : 0);
        QCOMPARE(rows.count(), histogramInSight ? 0 : 1);
        bars.clear();
        rows.clear();

        Tick();  // nothing new
        // Counted by velocity only, so the velocity tally changes while the key tally does not.
        RecordShortMessage(NoteOff(64));
        Tick();  // a note-off: no bar and no key changes
        QCOMPARE(bars.count(), 0);
        QCOMPARE(rows.count(), 0);
        // The label is refreshed although no bar moved. In the other row the histogram is out of
        // sight, and its label is checked once it is shown again.
        if (histogramInSight)
            QCOMPARE(noteOffs(), QStringLiteral("Note-offs (velocity 0): 1"));

        // Closing the window puts both views out of sight, whichever tab was in front.
        frmMain->AnalysisWindow()->close();
        RecordKeyMessage(NoteOn(0, 65, 90));
        RecordShortMessage(NoteOn(0, 65, 90));
        Tick();
        QCOMPARE(bars.count(), 0);
        QCOMPARE(rows.count(), 0);
        // The view has to catch up when it is shown, with no tick in between. In the row with the
        // histogram in sight it has missed both notes, in the other only the second.
        Keys();
        QCOMPARE(keys->Keyboard1().Records()[64].hits, 1u);
        QCOMPARE(keys->Keyboard1().Records()[65].hits, 1u);
        Histogram();
        // Velocity v has its left point at 2 * (v - 1): 198 for the note at 100, and 178 for the
        // one at 90 played while the window was closed.
        QCOMPARE(histogram->Chart1().Tops().at(2 * 99).y(), 1.0);
        QCOMPARE(histogram->Chart1().Tops().at(2 * 89).y(), 1.0);
        QCOMPARE(noteOffs(), QStringLiteral("Note-offs (velocity 0): 1"));
    }

    // With the input closed, Clear Data empties the view in sight at once, and the other shows
    // the empty tallies when turned to.
    void clearDataEmptiesTheViewsWithTheInputClosed_data()
    {
        QTest::addColumn<bool>("histogramInSight");
        QTest::newRow("Velocity Histogram in sight") << true;
        QTest::newRow("Key Velocities in sight") << false;
    }
    void clearDataEmptiesTheViewsWithTheInputClosed()
    {
        QFETCH(bool, histogramInSight);
        TfrmHistogram* histogram = Histogram();
        TfrmKeys* keys = Keys();
        OpenInput(0);
        Play({NoteOn(0, 60, 50), NoteOn(0, 72, 70)});
        // Keys is in sight here and takes the notes at a tick. Turning to the histogram then shows
        // them at once, so its count is compared without waiting.
        QTRY_COMPARE(keys->Keyboard1().Records()[72].hits, 1u);
        Histogram();
        QCOMPARE(histogram->Chart1().Counts()[70], 1u);
        if (!histogramInSight)
            Keys();
        // The command closes the open input.
        MenuItem("mnuMIDIInterface")->trigger();
        QVERIFY(!MidiInIsOpen());

        // A failed check inside a lambda leaves only the lambda; the test runs on but is still
        // marked as failed.
        const auto histogramEmpty = [histogram] {
            QCOMPARE(histogram->Chart1().Counts(), VelocityCounts{});
            QCOMPARE(histogram->StatisticText("valMedian"), QStringLiteral("-"));
        };
        const auto keysEmpty = [keys] {
            // The braces make every record zero, which is what a cleared tally must give byte for
            // byte.
            QVERIFY(SameRecords(keys->Keyboard1().Records(), std::array<KeyRecord, 128>{}));
            QCOMPARE(keys->KeyTable().model()->index(72, 2).data().toString(), QStringLiteral("0"));
        };
        // Nothing waits between the command and the first check, so the view in sight must be
        // empty by the time the command returns.
        MenuItem("mnuClearData")->trigger();
        if (histogramInSight) {
            histogramEmpty();
            Keys();
            keysEmpty();
        } else {
            keysEmpty();
            Histogram();
            histogramEmpty();
        }
    }

    void keysWindowShowsEachKeyAndSortsByAnyColumn()
    {
        TfrmKeys* keys = Keys();
        OpenInput(0);
        // Key 60 is hit on two channels and both hits go to one row: 2 hits, minimum 30, maximum
        // 90, mean 60, range 60. The last message has velocity 0 and is no hit.
        Play({NoteOn(0, 60, 30), NoteOn(5, 60, 90), NoteOn(0, 61, 100), NoteOn(0, 127, 1), NoteOn(0, 60, 0)});
        // The tally is read again at each try, so the wait ends when the keyboard has caught up
        // with it.
        QTRY_VERIFY(SameRecords(keys->Keyboard1().Records(), KeyRecords()));
        QCOMPARE(keys->Keyboard1().Records()[60].hits, 2u);

        // This is the model the view sorts, so a row number is a place in the current order. It
        // equals the note only until the first sort below.
        QAbstractItemModel* table = keys->KeyTable().model();
        // The tally's columns: the timing rules' depend on when the notes came (event_log_window_test).
        const auto row = [table](int r) {
            QStringList cells;
            for (int c = 0; c < KeyTableModel::DoubleTriggers; ++c)
                cells << table->index(r, c).data().toString();
            return cells.join(QLatin1Char(','));
        };
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers.join(QLatin1Char(',')), QStringLiteral("Note,Name,Hits,Minimum,Maximum,Mean,Range,Double triggers,Flag"));
        // Note 60 is C4 because octave -1 begins at note 0: 60 / 12 - 1 = 4. Note 127 is seven
        // semitones above C9, at 120, hence G9.
        QCOMPARE(row(60), QStringLiteral("60,C4,2,30,90,60.00,60"));
        QCOMPARE(row(61), QStringLiteral("61,C#4,1,100,100,100.00,0"));
        // A key without hits leaves minimum, maximum, mean and range empty instead of showing
        // zeros.
        QCOMPARE(row(0), QStringLiteral("0,C-1,0,,,,"));
        QCOMPARE(row(127), QStringLiteral("127,G9,1,1,1,1.00,0"));

        // As a user clicks the headers: by mean, highest first; by range; by name, which is by note.
        keys->KeyTable().sortByColumn(KeyTableModel::Mean, Qt::DescendingOrder);
        // The means are 100 for key 61, 60 for key 60 and 1 for key 127; the keys that were not
        // played come after them.
        QCOMPARE(row(0).section(QLatin1Char(','), 0, 0), QStringLiteral("61"));
        QCOMPARE(row(1).section(QLatin1Char(','), 0, 0), QStringLiteral("60"));
        QCOMPARE(row(2).section(QLatin1Char(','), 0, 0), QStringLiteral("127"));
        keys->KeyTable().sortByColumn(KeyTableModel::Range, Qt::DescendingOrder);
        QCOMPARE(row(0).section(QLatin1Char(','), 0, 0), QStringLiteral("60"));
        keys->KeyTable().sortByColumn(KeyTableModel::Name, Qt::DescendingOrder);
        QCOMPARE(row(0).section(QLatin1Char(','), 0, 0), QStringLiteral("127"));
        keys->KeyTable().sortByColumn(KeyTableModel::Hits, Qt::DescendingOrder);
        QCOMPARE(row(0).section(QLatin1Char(','), 0, 0), QStringLiteral("60"));
        // A note that changes the order is sorted in at the next tick.
        Play({NoteOn(0, 40, 10), NoteOn(0, 40, 10), NoteOn(0, 40, 10)});
        // Sorting by hits is still in force, so the 3 hits of key 40 pass the 2 of key 60 without
        // a new click on the header.
        QTRY_COMPARE(row(0), QStringLiteral("40,E2,3,10,10,10.00,0"));
    }

    void keysAndBarsTellAssistiveTechnologyTheirValues()
    {
        TfrmKeys* keys = Keys();
        OpenInput(0);
        Play({NoteOn(0, 60, 30), NoteOn(0, 60, 91), NoteOn(0, 61, 100)});
        QTRY_COMPARE(keys->Keyboard1().Records()[61].hits, 1u);

        QAccessibleInterface* keyboard = Accessible(&keys->Keyboard1());
        QVERIFY(keyboard);
        QCOMPARE(keyboard->childCount(), 128);
        // A key's child index is its note, which indexOfChild below must give back.
        QCOMPARE(keyboard->child(60)->text(QAccessible::Name), QStringLiteral("C4 (note 60)"));
        QCOMPARE(keyboard->child(60)->text(QAccessible::Description), QStringLiteral("2 hits, velocity 30 to 91, mean 60.50"));
        QCOMPARE(keyboard->child(61)->text(QAccessible::Name), QStringLiteral("C#4 (note 61)"));
        // Key 61 has a single hit, so the text is in the singular and minimum, maximum and mean
        // are the same.
        QCOMPARE(keyboard->child(61)->text(QAccessible::Description), QStringLiteral("1 hit, velocity 100 to 100, mean 100.00"));
        QCOMPARE(keyboard->child(62)->text(QAccessible::Description), QStringLiteral("not played"));
        QCOMPARE(keyboard->indexOfChild(keyboard->child(61)), 61);
        QCOMPARE(keyboard->child(61)->parent(), keyboard);
        // A black key lies over its white neighbours: the point at its centre is the black key.
        const QPoint blackCentre = keys->Keyboard1().mapToGlobal(keys->Keyboard1().KeyRect(61).center());
        // childAt takes screen coordinates, hence the mapping to global above. The rectangles of
        // the white neighbours may contain the point too, so the black key has to be tried first.
        QCOMPARE(keyboard->childAt(blackCentre.x(), blackCentre.y()), keyboard->child(61));
        QCOMPARE(keyboard->child(61)->rect().center(), blackCentre);

        TfrmHistogram* histogram = Histogram();
        QAccessibleInterface* chart = Accessible(&histogram->Chart1());
        QVERIFY(chart);
        // One child for each velocity from 1 to 127, so child 99 is velocity 100 and child 0 is
        // velocity 1; velocity 0 has none.
        QCOMPARE(chart->childCount(), 127);
        QCOMPARE(chart->child(99)->text(QAccessible::Name), QStringLiteral("Velocity 100"));
        QCOMPARE(chart->child(99)->text(QAccessible::Description), QStringLiteral("1 hit"));
        QCOMPARE(chart->child(0)->text(QAccessible::Description), QStringLiteral("0 hits"));
        // Higher velocities lie further right: the bar of 100 against that of 30.
        QVERIFY(chart->child(99)->rect().left() > chart->child(29)->rect().left());
    }

    // The played keys lie far down the 128 rows: the table opens on the first of them.
    void keysTableOpensOnThePlayedKeys_data()
    {
        QTest::addColumn<bool>("playedBeforeOpening");
        QTest::newRow("played before the window opens") << true;
        QTest::newRow("played while it is open") << false;
    }
    void keysTableOpensOnThePlayedKeys()
    {
        QFETCH(bool, playedBeforeOpening);
        const auto play = [this] {
            // The higher key is played first, so the expected 60 shows that the table goes to the
            // lowest played key and not to the one played first.
            for (const std::uint32_t message : {NoteOn(0, 72, 80), NoteOn(0, 60, 40)}) {
                RecordKeyMessage(message);
                RecordShortMessage(message);
            }
            Tick();
        };
        if (playedBeforeOpening)
            play();
        TfrmKeys* keys = Keys();
        // Before the window is on the screen its table may not have its final size, and the row at
        // the top edge would mean little.
        QVERIFY(QTest::qWaitForWindowExposed(keys));
        QTableView& table = keys->KeyTable();
        // rowAt(0) is the row at the top edge of the visible part; the note is read from that
        // row's first column through the model.
        const auto topNote = [&table] { return table.model()->index(table.rowAt(0), KeyTableModel::Note).data().toInt(); };
        if (!playedBeforeOpening) {
            // The table must still stand at the top before the notes come, or the later check
            // would prove no scrolling.
            QCOMPARE(topNote(), 0);
            play();
        }
        QTRY_COMPARE(topNote(), 60);
    }

    // The scale reads by lightness alone, from viridis's dark end to its light end, and the ink of
    // a key's bar and mark stands out on every colour of it.
    void keyColoursRiseInLightnessUnderLegibleInk()
    {
        // The contrast ratio of WCAG, lighter over darker, so the order of the arguments does not
        // matter. Black with white gives 1.05 / 0.05 = 21; 4.5 is its lowest value for normal text
        // at level AA.
        const auto contrast = [](const QColor& a, const QColor& b) {
            const double la = RelativeLuminance(a);
            const double lb = RelativeLuminance(b);
            return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
        };
        QCOMPARE(MeanVelocityColour(1), QColor(0x44, 0x01, 0x54));
        QCOMPARE(MeanVelocityColour(127), QColor(0xFD, 0xE7, 0x25));
        // Lies below any luminance, so the first colour passes. After that each step must be
        // strictly lighter: two neighbouring means with equal luminance fail.
        double previous = -1;
        for (int mean = 1; mean <= 127; ++mean) {
            const QColor fill = MeanVelocityColour(mean);
            QVERIFY2(RelativeLuminance(fill) > previous, qPrintable(QString::number(mean)));
            QVERIFY2(contrast(InkOn(fill), fill) >= 4.5, qPrintable(QString::number(mean)));
            previous = RelativeLuminance(fill);
        }
    }

    // At the window's default width every octave's label, "C-1" first, is whole, and lies on no key.
    void octaveLabelsAreWholeAndOffTheKeys()
    {
        TfrmKeys* keys = Keys();
        QVERIFY(QTest::qWaitForWindowExposed(keys));
        const Keyboard& keyboard = keys->Keyboard1();
        // Eleven octaves cover the 128 notes; the last one, 9, begins at note 120 and ends early
        // at 127.
        for (int octave = -1; octave <= 9; ++octave) {
            const QRect label = keyboard.OctaveLabelRect(octave);
            const QString text = Keyboard::OctaveLabel(octave);
            QVERIFY2(keyboard.fontMetrics().horizontalAdvance(text) <= label.width(), qPrintable(text));
            QVERIFY2(keyboard.fontMetrics().height() <= label.height(), qPrintable(text));
            QVERIFY2(keyboard.rect().contains(label), qPrintable(text));
            // Tested against all keys and not just those of the label's own octave, since a label
            // could also reach into a neighbour's.
            for (int note = 0; note < 128; ++note)
                QVERIFY2(!label.intersects(keyboard.KeyRect(note)), qPrintable(text));
        }
    }

    // One file: the velocity table, a blank line, the key table, exactly as built from the tallies.
    void exportCsvWritesBothTables()
    {
        OpenInput(0);
        Play({NoteOn(0, 60, 30), NoteOn(0, 60, 90), NoteOff(64)});
        // The process number keeps test runs at the same time from writing to one file.
        const QString path = QDir::temp().filePath(QStringLiteral("quorvath-view-%1.csv").arg(QCoreApplication::applicationPid()));
        // Stands in for the user in the save dialog and notes the file names suggested. It must
        // exist before the command is triggered.
        SaveFileAnswer answer(path);
        MenuItem("mnuExportCsv")->trigger();
        QCOMPARE(answer.suggested, QStringList{QStringLiteral("velocities.csv")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // Removed before the contents are compared, because a failed check returns at once and
        // would leave the file behind.
        file.remove();
        QCOMPARE(written, QByteArray::fromStdString(BuildCsvExport(velocityTally, keyTally)));
        // The comparison above would accept any fault in the builder itself, so these check
        // literal text: CRLF line ends, the note-off in the row of velocity 0, and the blank line
        // between the tables.
        QVERIFY(written.startsWith("velocity,hits\r\n0,1\r\n1,0\r\n"));
        QVERIFY(written.contains("\r\n30,1\r\n"));
        QVERIFY(written.contains("\r\n127,0\r\n\r\nnote,name,hits,minimum,maximum,mean\r\n0,C-1,0,,,\r\n"));
        QVERIFY(written.contains("\r\n60,C4,2,30,90,60.00\r\n"));
    }
};

QUORVATH_UI_TEST_MAIN(ViewWindowsTest)
#include "view_windows_test.moc"
