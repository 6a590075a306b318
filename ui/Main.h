// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdint>

#include "ui/EventLogFeed.h"
#include "ui_Main.h"

class TfrmAnalysis;
class TfrmEventLog;
class TfrmHistogram;
class TfrmKeys;

// The main window: the velocity grid and gauge, the menu that opens and closes the MIDI input,
// and the status bar that shows the input and its state. It owns the event log, restarted when
// an input opens and at Clear Data. Interface thread only; it learns of new notes only by polling
// the tally and the captured events on Timer1.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

    // Text of status-bar panel 0 (the input label), 1 or 2 (the port state).
    QString PanelText(int panel) const;

    // Creation: clears the tally and asks for an input.
    void FormCreate();
    // Opens the input of this full name, or of this name as --list prints it, as if it had been
    // chosen in the dialog; while closed. A name that no input has is told with the listed name
    // nearest to it.
    void OpenInputNamed(const std::string& name);

    // MENU
    void mnuMIDIInterfaceClick();
    void mnuClearDataClick();
    void mnuHistogramClick();
    void mnuExitClick();

    // View: the analysis window on the tab of a view that follows the tallies at every display
    // tick while in sight; the window and its views are created at first use.
    void mnuVelocityHistogramClick();
    void mnuKeyVelocitiesClick();
    void mnuEventLogClick();
    void mnuExportCsvClick();

    // Help: modal boxes on the program (version, licence, purpose) and on the Qt in use.
    void mnuAboutClick();
    void mnuAboutQtClick();
    // The analysis window and its views, or null before its first use.
    TfrmAnalysis* AnalysisWindow() const { return frmAnalysis; }
    TfrmHistogram* HistogramWindow() const { return frmHistogram; }
    TfrmKeys* KeysWindow() const { return frmKeys; }
    TfrmEventLog* EventLogWindow() const { return frmEventLog; }
    // The event log and what feeds it.
    const EventLogFeed& EventLogSource() const { return eventFeed; }

    // Live display
    void Timer1Timer();
    void rbDisplayInHexClick();
    void rbDisplayInDecimalClick();

signals:
    // The display has taken in changed tallies (at a tick that found new notes, or Clear Data).
    void TalliesShown();
    // The event log has taken in new captured events or seen more dropped, or it restarted, or
    // its events were judged again.
    void EventsLogged();

protected:
    // Every way out (frame, window manager, logout, signal) closes an open input first.
    void closeEvent(QCloseEvent* event) override;

private:
    void SetWhiteBackground();
    void CreateStatusPanels();
    void CreateVelocityCells();
    void ConnectMenu();
    void ShareShortcutsWithEveryWindow();
    void ConnectDisplay();
    void PlaceAtScreenCentre();

    void SetPanelText(int panel, const QString& text);
    // Panel 0 shows the input label in the user's language; the report, which other programs
    // read, takes it in English.
    void ShowInputLabel(const QString& english, const QString& shown);
    // Calls action(cell, tag) for every velocity cell.
    template <typename Action>
    void ForEachCell(Action action);
    void SetCellCaptions(int base);
    // The analysis window with its views, created and set to follow the display at first use.
    TfrmAnalysis* Analysis();
    template <typename View, typename... Arguments>
    void AddView(View*& view, Arguments&... arguments);
    void Follow(TfrmHistogram* view);
    void Follow(TfrmKeys* view);
    void Follow(TfrmEventLog* view);
    template <typename View>
    void ShowView(View*& view);
    // A key chosen in Key Velocities becomes the Event Log's filter, and the Event Log is shown.
    void ShowKeyInEventLog(int note);
    // Starts the event log again and tells its window.
    void RestartEventLog();
    void ShowInputClosed();
    // Opens selectedMidiIn, shown as name, and reports the outcome as the menu command does.
    void OpenSelectedInput(const QString& name);
    // Stops Timer1 after one last tick; once the input is closed.
    void StopDisplay();
    // Panel 1: a device that has gone, else the messages lost and periods missed since Clear Data.
    void ShowInputHealth();
    // Empties panel 1.
    void ClearInputHealth();

    Ui::TfrmMain ui;
    QLabel* statusPanels[3];
    // Panel 0's text in English, for the report.
    QString reportInputLabel;
    QTimer Timer1;

    // What panel 1 shows, so that a tick sets its text only when that changes.
    struct InputHealthShown {
        bool sourceGone = false;
        std::uint32_t lost = 0;
        bool lostAtLeast = false;  // lost is a lower bound
        std::uint32_t missed = 0;
        bool operator==(const InputHealthShown&) const = default;
    };
    InputHealthShown healthShown;

    EventLogFeed eventFeed;

    TfrmAnalysis* frmAnalysis = nullptr;
    TfrmHistogram* frmHistogram = nullptr;
    TfrmKeys* frmKeys = nullptr;
    TfrmEventLog* frmEventLog = nullptr;
};

extern TfrmMain* frmMain;
