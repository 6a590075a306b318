// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Main.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>

#include "Version.h"
#include "capture/KeyTally.h"
#include "capture/LossTally.h"
#include "capture/MidiIn.h"
#include "results/CsvExport.h"
#include "results/ResultsReport.h"
#include "ui/Analysis.h"
#include "ui/Appearance.h"
#include "ui/Data.h"
#include "ui/EventLog.h"
#include "ui/Histogram.h"
#include "ui/Interface.h"
#include "ui/Keys.h"
#include "ui/SaveFile.h"
#include "ui/VelocityCell.h"

TfrmMain* frmMain = nullptr;

namespace {

constexpr int ClientWidth = 666;
constexpr int ClientHeight = 324;
constexpr int StatusBarHeight = 19;
constexpr int PanelWidths[3] = {250, 220, 220};

// Panel 0 before an input is chosen; the report takes it in English.
const char* const NoInputLabel = QT_TRANSLATE_NOOP("TfrmMain", "MIDI In: None (please select)");

// A status-bar panel of a designed width that may be cut off by a narrow window, as the
// last one is at the window's designed width, but never forces the window wider.
class StatusPanel : public QLabel {
public:
    StatusPanel(int width, QWidget* parent) : QLabel(parent), designedWidth(width)
    {
        // Device names are shown as they are, never as markup.
        setTextFormat(Qt::PlainText);
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {designedWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int designedWidth;
};

// Device names are shown as they are in the line below the text too, never as markup.
void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 const QString& below = QString())
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    if (!below.isEmpty()) {
        box.setInformativeText(below);
        box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))->setTextFormat(Qt::PlainText);
    }
    box.exec();
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    ui.setupUi(this);
    setFont(SansFont(11));
    SetWhiteBackground();
    WidenToFitText(ui.rbDisplayInHex);
    WidenToFitText(ui.rbDisplayInDecimal);
    WidenToFitText(ui.Label1);
    ui.Gauge1->setAccessibleName(ui.Label1->text());
    CreateStatusPanels();
    CreateVelocityCells();
    ConnectMenu();
    ShareShortcutsWithEveryWindow();
    ConnectDisplay();
    resize(ClientWidth, ui.MainMenu1->sizeHint().height() + ClientHeight);
    // The grid and the gauge keep their designed places: the window may grow, never shrink past them.
    setMinimumSize(size());
    PlaceAtScreenCentre();
    FormCreate();
}

void TfrmMain::SetWhiteBackground()
{
    QPalette palette = ui.centralWidget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    ui.centralWidget->setPalette(palette);
}

void TfrmMain::CreateStatusPanels()
{
    ui.StatusBar1->setFixedHeight(StatusBarHeight);
    for (int panel = 0; panel < 3; ++panel) {
        statusPanels[panel] = new StatusPanel(PanelWidths[panel], ui.StatusBar1);
        statusPanels[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        ui.StatusBar1->addWidget(statusPanels[panel]);
    }
}

void TfrmMain::CreateVelocityCells()
{
    for (int velocity = 0; velocity < 128; ++velocity)
        new VelocityCell(velocity, ui.centralWidget);
}

void TfrmMain::ConnectMenu()
{
    connect(ui.mnuMIDIInterface, &QAction::triggered, this, &TfrmMain::mnuMIDIInterfaceClick);
    connect(ui.mnuClearData, &QAction::triggered, this, &TfrmMain::mnuClearDataClick);
    connect(ui.mnuHistogram, &QAction::triggered, this, &TfrmMain::mnuHistogramClick);
    connect(ui.mnuExit, &QAction::triggered, this, &TfrmMain::mnuExitClick);
    connect(ui.mnuVelocityHistogram, &QAction::triggered, this, &TfrmMain::mnuVelocityHistogramClick);
    connect(ui.mnuKeyVelocities, &QAction::triggered, this, &TfrmMain::mnuKeyVelocitiesClick);
    connect(ui.mnuEventLog, &QAction::triggered, this, &TfrmMain::mnuEventLogClick);
    connect(ui.mnuExportCsv, &QAction::triggered, this, &TfrmMain::mnuExportCsvClick);
    connect(ui.mnuAbout, &QAction::triggered, this, &TfrmMain::mnuAboutClick);
    connect(ui.mnuAboutQt, &QAction::triggered, this, &TfrmMain::mnuAboutQtClick);
}

// The menus' keys work in every window of the program, as long as no modal dialog holds it.
void TfrmMain::ShareShortcutsWithEveryWindow()
{
    for (QAction* item : {ui.mnuMIDIInterface, ui.mnuExit, ui.mnuVelocityHistogram, ui.mnuKeyVelocities, ui.mnuEventLog,
                          ui.mnuExportCsv})
        item->setShortcutContext(Qt::ApplicationShortcut);
}

void TfrmMain::ConnectDisplay()
{
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setParent(this);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    connect(ui.rbDisplayInHex, &QRadioButton::clicked, this, &TfrmMain::rbDisplayInHexClick);
    connect(ui.rbDisplayInDecimal, &QRadioButton::clicked, this, &TfrmMain::rbDisplayInDecimalClick);
}

void TfrmMain::PlaceAtScreenCentre()
{
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QString TfrmMain::PanelText(int panel) const { return statusPanels[panel]->text(); }

void TfrmMain::SetPanelText(int panel, const QString& text) { statusPanels[panel]->setText(text); }

void TfrmMain::ShowInputLabel(const QString& english, const QString& shown)
{
    reportInputLabel = english;
    SetPanelText(0, shown);
}

// The handlers keep no list of cells: they find them among the window's objects by their tag.
template <typename Action>
void TfrmMain::ForEachCell(Action action)
{
    for (QObject* child : findChildren<QObject*>()) {
        if (const int tag = TagOf(child); tag != 0)
            action(static_cast<VelocityCell*>(child), tag);
    }
}

void TfrmMain::FormCreate()
{
    ClearVelocityData();
    eventFeed.Restart();
    ShowInputLabel(QString::fromLatin1(NoInputLabel), tr(NoInputLabel));
}

void TfrmMain::RestartEventLog()
{
    eventFeed.Restart();
    emit EventsLogged();
}

void TfrmMain::mnuMIDIInterfaceClick()
{
    if (MidiInIsOpen()) {
        CloseMidiIn();
        // A service that keeps refusing the close leaves the input open and counting, and the
        // window goes on showing it open; the next click tries again.
        if (MidiInIsOpen())
            return;
        StopDisplay();
        ui.mnuMIDIInterface->setText(tr("MIDI Interface (select/&open)"));
        ShowInputClosed();
        return;
    }

    if (InterfaceForm->exec() != QDialog::Accepted)
        return;

    if (selectedMidiIn == -1) {
        ShowMessage(this, QMessageBox::Warning, tr("MIDI Error!"), tr("Interface did not respond. Deselecting."));
        return;
    }

    OpenSelectedInput(InterfaceForm->CurrentEntryText());
}

void TfrmMain::OpenInputNamed(const std::string& name)
{
    if (MidiInIsOpen())
        return;
    selectedMidiIn = FindMidiInDevice(name);
    const QString shown = selectedMidiIn < 0 ? QString() : QString::fromStdString(MidiInDeviceShownName(selectedMidiIn));
    if (selectedMidiIn < 0) {
        const MidiInNameHint hint = MidiInNearestListedName(name);
        const QString asked = QString::fromStdString(hint.asked);
        ShowMessage(this, QMessageBox::NoIcon, tr("MIDI Error?"), tr("Unable to open MIDI In."),
                    hint.nearest.empty() ? tr("No input named '%1', and none is listed.").arg(asked)
                                         : tr("No input named '%1'. The nearest listed is '%2'.")
                                               .arg(asked, QString::fromStdString(hint.nearest)));
        ShowInputClosed();
        return;
    }
    OpenSelectedInput(shown);
}

void TfrmMain::OpenSelectedInput(const QString& name)
{
    ShowInputLabel(QStringLiteral("MIDI In: ") + name, tr("MIDI In: %1").arg(name));
    if (OpenMidiIn() != 0) {
        ShowMessage(this, QMessageBox::NoIcon, tr("MIDI Error?"), tr("Unable to open MIDI In."));
        ShowInputClosed();
        return;
    }
    ClearInputHealth();
    RestartEventLog();
    SetPanelText(2, tr("MIDI Open"));
    Timer1.start();
    ui.mnuMIDIInterface->setText(tr("MIDI Interface (cl&ose)"));
}

void TfrmMain::ShowInputClosed()
{
    ShowInputLabel(QString(), QString());
    ClearInputHealth();
    SetPanelText(2, tr("MIDI Closed"));
}

void TfrmMain::ClearInputHealth()
{
    healthShown = {};
    SetPanelText(1, QString());
}

// One call into the service per tick, and the text is built only when it changes. Losses count
// since the last Clear Data, as the tallies do.
void TfrmMain::ShowInputHealth()
{
    const bool gone = MidiInHealth().sourceGone;
    const InputHealthShown now{gone, gone ? 0 : lossTally.messagesLost.load(std::memory_order_relaxed),
                               !gone && lossTally.lowerBounds.load(std::memory_order_relaxed) != 0,
                               gone ? 0 : lossTally.periodsMissed.load(std::memory_order_relaxed)};
    if (now == healthShown)
        return;
    healthShown = now;
    const int missed = static_cast<int>(now.missed);
    if (now.sourceGone)
        SetPanelText(1, tr("Device gone: waiting for it to return"));
    else if (now.lost != 0 && now.missed != 0)
        SetPanelText(1, (now.lostAtLeast ? tr("Input overrun: at least %1 messages lost, %n period(s) missed", nullptr, missed)
                                         : tr("Input overrun: %1 messages lost, %n period(s) missed", nullptr, missed))
                            .arg(now.lost));
    else if (now.lost != 0)
        SetPanelText(1, (now.lostAtLeast ? tr("Input overrun: at least %1 messages lost") : tr("Input overrun: %1 messages lost"))
                            .arg(now.lost));
    else if (now.missed != 0)
        SetPanelText(1, tr("Input late: %n period(s) missed", nullptr, static_cast<int>(now.missed)));
    else
        SetPanelText(1, QString());
}

void TfrmMain::mnuExitClick()
{
    if (MidiInIsOpen()) {
        CloseMidiIn();
        StopDisplay();
        ShowInputLabel(QString::fromLatin1(NoInputLabel), tr(NoInputLabel));
        ClearInputHealth();
    }
    close();
}

// Notes counted since the last tick are shown now: after the close none can follow, and the
// timer that would have shown them stops.
void TfrmMain::StopDisplay()
{
    Timer1.stop();
    Timer1Timer();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (MidiInIsOpen()) {
        CloseMidiIn();
        Timer1.stop();
    }
    event->accept();
}

void TfrmMain::mnuClearDataClick()
{
    ClearVelocityData();
    ClearInputHealth();
    ui.Gauge1->setValue(0);
    ForEachCell([](VelocityCell* cell, int) { cell->SetColours(Qt::white, Qt::black); });
    RestartEventLog();
    emit TalliesShown();
}

void TfrmMain::mnuHistogramClick()
{
    frmData->Memo1().clear();
    const std::string report = BuildResultsReport(velocityTally, reportInputLabel.toStdString());
    frmData->Memo1().SetReport(report);
    frmData->show();
    frmData->raise();
    frmData->activateWindow();
}

// Created at first use, so that the program starts without it. A view is one tab, one line here.
TfrmAnalysis* TfrmMain::Analysis()
{
    if (frmAnalysis == nullptr) {
        frmAnalysis = new TfrmAnalysis(this);
        AddView(frmHistogram);
        AddView(frmKeys, eventFeed.Log().Rules());
        AddView(frmEventLog, eventFeed);
    }
    return frmAnalysis;
}

template <typename View, typename... Arguments>
void TfrmMain::AddView(View*& view, Arguments&... arguments)
{
    view = new View(frmAnalysis, arguments...);
    frmAnalysis->AddPage(view);
    Follow(view);
}

void TfrmMain::Follow(TfrmHistogram* view) { connect(this, &TfrmMain::TalliesShown, view, &TfrmHistogram::Refresh); }

void TfrmMain::Follow(TfrmKeys* view)
{
    connect(this, &TfrmMain::TalliesShown, view, &TfrmKeys::Refresh);
    // A note's timing is judged when its event is logged, which may be a tick after it was counted.
    connect(this, &TfrmMain::EventsLogged, view, &TfrmKeys::RefreshTiming);
    connect(&view->Keyboard1(), &Keyboard::KeyClicked, this, &TfrmMain::ShowKeyInEventLog);
    connect(view, &TfrmKeys::KeyRowClicked, this, &TfrmMain::ShowKeyInEventLog);
}

void TfrmMain::Follow(TfrmEventLog* view)
{
    connect(this, &TfrmMain::EventsLogged, view, &TfrmEventLog::Refresh);
    connect(view, &TfrmEventLog::EventsJudgedAgain, this, &TfrmMain::EventsLogged);
    connect(view, &TfrmEventLog::LogCleared, this, &TfrmMain::EventsLogged);
}

// The window is brought to the front on the view's tab; the view is made with the window.
template <typename View>
void TfrmMain::ShowView(View*& view)
{
    TfrmAnalysis* analysis = Analysis();
    analysis->ShowPage(view);
}

void TfrmMain::mnuVelocityHistogramClick() { ShowView(frmHistogram); }

void TfrmMain::mnuKeyVelocitiesClick() { ShowView(frmKeys); }

void TfrmMain::mnuEventLogClick() { ShowView(frmEventLog); }

// A click in Key Velocities: the window is open.
void TfrmMain::ShowKeyInEventLog(int note)
{
    frmEventLog->SetKeyFilter(note);
    frmAnalysis->TurnTo(frmEventLog);
}

void TfrmMain::mnuExportCsvClick()
{
    SaveBytes(this, tr("Export CSV"), QStringLiteral("velocities.csv"), tr("CSV files (*.csv);;All files (*)"),
              QByteArray::fromStdString(BuildCsvExport(velocityTally, keyTally)));
}

void TfrmMain::Timer1Timer()
{
    if (MidiInIsOpen())
        ShowInputHealth();
    // The log takes in every event, whether or not the tallies changed; its windows look again
    // only when it did.
    if (eventFeed.Drain())
        emit EventsLogged();
    // Without new notes that is all; the exchange orders the counter reads after the flag.
    if (!velocityTally.dataChanged.load(std::memory_order_relaxed)
        || !velocityTally.dataChanged.exchange(false, std::memory_order_acquire))
        return;

    // The last Note On since Clear Data: the tally keeps the velocity of the last one before it,
    // which a note-off after the clear would otherwise bring back.
    const bool noteOnSinceClear = velocityTally.totalNotesOn.load(std::memory_order_relaxed) != 0;
    const std::uint32_t velocity = velocityTally.lastNoteOnVelocity.load(std::memory_order_relaxed);
    ui.Gauge1->setValue(noteOnSinceClear ? static_cast<int>(velocity) : 0);
    ForEachCell([](VelocityCell* cell, int tag) {
        const int velocity = tag == OffCellTag ? 0 : tag;
        if (velocityTally.velocityHits[velocity].load(std::memory_order_relaxed) != 0
            && cell->BackgroundColour() == Qt::white)
            cell->SetColours(Qt::black, Qt::white);
    });
    emit TalliesShown();
}

void TfrmMain::SetCellCaptions(int base)
{
    ForEachCell([base](VelocityCell* cell, int tag) {
        if (tag != OffCellTag)
            cell->setText(base == 16 ? TwoHexDigits(tag) : QString::number(tag));
    });
}

// The caption of V0F is the only record of the base the grid shows.
void TfrmMain::rbDisplayInHexClick()
{
    if (findChild<QLabel*>(QStringLiteral("V0F"))->text() == QStringLiteral("15"))
        SetCellCaptions(16);
}

void TfrmMain::rbDisplayInDecimalClick()
{
    if (findChild<QLabel*>(QStringLiteral("V0F"))->text() == QStringLiteral("0F"))
        SetCellCaptions(10);
}

void TfrmMain::mnuAboutClick()
{
    QMessageBox box(QMessageBox::NoIcon, tr("About Oxtarel Quorvath"),
                    tr("Oxtarel Quorvath %1\n\n"
                       "Counts the velocities of the notes played on one MIDI input and shows how they spread.\n\n"
                       "Licence: GNU General Public License, version 3 or later.")
                        .arg(QString::fromLatin1(ProgramVersion)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(windowIcon().pixmap(48));
    box.exec();
}

void TfrmMain::mnuAboutQtClick() { QMessageBox::aboutQt(this); }
