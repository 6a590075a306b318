// SPDX-License-Identifier: GPL-3.0-or-later
// The Event Log window as it follows the captured events (their columns, the timing rules' flags,
// pause, the filters, losses, Clear Data and the MIDI file) and what Key Velocities shows of the
// timing rules. Timed events go to the capture callback as the service delivers them, with
// the input closed, so that this thread is its one caller.
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <cmath>

#include "TallyMessages.h"
#include "UiFixture.h"
#include "capture/EventRing.h"
#include "events/MidiFile.h"
#include "results/NoteName.h"
#include "ui/Analysis.h"
#include "ui/EventLog.h"
#include "ui/Keys.h"
#include "ui/VelocityCell.h"

// The default locale, as the desktop's would be, for as long as it lives; windows made meanwhile
// take it.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(before); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    const QLocale before;
};

const QLocale German(QLocale::German, QLocale::Germany);

class EventLogWindowTest : public UiFixture {
    Q_OBJECT
private:
    TfrmEventLog* EventLog()
    {
        MenuItem("mnuEventLog")->trigger();
        return frmMain->EventLogWindow();
    }
    TfrmKeys* Keys()
    {
        MenuItem("mnuKeyVelocities")->trigger();
        return frmMain->KeysWindow();
    }
    void Tick() { frmMain->Timer1Timer(); }

    // Hands a message to the capture callback, stamped this long after the log's start.
    static void Capture(std::uint32_t message, double ms)
    {
        const std::uint64_t start = frmMain->EventLogSource().Log().StartMicros();
        MidiInProc(nullptr, platform::MIM_DATA, 0, message, start + static_cast<std::uint64_t>(std::llround(ms * 1000)));
    }
    // Sounding Note Ons on the keys in turn, one every 0.1 ms from this time on.
    static void CaptureNotes(int count, double fromMs)
    {
        for (int i = 0; i < count; ++i)
            Capture(NoteOn(0, i % 128, 64), fromMs + i * 0.1);
    }

    static QAbstractItemModel& Rows(TfrmEventLog* window) { return *window->EventTable().model(); }
    static QString Cell(TfrmEventLog* window, int row, int column)
    {
        return Rows(window).index(row, column).data().toString();
    }
    // A row as shown: the cells of the columns in sight.
    static QString Row(TfrmEventLog* window, int row)
    {
        QStringList cells;
        for (int column = 0; column < Rows(window).columnCount(); ++column)
            if (!window->EventTable().isColumnHidden(column))
                cells << Cell(window, row, column);
        return cells.join(QLatin1Char('|'));
    }
    template <typename Control>
    static Control* Find(QWidget* window, const char* name)
    {
        return window->findChild<Control*>(QString::fromLatin1(name));
    }
    // The column of this title, or -1.
    static int ColumnTitled(TfrmEventLog* window, const QString& title)
    {
        for (int column = 0; column < Rows(window).columnCount(); ++column)
            if (Rows(window).headerData(column, Qt::Horizontal).toString() == title)
                return column;
        return -1;
    }
    // The times of the rows shown, which tell the events apart.
    static QStringList Times(TfrmEventLog* window)
    {
        QStringList times;
        for (int row = 0; row < Rows(window).rowCount(); ++row)
            times << Cell(window, row, EventLogModel::Time);
        return times;
    }
    // The kinds button's item of this text, or null.
    static QAction* KindItem(TfrmEventLog* window, const QString& kind)
    {
        auto* button = Find<QPushButton>(window, "btnKinds");
        if (button == nullptr || button->menu() == nullptr)
            return nullptr;
        for (QAction* item : button->menu()->actions())
            if (item->text() == kind)
                return item;
        return nullptr;
    }
    // The kinds shown, by the kinds button's items checked.
    static QStringList KindsShown(TfrmEventLog* window)
    {
        QStringList kinds;
        if (auto* button = Find<QPushButton>(window, "btnKinds"); button && button->menu())
            for (const QAction* item : button->menu()->actions())
                if (item->isChecked())
                    kinds << item->text();
        return kinds;
    }
    // Tells the capture callback of messages lost, this long after the log's start.
    static void Lose(std::uint64_t count, double ms)
    {
        const std::uint64_t start = frmMain->EventLogSource().Log().StartMicros();
        MidiInProc(nullptr, platform::MIM_OVERRUN, 0, count, start + static_cast<std::uint64_t>(std::llround(ms * 1000)));
    }
    static QString ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(not written)");
    }
    // The window in front, its table holding the keyboard's focus.
    static void FocusTable(TfrmEventLog* window)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->EventTable().setFocus();
        QTRY_VERIFY(window->EventTable().hasFocus());
    }
    // The key table is sorted by note at first: row n is key n.
    static QString KeyCell(TfrmKeys* keys, int note, int column)
    {
        return keys->KeyTable().model()->index(note, column).data().toString();
    }

private slots:
    void init()
    {
        StartProgram();
        fake.SetDevices({{"Keys"}});
    }
    void cleanup() { EndProgram(); }

    void windowIsCreatedAtFirstUseWithNamedColumnsAndControls()
    {
        QVERIFY(frmMain->EventLogWindow() == nullptr);
        TfrmEventLog* window = EventLog();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Event Log"));
        QCOMPARE(EventLog(), window);
        QStringList headers;
        for (int column = 0; column < Rows(window).columnCount(); ++column)
            headers << Rows(window).headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"Time (s)", "Gap (ms)", "Channel", "Kind", "Note", "Velocity", "Flag", "Bytes"}));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&window->EventTable());
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Events"));
        QCOMPARE(QAccessible::queryAccessibleInterface(Find<QSpinBox>(window, "spnWindow"))->text(QAccessible::Name),
                 QStringLiteral("Double-trigger window"));
    }

    void notesPlayedOnTheInputAreLogged()
    {
        TfrmEventLog* window = EventLog();
        OpenInput(0);
        Play({NoteOn(2, 64, 90), NoteOff(2, 64, 10)});
        QTRY_COMPARE(Rows(window).rowCount(), 2);
        QCOMPARE(Row(window, 0).section(QLatin1Char('|'), 2), QStringLiteral("3|Note On|E4 (64)|90|"));
        QCOMPARE(Row(window, 1).section(QLatin1Char('|'), 2), QStringLiteral("3|Note Off|E4 (64)|10|"));
    }

    // Times since the start to 0.1 ms, gaps from the last strike on the same key and channel, the
    // channel as musicians count, and a Note On of velocity 0 as the Note Off it is.
    void eventsShowTheirTimeGapChannelKindNoteAndVelocity()
    {
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 100), 1.5);
        Capture(NoteOn(9, 61, 0), 2.3);
        Capture(NoteOff(15, 60, 64), 12345.6);
        Capture(NoteOff(0, 60, 64), 12345.7);
        Tick();
        QCOMPARE(Rows(window).rowCount(), 4);
        QCOMPARE(Row(window, 0), QStringLiteral("0.0015||1|Note On|C4 (60)|100|"));
        QCOMPARE(Row(window, 1), QStringLiteral("0.0023||10|Note Off|C#4 (61)|0|"));
        QCOMPARE(Row(window, 2), QStringLiteral("12.3456||16|Note Off|C4 (60)|64|"));
        QCOMPARE(Row(window, 3), QStringLiteral("12.3457|12344.2|1|Note Off|C4 (60)|64|"));
    }

    // A key is a note on one channel: the same note on another channel is no double trigger and
    // has no gap of its own yet.
    void doubleTriggersAreFlaggedWithinTheWindow_data()
    {
        QTest::addColumn<int>("windowMs");
        QTest::addColumn<double>("apartMs");
        QTest::addColumn<int>("secondChannel");
        QTest::addColumn<QString>("gap");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("10 ms apart") << 30 << 10.0 << 0 << QStringLiteral("10.0") << true;
        QTest::newRow("40 ms apart") << 30 << 40.0 << 0 << QStringLiteral("40.0") << false;
        QTest::newRow("10 ms apart, window 5 ms") << 5 << 10.0 << 0 << QStringLiteral("10.0") << false;
        QTest::newRow("40 ms apart, window 50 ms") << 50 << 40.0 << 0 << QStringLiteral("40.0") << true;
        QTest::newRow("10 ms apart, another channel") << 30 << 10.0 << 1 << QString() << false;
    }
    void doubleTriggersAreFlaggedWithinTheWindow()
    {
        QFETCH(int, windowMs);
        QFETCH(double, apartMs);
        QFETCH(int, secondChannel);
        QFETCH(QString, gap);
        QFETCH(bool, flagged);
        TfrmKeys* keys = Keys();
        TfrmEventLog* window = EventLog();
        Find<QSpinBox>(window, "spnWindow")->setValue(windowMs);
        Capture(NoteOn(0, 60, 90), 100);
        Capture(NoteOn(secondChannel, 60, 80), 100 + apartMs);
        Tick();
        QCOMPARE(Rows(window).rowCount(), 2);
        QCOMPARE(Cell(window, 0, EventLogModel::Flag), QString());
        QCOMPARE(Cell(window, 1, EventLogModel::Flag), flagged ? QStringLiteral("double trigger") : QString());
        QCOMPARE(Cell(window, 1, EventLogModel::Gap), gap);
        Keys();
        QCOMPARE(KeyCell(keys, 60, KeyTableModel::DoubleTriggers), flagged ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A soft note just after a loud one elsewhere names the loud one and how soon after it came;
    // with a double trigger too, both are flagged. Key Velocities lists the pair with its count.
    void crosstalkNamesItsSource()
    {
        TfrmKeys* keys = Keys();
        QCOMPARE(keys->CrosstalkList().count(), 0);
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 100), 10);
        Capture(NoteOn(0, 62, 20), 15);
        Capture(NoteOn(0, 62, 25), 25);
        Capture(NoteOn(0, 64, 26), 30);  // over a quarter of 100
        Tick();
        QCOMPARE(Cell(window, 1, EventLogModel::Flag), QStringLiteral("possible crosstalk from C4 (60), 5.0 ms"));
        QCOMPARE(Cell(window, 2, EventLogModel::Flag), QStringLiteral("double trigger, possible crosstalk from C4 (60), 15.0 ms"));
        QCOMPARE(Cell(window, 3, EventLogModel::Flag), QString());
        Keys();
        QCOMPARE(keys->CrosstalkList().count(), 1);
        QCOMPARE(keys->CrosstalkList().item(0)->text(), QStringLiteral("C4 (60) \u2192 D4 (62): 2"));
        QCOMPARE(KeyCell(keys, 62, KeyTableModel::DoubleTriggers), QStringLiteral("1"));
    }

    // A new window judges the rows logged again, tells the view their flags changed, and Key
    // Velocities counts by it.
    void changingTheWindowJudgesTheLogAgain()
    {
        TfrmKeys* keys = Keys();
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 90), 100);
        Capture(NoteOn(0, 60, 90), 140);
        Capture(NoteOn(0, 62, 20), 150);
        Tick();
        QCOMPARE(Cell(window, 1, EventLogModel::Flag), QString());
        QCOMPARE(Cell(window, 2, EventLogModel::Flag), QStringLiteral("possible crosstalk from C4 (60), 10.0 ms"));
        Keys();
        QCOMPARE(KeyCell(keys, 60, KeyTableModel::DoubleTriggers), QStringLiteral("0"));
        QCOMPARE(keys->CrosstalkList().count(), 1);

        EventLog();
        QSignalSpy changed(&Rows(window), &QAbstractItemModel::dataChanged);
        auto* spin = Find<QSpinBox>(window, "spnWindow");
        spin->setValue(50);
        QCOMPARE(changed.count(), 1);
        const QModelIndex first = changed.at(0).at(0).toModelIndex();
        const QModelIndex last = changed.at(0).at(1).toModelIndex();
        QCOMPARE(first.row(), 0);
        QCOMPARE(last.row(), 2);
        QVERIFY(first.column() <= EventLogModel::Flag && last.column() >= EventLogModel::Flag);
        QCOMPARE(Cell(window, 1, EventLogModel::Flag), QStringLiteral("double trigger"));
        QCOMPARE(Cell(window, 2, EventLogModel::Flag), QStringLiteral("possible crosstalk from C4 (60), 10.0 ms"));
        Keys();
        QCOMPARE(KeyCell(keys, 60, KeyTableModel::DoubleTriggers), QStringLiteral("1"));

        EventLog();
        spin->setValue(5);
        QCOMPARE(changed.count(), 2);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(Cell(window, row, EventLogModel::Flag), QString());
        Keys();
        QCOMPARE(KeyCell(keys, 60, KeyTableModel::DoubleTriggers), QStringLiteral("0"));
        QCOMPARE(keys->CrosstalkList().count(), 0);
    }

    // Pause holds the rows shown while the log fills; unpausing catches up.
    void pauseFreezesTheRowsNotTheCapture()
    {
        TfrmEventLog* window = EventLog();
        CaptureNotes(3, 0);
        Tick();
        QCOMPARE(Rows(window).rowCount(), 3);
        Find<QCheckBox>(window, "chkPause")->click();
        CaptureNotes(2, 10);
        Tick();
        QCOMPARE(Rows(window).rowCount(), 3);
        QCOMPARE(frmMain->EventLogSource().Log().Size(), std::size_t{5});
        // Filtering while paused filters the rows held, and takes in nothing new.
        Find<QCheckBox>(window, "chkShowOthers")->click();
        QCOMPARE(Rows(window).rowCount(), 3);
        Find<QCheckBox>(window, "chkPause")->click();
        QCOMPARE(Rows(window).rowCount(), 5);
        QCOMPARE(Cell(window, 4, EventLogModel::Time), QStringLiteral("0.0101"));
    }

    // Pause freezes the rows shown also when their events leave the log, however far the log runs
    // on, and through a change of filter; the line above the table says how many of them have
    // left it since the pause. Unpausing shows the log as it is.
    void pauseKeepsTheRowsWhoseEventsLeaveTheLog()
    {
        TfrmEventLog* window = EventLog();
        auto* left = Find<QLabel>(window, "lblLeftWhilePaused");
        QVERIFY(left);
        QVERIFY(!left->isVisible());
        CaptureNotes(5, 0);
        Tick();
        QStringList shown;
        for (int row = 0; row < 5; ++row)
            shown << Row(window, row);
        const auto expectRowsAsShown = [&] {
            QCOMPARE(Rows(window).rowCount(), 5);
            for (int row = 0; row < 5; ++row)
                QCOMPARE(Row(window, row), shown[row]);
        };
        Find<QCheckBox>(window, "chkPause")->click();

        // The ring holds fewer than the log: a tick between the batches takes them in.
        const struct {
            int count;  // captured after what came before
            const char* line;
        } steps[] = {
            {60000, nullptr},
            {39996, "1 of the events shown has left the log since the pause"},
            {4, "5 of the events shown have left the log since the pause"},
            {50000, "5 of the events shown have left the log since the pause"},
        };
        double from = 10;
        for (const auto& step : steps) {
            CaptureNotes(step.count, from);
            from += step.count * 0.1;
            Tick();
            expectRowsAsShown();
            QCOMPARE(left->isVisible(), step.line != nullptr);
            if (step.line)
                QCOMPARE(left->text(), QString::fromLatin1(step.line));
        }
        QCOMPARE(frmMain->EventLogSource().Log().Size(), EventLog::Capacity);

        auto* key = Find<QSpinBox>(window, "spnKeyFilter");
        key->setValue(2);
        QCOMPARE(Rows(window).rowCount(), 1);
        QCOMPARE(Row(window, 0), shown[2]);
        QCOMPARE(left->text(), QStringLiteral("1 of the events shown has left the log since the pause"));
        key->setValue(EventLogModel::AllKeys);
        expectRowsAsShown();

        Find<QCheckBox>(window, "chkPause")->click();
        QVERIFY(!left->isVisible());
        QCOMPARE(Rows(window).rowCount(), static_cast<int>(EventLog::Capacity));
        QCOMPARE(Cell(window, 0, EventLogModel::Time), QString::number((from - 100000 * 0.1) / 1000, 'f', 4));
    }

    // The newest row stays in sight until the user scrolls up; back at the bottom, it follows again.
    void viewFollowsTheNewestUntilScrolledUp()
    {
        TfrmEventLog* window = EventLog();
        QScrollBar* bar = window->EventTable().verticalScrollBar();
        CaptureNotes(300, 0);
        Tick();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        bar->setValue(0);
        CaptureNotes(100, 100);
        Tick();
        QCOMPARE(bar->value(), 0);
        bar->setValue(bar->maximum());
        const int before = bar->maximum();
        CaptureNotes(100, 200);
        Tick();
        QVERIFY(bar->maximum() > before);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // The filter takes a number, a click on a key of the keyboard or on a row of the key table;
    // a click turns to the Event Log's tab.
    void keyFilterShowsOneKey()
    {
        TfrmKeys* keys = Keys();
        QVERIFY(QTest::qWaitForWindowExposed(keys));
        Capture(NoteOn(0, 60, 50), 1);
        Capture(NoteOn(0, 61, 50), 2);
        Capture(NoteOff(0, 60, 0), 3);
        Capture(ShortMessage(0xA0, 61, 40), 4);  // Poly Pressure on 61
        Capture(ShortMessage(0xB0, 61, 40), 5);  // a controller: no key
        Tick();
        Keyboard& keyboard = keys->Keyboard1();
        QTest::mouseClick(&keyboard, Qt::LeftButton, {}, keyboard.KeyRect(61).center());
        TfrmEventLog* window = frmMain->EventLogWindow();
        QCOMPARE(frmMain->AnalysisWindow()->CurrentPage(), window);
        QVERIFY(window->isVisible());
        auto* key = Find<QSpinBox>(window, "spnKeyFilter");
        QCOMPARE(key->value(), 61);
        QCOMPARE(Rows(window).rowCount(), 1);
        Find<QCheckBox>(window, "chkShowOthers")->click();
        QCOMPARE(Rows(window).rowCount(), 2);
        QCOMPARE(Cell(window, 1, EventLogModel::Kind), QStringLiteral("Poly Pressure"));

        Keys();
        QTableView& table = keys->KeyTable();
        table.scrollTo(table.model()->index(60, 0));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(60, 0)).center());
        QCOMPARE(frmMain->AnalysisWindow()->CurrentPage(), window);
        QCOMPARE(key->value(), 60);
        QCOMPARE(Rows(window).rowCount(), 2);
        QCOMPARE(Cell(window, 1, EventLogModel::Kind), QStringLiteral("Note Off"));
        key->setValue(-1);
        QCOMPARE(key->text(), QStringLiteral("All keys"));
        QCOMPARE(Rows(window).rowCount(), 5);
    }

    // Each column is as wide as its header or the rows in sight need, whichever is wider, and the
    // flag takes the rest of the table's width.
    void columnsFitTheirContentAndTheFlagTakesTheRest()
    {
        TfrmEventLog* window = EventLog();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Find<QCheckBox>(window, "chkShowOthers")->click();
        Capture(NoteOn(0, 60, 100), 12345678.9);
        Capture(ShortMessage(0xD4, 33, 0), 12345679.0);  // Channel Pressure, the longest kind
        Capture(NoteOn(0, 62, 20), 12345679.5);          // possible crosstalk
        Tick();
        QTableView& table = window->EventTable();
        const QHeaderView* header = table.horizontalHeader();
        // What the rows in sight need, as the table measures them.
        const QAbstractItemView& rows = table;
        const auto fitted = [&](int column) { return qMax(header->sectionSizeHint(column), rows.sizeHintForColumn(column)); };
        QTRY_COMPARE(header->sectionSize(EventLogModel::Kind), fitted(EventLogModel::Kind));
        int used = 0;
        for (int column = 0; column < EventLogModel::ColumnCount; ++column) {
            if (column == EventLogModel::Flag || table.isColumnHidden(column))
                continue;
            QCOMPARE(header->sectionSize(column), fitted(column));
            used += header->sectionSize(column);
        }
        QVERIFY(header->sectionSize(EventLogModel::Flag) >= header->sectionSizeHint(EventLogModel::Flag));
        QCOMPARE(header->sectionSize(EventLogModel::Flag), table.viewport()->width() - used);
    }

    // Other channel messages show their data in the Velocity column.
    void otherMessagesShowOnlyWhenAskedFor()
    {
        TfrmEventLog* window = EventLog();
        const std::vector<std::pair<std::uint32_t, const char*>> messages = {
            {NoteOn(0, 60, 100), "1|Note On|C4 (60)|100"},
            {ShortMessage(0xA1, 60, 45), "2|Poly Pressure|C4 (60)|45"},
            {ShortMessage(0xB2, 7, 100), "3|Control Change||7: 100"},
            {ShortMessage(0xC3, 5, 0), "4|Program Change||5"},
            {ShortMessage(0xD4, 33, 0), "5|Channel Pressure||33"},
            {ShortMessage(0xE5, 1, 64), "6|Pitch Bend||8193"},
        };
        for (std::size_t i = 0; i < messages.size(); ++i)
            Capture(messages[i].first, static_cast<double>(i));
        Tick();
        QCOMPARE(Rows(window).rowCount(), 1);
        Find<QCheckBox>(window, "chkShowOthers")->click();
        QCOMPARE(Rows(window).rowCount(), 6);
        for (int row = 0; row < 6; ++row)
            QCOMPARE(Row(window, row).section(QLatin1Char('|'), 2, 5), QString::fromLatin1(messages[static_cast<std::size_t>(row)].second));
    }

    // Where the service told of input lost, a row says how much, among the events where it
    // happened; a count it could give only as a lower bound says so, and the rest of it, once
    // told, stands where it was told (nothing, when the lower bound was all).
    void lossesStandWhereTheServiceToldThem()
    {
        TfrmEventLog* window = EventLog();
        const std::uint64_t start = frmMain->EventLogSource().Log().StartMicros();
        const auto Lose = [start](std::uint32_t kind, std::uint64_t count, std::uint64_t ms) {
            MidiInProc(nullptr, kind, 0, count, start + ms * 1000);
        };
        Capture(NoteOn(0, 60, 100), 1);
        Lose(platform::MIM_OVERRUN, 5, 2);
        Lose(platform::MIM_OVERRUN, 1, 3);
        Lose(platform::MIM_OVERRUN_AT_LEAST, 7, 4);
        Capture(NoteOn(0, 61, 100), 5);
        Lose(platform::MIM_OVERRUN_REST, 0, 6);
        Lose(platform::MIM_OVERRUN_AT_LEAST, 1, 7);
        Lose(platform::MIM_OVERRUN_REST, 2, 8);
        Lose(platform::MIM_PERIODS_MISSED, 3, 9);
        Tick();
        QStringList flags;
        for (int row = 0; row < Rows(window).rowCount(); ++row)
            flags << Cell(window, row, EventLogModel::Time) + QLatin1Char(' ') + Cell(window, row, EventLogModel::Flag);
        QCOMPARE(flags, (QStringList{QStringLiteral("0.0010 "), QStringLiteral("0.0020 5 messages lost here"),
                                     QStringLiteral("0.0030 1 message lost here"),
                                     QStringLiteral("0.0040 at least 7 messages lost here"), QStringLiteral("0.0050 "),
                                     QStringLiteral("0.0070 at least 1 message lost here"),
                                     QStringLiteral("0.0080 2 messages lost here"), QStringLiteral("0.0090 3 periods missed here")}));
    }

    // A full log loses its oldest rows and says how many; events a full ring could not keep are
    // told too. Each tick changes the rows in batches, never row by row.
    void lossesAreShownAndRowsChangeInBatches()
    {
        TfrmEventLog* window = EventLog();
        auto* evicted = Find<QLabel>(window, "lblEvicted");
        auto* dropped = Find<QLabel>(window, "lblDropped");
        QVERIFY(!evicted->isVisible());
        QVERIFY(!dropped->isVisible());
        QSignalSpy inserted(&Rows(window), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&Rows(window), &QAbstractItemModel::rowsRemoved);
        CaptureNotes(60000, 0);
        Tick();
        CaptureNotes(40500, 6000);
        Tick();
        QCOMPARE(inserted.count(), 2);
        QVERIFY(removed.count() <= 1);
        QCOMPARE(Rows(window).rowCount(), 100000);
        QCOMPARE(Cell(window, 0, EventLogModel::Time), QStringLiteral("0.0500"));
        QVERIFY(evicted->isVisible());
        QCOMPARE(evicted->text(), QStringLiteral("500 earlier events have left the log"));

        CaptureNotes(static_cast<int>(CapturedEventCapacity) + 10, 20000);
        Tick();
        QVERIFY(dropped->isVisible());
        QCOMPARE(dropped->text(), QStringLiteral("10 captured events were lost before the log took them in"));

        MenuItem("mnuClearData")->trigger();
        QCOMPARE(Rows(window).rowCount(), 0);
        QVERIFY(!evicted->isVisible());
        QVERIFY(!dropped->isVisible());
    }

    void clearDataEmptiesTheLogEvenWhilePaused()
    {
        TfrmEventLog* window = EventLog();
        Find<QCheckBox>(window, "chkPause")->click();
        MenuItem("mnuClearData")->trigger();
        Find<QCheckBox>(window, "chkPause")->click();
        CaptureNotes(4, 0);
        Tick();
        QCOMPARE(Rows(window).rowCount(), 4);
        Find<QCheckBox>(window, "chkPause")->click();
        MenuItem("mnuClearData")->trigger();
        QCOMPARE(Rows(window).rowCount(), 0);
        QCOMPARE(frmMain->EventLogSource().Log().Size(), std::size_t{0});
        Find<QCheckBox>(window, "chkPause")->click();
        QCOMPARE(Rows(window).rowCount(), 0);
    }

    void saveMidiFileWritesTheLog()
    {
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 100), 1);
        Capture(NoteOff(0, 60, 0), 500);
        Tick();
        const QString path = QDir::temp().filePath(QStringLiteral("quorvath-events-%1.mid").arg(QCoreApplication::applicationPid()));
        SaveFileAnswer answer(path);
        Find<QPushButton>(window, "btnSaveMidiFile")->click();
        QCOMPARE(answer.suggested, QStringList{QStringLiteral("events.mid")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.remove();
        QCOMPARE(written, QByteArray::fromStdString(BuildMidiFile(frmMain->EventLogSource().Log())));
        // Format 0, one track, 960 ticks a quarter.
        QVERIFY(written.startsWith(QByteArray::fromHex("4d546864000000060000000103c0")));
        QVERIFY(written.contains(QByteArray::fromHex("903c64")));
    }

    // Three strikes all at 127: marked in the table and on the keyboard; one softer clears it.
    void keysAlwaysAtMaximumAreMarked()
    {
        TfrmKeys* keys = Keys();
        for (int i = 0; i < 3; ++i) {
            Capture(NoteOn(0, 64, 127), i * 100.0);
            Capture(NoteOn(0, 65, i == 1 ? 126 : 127), i * 100.0 + 50);
        }
        Tick();
        QCOMPARE(KeyCell(keys, 64, KeyTableModel::Flag), QStringLiteral("always at maximum"));
        QCOMPARE(KeyCell(keys, 65, KeyTableModel::Flag), QString());
        QAccessibleInterface* keyboard = QAccessible::queryAccessibleInterface(&keys->Keyboard1());
        QCOMPARE(keyboard->child(64)->text(QAccessible::Description),
                 QStringLiteral("3 hits, velocity 127 to 127, mean 127.00, always at maximum"));
        QCOMPARE(keyboard->child(65)->text(QAccessible::Description), QStringLiteral("3 hits, velocity 126 to 127, mean 126.67"));
        keys->KeyTable().sortByColumn(KeyTableModel::Flag, Qt::DescendingOrder);
        QCOMPARE(keys->KeyTable().model()->index(0, KeyTableModel::Note).data().toString(), QStringLiteral("64"));
    }

    // Ctrl+C on the table, and Copy in its context menu, copy the rows selected, in the order
    // shown whatever the order they were selected in, under the columns' titles, cells apart by tabs.
    void copyTakesTheSelectedRows()
    {
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 100), 1);
        Capture(NoteOn(0, 60, 90), 11);
        Capture(NoteOff(0, 60, 0), 20);
        Capture(NoteOn(1, 62, 70), 30);
        Tick();
        QTableView& table = window->EventTable();
        FocusTable(window);
        table.clearSelection();
        for (int row : {3, 1, 2})
            table.selectionModel()->select(table.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString expected = QStringLiteral("Time (s)\tGap (ms)\tChannel\tKind\tNote\tVelocity\tFlag\n"
                                                "0.0110\t10.0\t1\tNote On\tC4 (60)\t90\tdouble trigger\n"
                                                "0.0200\t9.0\t1\tNote Off\tC4 (60)\t0\t\n"
                                                "0.0300\t\t2\tNote On\tD4 (62)\t70\t\n");
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), expected);

        QCOMPARE(table.contextMenuPolicy(), Qt::ActionsContextMenu);
        QAction* copy = nullptr;
        for (QAction* item : table.actions())
            if (ShownText(item->text()) == QStringLiteral("Copy"))
                copy = item;
        QVERIFY(copy);
        clipboard->clear();
        copy->trigger();
        QCOMPARE(clipboard->text(), expected);
    }

    // Export writes the rows shown as CSV through the program's writer: times and gaps in ms with a
    // point whatever the locale, English words, a field with a comma quoted, CR LF line ends.
    void exportWritesTheRowsShownAsCsv_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("German") << German;
    }
    void exportWritesTheRowsShownAsCsv()
    {
        QFETCH(QLocale, locale);
        const DefaultLocale numbers(locale);
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 100), 1.5);
        Capture(NoteOn(0, 62, 20), 6.5);
        Capture(ShortMessage(0xB0, 7, 100), 7);
        Lose(3, 8);
        Capture(NoteOn(1, 64, 80), 9);  // another channel: not shown
        Capture(NoteOff(0, 62, 0), 1234.5678);
        Tick();
        Find<QCheckBox>(window, "chkShowOthers")->click();
        auto* channel = Find<QComboBox>(window, "cmbChannel");
        QVERIFY(channel);
        channel->setCurrentIndex(1);
        QCOMPARE(Rows(window).rowCount(), 5);

        auto* button = Find<QPushButton>(window, "btnExport");
        QVERIFY(button);
        QVERIFY2(button->toolTip().contains(QStringLiteral("rows shown")), qPrintable(button->toolTip()));
        const QString path = QDir::temp().filePath(QStringLiteral("quorvath-events-%1.csv").arg(QCoreApplication::applicationPid()));
        SaveFileAnswer answer(path);
        button->click();
        QCOMPARE(answer.suggested, QStringList{QStringLiteral("events.csv")});
        const QString written = ReadFile(path);
        QFile::remove(path);
        QCOMPARE(written, QStringLiteral("time_ms,gap_ms,channel,kind,note,name,value,bytes,flag\r\n"
                                         "1.500,,1,Note On,60,C4,100,90 3C 64,\r\n"
                                         "6.500,,1,Note On,62,D4,20,90 3E 14,\"possible crosstalk from C4 (60), 5.000 ms\"\r\n"
                                         "7.000,,1,Control Change,,,7: 100,B0 07 64,\r\n"
                                         "8.000,,,,,,,,3 messages lost here\r\n"
                                         "1234.568,1228.068,1,Note Off,62,D4,0,80 3E 00,\r\n"));
    }

    // Each filter alone and together: channel, kinds, key. A loss concerns every channel, kind and
    // key, and is always shown.
    void filtersShowTheirRows_data()
    {
        QTest::addColumn<int>("channel");  // 0: every channel
        QTest::addColumn<bool>("showOthers");
        QTest::addColumn<QStringList>("hidden");  // kinds unchecked after that
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("shown");  // the messages played, by number; 9 is the loss
        const QStringList none;
        QTest::newRow("every channel, notes") << 0 << false << none << -1 << QList<int>{0, 1, 2, 8, 9};
        QTest::newRow("every message") << 0 << true << none << -1 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("channel 1") << 1 << false << none << -1 << QList<int>{0, 1, 9};
        QTest::newRow("channel 1, other messages") << 1 << true << none << -1 << QList<int>{0, 1, 3, 5, 9};
        QTest::newRow("channel 16, other messages") << 16 << true << none << -1 << QList<int>{7, 8, 9};
        QTest::newRow("channel 5: the loss alone") << 5 << true << none << -1 << QList<int>{9};
        QTest::newRow("Note On hidden") << 0 << false << QStringList{"Note On"} << -1 << QList<int>{1, 2, 9};
        QTest::newRow("Note Off hidden, a Note On at velocity 0 too")
            << 0 << false << QStringList{"Note Off"} << -1 << QList<int>{0, 8, 9};
        QTest::newRow("Pitch Bend and Poly Pressure hidden")
            << 0 << true << QStringList{"Pitch Bend", "Poly Pressure"} << -1 << QList<int>{0, 1, 2, 4, 5, 6, 8, 9};
        QTest::newRow("Control Change alone")
            << 0 << true
            << QStringList{"Note On", "Note Off", "Poly Pressure", "Program Change", "Channel Pressure", "Pitch Bend"} << -1
            << QList<int>{4, 9};
        QTest::newRow("Program Change and Channel Pressure alone")
            << 0 << true << QStringList{"Note On", "Note Off", "Poly Pressure", "Control Change", "Pitch Bend"} << -1
            << QList<int>{5, 6, 9};
        QTest::newRow("key 60, other messages") << 0 << true << none << 60 << QList<int>{0, 1, 3, 9};
        QTest::newRow("key 60, Poly Pressure hidden") << 0 << true << QStringList{"Poly Pressure"} << 60 << QList<int>{0, 1, 9};
        QTest::newRow("key 62 on channel 2") << 2 << false << none << 62 << QList<int>{2, 9};
        QTest::newRow("key 60 on channel 2") << 2 << true << none << 60 << QList<int>{9};
    }
    void filtersShowTheirRows()
    {
        QFETCH(int, channel);
        QFETCH(bool, showOthers);
        QFETCH(QStringList, hidden);
        QFETCH(int, key);
        QFETCH(QList<int>, shown);
        TfrmEventLog* window = EventLog();
        const std::uint32_t messages[] = {
            NoteOn(0, 60, 100),           ShortMessage(0x80, 60, 0),     NoteOn(1, 62, 0),
            ShortMessage(0xA0, 60, 40),   ShortMessage(0xB2, 7, 100),    ShortMessage(0xC0, 5, 0),
            ShortMessage(0xD1, 33, 0),    ShortMessage(0xEF, 0, 64),     NoteOn(15, 62, 90),
        };
        for (std::size_t i = 0; i < std::size(messages); ++i)
            Capture(messages[i], static_cast<double>(i + 1));
        Lose(2, 10);
        Tick();
        const auto time = [](int number) { return QString::number((number + 1) / 1000.0, 'f', 4); };

        auto* channels = Find<QComboBox>(window, "cmbChannel");
        QVERIFY(channels);
        QCOMPARE(channels->count(), 17);
        QCOMPARE(channels->itemText(0), QStringLiteral("All channels"));
        QCOMPARE(channels->itemText(16), QStringLiteral("16"));
        channels->setCurrentIndex(channel);
        if (showOthers)
            Find<QCheckBox>(window, "chkShowOthers")->click();
        for (const QString& kind : hidden) {
            QAction* item = KindItem(window, kind);
            QVERIFY2(item && item->isChecked(), qPrintable(kind));
            item->trigger();
        }
        Find<QSpinBox>(window, "spnKeyFilter")->setValue(key);
        QStringList expected;
        for (int number : shown)
            expected << time(number);
        QCOMPARE(Times(window), expected);
    }

    // Show other messages shows or hides at once the five kinds that are not notes, and is partly
    // checked while only some of them are shown; the notes' kinds are apart from it.
    void showOtherMessagesSetsTheKindsBesideNotes()
    {
        TfrmEventLog* window = EventLog();
        auto* others = Find<QCheckBox>(window, "chkShowOthers");
        const QStringList notes{"Note On", "Note Off"};
        const QStringList all{"Note On", "Note Off", "Poly Pressure", "Control Change", "Program Change", "Channel Pressure", "Pitch Bend"};
        QCOMPARE(KindsShown(window), notes);
        QCOMPARE(others->checkState(), Qt::Unchecked);
        others->click();
        QCOMPARE(KindsShown(window), all);
        QCOMPARE(others->checkState(), Qt::Checked);
        KindItem(window, QStringLiteral("Pitch Bend"))->trigger();
        QCOMPARE(others->checkState(), Qt::PartiallyChecked);
        others->click();
        QCOMPARE(KindsShown(window), all);
        QCOMPARE(others->checkState(), Qt::Checked);
        others->click();
        QCOMPARE(KindsShown(window), notes);
        QCOMPARE(others->checkState(), Qt::Unchecked);
        KindItem(window, QStringLiteral("Note On"))->trigger();
        QCOMPARE(others->checkState(), Qt::Unchecked);
        KindItem(window, QStringLiteral("Control Change"))->trigger();
        QCOMPARE(others->checkState(), Qt::PartiallyChecked);
        QCOMPARE(KindsShown(window), QStringList({"Note Off", "Control Change"}));
    }

    // The key field takes a note name as the windows write them (middle C is C4), with a sharp or a
    // flat, or a number; what can be no key is refused as it is typed.
    void keyFieldTakesNamesAndNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("state");  // QValidator::State
        QTest::addColumn<int>("key");    // when acceptable
        const int refused = QValidator::Invalid, partly = QValidator::Intermediate, taken = QValidator::Acceptable;
        QTest::newRow("D2") << "D2" << taken << 38;
        QTest::newRow("C#4") << "C#4" << taken << 61;
        QTest::newRow("Eb3") << "Eb3" << taken << 51;
        QTest::newRow("bb3, lower case") << "bb3" << taken << 58;
        QTest::newRow("C-1, the lowest") << "C-1" << taken << 0;
        QTest::newRow("G9, the highest") << "G9" << taken << 127;
        QTest::newRow("60") << "60" << taken << 60;
        QTest::newRow("0") << "0" << taken << 0;
        QTest::newRow("C#, no octave yet") << "C#" << partly << 0;
        QTest::newRow("H2, not a note name here") << "H2" << refused << 0;
        QTest::newRow("G#9, above 127") << "G#9" << refused << 0;
        QTest::newRow("Cb-1, below 0") << "Cb-1" << refused << 0;
        QTest::newRow("C10") << "C10" << refused << 0;
        QTest::newRow("D2x") << "D2x" << refused << 0;
        QTest::newRow("128") << "128" << refused << 0;
    }
    void keyFieldTakesNamesAndNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(int, state);
        QFETCH(int, key);
        TfrmEventLog* window = EventLog();
        auto* field = Find<QSpinBox>(window, "spnKeyFilter");
        QString text = typed;
        int at = static_cast<int>(text.size());
        QCOMPARE(static_cast<int>(static_cast<const QAbstractSpinBox*>(field)->validate(text, at)), state);

        FocusTable(window);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        if (state == QValidator::Invalid) {
            QVERIFY2(field->text() != typed, qPrintable(field->text()));
            return;
        }
        QCOMPARE(field->text(), typed);
        if (state == QValidator::Acceptable) {
            QCOMPARE(field->value(), key);
            QCOMPARE(Find<QLabel>(window, "lblKeyName")->text(), QString::fromStdString(NoteName(key)));
        }
    }

    // Learn: the next strike after the click sets the key, on whatever channel; notes that sound
    // nothing, other messages and strikes before the click do not.
    void learnTakesTheNextStrike()
    {
        TfrmEventLog* window = EventLog();
        auto* learn = Find<QPushButton>(window, "btnLearn");
        QVERIFY(learn && learn->isCheckable());
        Capture(NoteOn(0, 30, 90), 1);
        Tick();
        learn->click();
        QVERIFY(learn->isChecked());
        auto* field = Find<QSpinBox>(window, "spnKeyFilter");
        Capture(NoteOff(0, 40, 0), 2);
        Capture(NoteOn(0, 41, 0), 3);
        Capture(ShortMessage(0xA0, 42, 50), 4);
        Tick();
        QCOMPARE(field->value(), EventLogModel::AllKeys);
        QVERIFY(learn->isChecked());
        Capture(NoteOn(2, 45, 80), 5);
        Capture(NoteOn(0, 50, 80), 6);
        Tick();
        QCOMPARE(field->value(), 45);
        QVERIFY(!learn->isChecked());
        QCOMPARE(Times(window), QStringList{QStringLiteral("0.0050")});
        Capture(NoteOn(0, 52, 80), 7);
        Tick();
        QCOMPARE(field->value(), 45);

        // Learning while paused too; a second click gives up.
        Find<QCheckBox>(window, "chkPause")->click();
        learn->click();
        Capture(NoteOn(0, 55, 80), 8);
        Tick();
        QCOMPARE(field->value(), 55);
        learn->click();
        learn->click();
        QVERIFY(!learn->isChecked());
        Capture(NoteOn(0, 57, 80), 9);
        Tick();
        QCOMPARE(field->value(), 55);
    }

    // The Bytes column, hidden at first, shows each message's bytes in hex beside its value; copies
    // take it once shown.
    void bytesColumnShowsTheMessage()
    {
        TfrmEventLog* window = EventLog();
        const int bytes = ColumnTitled(window, QStringLiteral("Bytes"));
        QVERIFY(bytes >= 0);
        QVERIFY(window->EventTable().isColumnHidden(bytes));
        Capture(NoteOn(0, 60, 100), 1);
        Capture(ShortMessage(0xB2, 7, 100), 2);
        Capture(ShortMessage(0xC3, 5, 0), 3);
        Capture(ShortMessage(0xE5, 1, 64), 4);
        Lose(1, 5);
        Tick();
        Find<QCheckBox>(window, "chkShowOthers")->click();
        auto* show = Find<QCheckBox>(window, "chkShowBytes");
        QVERIFY(show && !show->isChecked());
        show->click();
        QVERIFY(!window->EventTable().isColumnHidden(bytes));
        QStringList shown;
        for (int row = 0; row < Rows(window).rowCount(); ++row)
            shown << Cell(window, row, bytes);
        QCOMPARE(shown, QStringList({"90 3C 64", "B2 07 64", "C3 05", "E5 01 40", ""}));

        FocusTable(window);
        window->EventTable().selectRow(0);
        QTest::keyClick(&window->EventTable(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Time (s)\tGap (ms)\tChannel\tKind\tNote\tVelocity\tBytes\tFlag\n"
                                                                      "0.0010\t\t1\tNote On\tC4 (60)\t100\t90 3C 64\t\n"));
        show->click();
        QVERIFY(window->EventTable().isColumnHidden(bytes));
    }

    // Clear Log empties the log and the rules' counts that follow it, paused or not, and the events
    // captured before it that the log had not taken in yet; the tallies, the grid and the report
    // stay, and the log's timeline runs on.
    void clearLogLeavesTheTallies()
    {
        TfrmKeys* keys = Keys();
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 90), 100);
        Capture(NoteOn(0, 60, 80), 110);
        Capture(NoteOn(0, 62, 20), 115);
        Tick();
        Capture(NoteOn(0, 64, 70), 200);
        Keys();
        QCOMPARE(KeyCell(keys, 60, KeyTableModel::DoubleTriggers), QStringLiteral("1"));
        QCOMPARE(keys->CrosstalkList().count(), 1);
        EventLog();
        Find<QCheckBox>(window, "chkPause")->click();
        auto* clear = Find<QPushButton>(window, "btnClearLog");
        QVERIFY(clear);
        clear->click();
        QCOMPARE(Rows(window).rowCount(), 0);
        QCOMPARE(frmMain->EventLogSource().Log().Size(), std::size_t{0});
        Keys();
        QCOMPARE(KeyCell(keys, 60, KeyTableModel::DoubleTriggers), QStringLiteral("0"));
        QCOMPARE(keys->CrosstalkList().count(), 0);
        EventLog();
        Find<QCheckBox>(window, "chkPause")->click();
        Tick();
        QCOMPARE(Rows(window).rowCount(), 0);

        Keys();

        QCOMPARE(KeyCell(keys, 60, KeyTableModel::Hits), QStringLiteral("2"));
        QCOMPARE(KeyCell(keys, 64, KeyTableModel::Hits), QStringLiteral("1"));
        QCOMPARE(velocityTally.velocityHits[90].load(), 1u);
        QCOMPARE(static_cast<VelocityCell*>(UiFixture::Cell("V5A"))->BackgroundColour(), QColor(Qt::black));
        MenuItem("mnuHistogram")->trigger();
        QVERIFY2(frmData->Memo1().toPlainText().contains(QStringLiteral("Total Notes On    : 4")),
                 qPrintable(frmData->Memo1().toPlainText()));
        frmData->close();

        // A strike soon after the clear: no gap and no double trigger from one the log no longer holds.
        EventLog();
        Capture(NoteOn(0, 60, 90), 300);
        Tick();
        QCOMPARE(Row(window, 0), QStringLiteral("0.3000||1|Note On|C4 (60)|90|"));
        Keys();
        QCOMPARE(KeyCell(keys, 60, KeyTableModel::Hits), QStringLiteral("3"));
    }

    // While paused, a line says how many events have come since the pause, beside the one on the
    // rows shown that have left the log.
    void pauseTellsHowManyHaveCome()
    {
        TfrmEventLog* window = EventLog();
        auto* came = Find<QLabel>(window, "lblCameWhilePaused");
        QVERIFY(came);
        QVERIFY(!came->isVisible());
        CaptureNotes(2, 0);
        Tick();
        auto* pause = Find<QCheckBox>(window, "chkPause");
        pause->click();
        QVERIFY(came->isVisible());
        QCOMPARE(came->text(), QStringLiteral("0 events have come since the pause"));
        Capture(ShortMessage(0xB0, 7, 1), 10);  // not shown, yet it has come
        Tick();
        QCOMPARE(came->text(), QStringLiteral("1 event has come since the pause"));
        CaptureNotes(3, 20);
        Tick();
        QCOMPARE(came->text(), QStringLiteral("4 events have come since the pause"));
        QCOMPARE(Rows(window).rowCount(), 2);
        MenuItem("mnuClearData")->trigger();
        CaptureNotes(2, 0);
        Tick();
        QCOMPARE(came->text(), QStringLiteral("2 events have come since the pause"));
        pause->click();
        QVERIFY(!came->isVisible());
        QCOMPARE(Rows(window).rowCount(), 2);
    }

    // A German desktop sees the times, gaps and crosstalk intervals with a decimal comma.
    void numbersFollowTheLocale()
    {
        const DefaultLocale german(German);
        TfrmEventLog* window = EventLog();
        Capture(NoteOn(0, 60, 100), 1.5);
        Capture(NoteOn(0, 62, 20), 6.5);
        Capture(NoteOff(0, 60, 0), 969);
        Capture(NoteOff(0, 62, 0), 12345.6);
        Tick();
        QCOMPARE(Cell(window, 0, EventLogModel::Time), QStringLiteral("0,0015"));
        QCOMPARE(Cell(window, 1, EventLogModel::Flag), QStringLiteral("possible crosstalk from C4 (60), 5,0 ms"));
        QCOMPARE(Cell(window, 2, EventLogModel::Gap), QStringLiteral("967,5"));
        QCOMPARE(Cell(window, 3, EventLogModel::Time), QStringLiteral("12,3456"));
        QCOMPARE(Cell(window, 3, EventLogModel::Gap), QStringLiteral("12339,1"));
    }
};

QUORVATH_UI_TEST_MAIN(EventLogWindowTest)
#include "event_log_window_test.moc"
