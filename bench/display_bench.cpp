// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of a display tick idle, against the reads it cannot do without, and with all 128 cells
// newly hit (including painting the cells it changed), and of each view's refresh on its tab after
// everything changed, and of the Event Log's tick at 10,000 events a second, and of judging a full
// event log again at a new window, against one full repaint of the main window. Headless
// (offscreen platform), with an input open on the fake service, whose health the tick reads as it
// does on the system's.
#include <QCoreApplication>
#include <QPixmap>
#include <QSpinBox>

#include "FakeMidiInService.h"
#include "RatioReporter.h"
#include "capture/EventRing.h"
#include "capture/KeyTally.h"
#include "capture/MidiIn.h"
#include "capture/VelocityTally.h"
#include "events/EventLog.h"
#include "ui/Analysis.h"
#include "ui/Application.h"
#include "ui/EventLog.h"
#include "ui/Histogram.h"
#include "ui/Keys.h"
#include "ui/Main.h"

namespace {

void BM_IdleTick(benchmark::State& state)
{
    velocityTally.dataChanged = false;
    for (auto _ : state)
        frmMain->Timer1Timer();
}
BENCHMARK(BM_IdleTick);

// What an idle tick cannot do without: read the input's health and the tally's flag.
void BM_IdleTickBaseline(benchmark::State& state)
{
    velocityTally.dataChanged = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MidiInHealth());
        benchmark::DoNotOptimize(velocityTally.dataChanged.load(std::memory_order_relaxed));
    }
}
BENCHMARK(BM_IdleTickBaseline);

void BM_FullTick(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        frmMain->mnuClearDataClick();
        QCoreApplication::processEvents();
        ApplyRequestedClear();  // sets the counts below as the input thread would
        for (auto& hits : velocityTally.velocityHits)
            hits = 1;
        velocityTally.lastNoteOnVelocity = 100;
        velocityTally.dataChanged = true;
        state.ResumeTiming();

        frmMain->Timer1Timer();
        QCoreApplication::processEvents();  // paints the cells the tick changed
    }
}
BENCHMARK(BM_FullTick)->Unit(benchmark::kMicrosecond);

// A view on the analysis window's tab in sight, the one a tick refreshes, taking in a tally in
// which all 127 sounding velocities, the note-offs and all 128 keys changed since its last
// refresh, and painting what changed.
template <typename View>
void ViewRefresh(benchmark::State& state, void (TfrmMain::*open)(), View* (TfrmMain::*view)() const)
{
    // Open only here: the other measures are of the main window alone.
    (frmMain->*open)();
    QCoreApplication::processEvents();
    View* shown = (frmMain->*view)();
    std::uint32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        ClearVelocityData();
        for (std::uint32_t note = 0; note < 128; ++note) {
            const std::uint32_t message = 0x90 | note << 8 | (1 + (note + round) % 127) << 16;
            RecordKeyMessage(message);
            RecordShortMessage(message);
        }
        for (auto& hits : velocityTally.velocityHits)
            hits = round % 50 + 1;
        state.ResumeTiming();

        shown->Refresh();
        QCoreApplication::processEvents();  // paints what the refresh changed
    }
    frmMain->AnalysisWindow()->close();
    QCoreApplication::processEvents();
}

void BM_HistogramViewRefresh(benchmark::State& state)
{
    ViewRefresh(state, &TfrmMain::mnuVelocityHistogramClick, &TfrmMain::HistogramWindow);
}
BENCHMARK(BM_HistogramViewRefresh)->Unit(benchmark::kMicrosecond);

void BM_KeysViewRefresh(benchmark::State& state) { ViewRefresh(state, &TfrmMain::mnuKeyVelocitiesClick, &TfrmMain::KeysWindow); }
BENCHMARK(BM_KeysViewRefresh)->Unit(benchmark::kMicrosecond);

// Captures count sounding notes, on the keys in turn, one every 100 µs from micros on.
void CaptureNotes(int count, std::uint64_t& micros)
{
    for (int i = 0; i < count; ++i, micros += 100)
        CaptureEvent(0x90 | static_cast<std::uint32_t>(i % 128) << 8 | static_cast<std::uint32_t>(1 + i % 127) << 16, micros);
}

// The Event Log in sight and following a full log, at a tick that brings 1,000 events (the
// 100 ms tick at 10,000 a second): drained into the log, the oldest 1,000 rows out and the new in, the view
// scrolled to the newest and painted. The tallies are left alone, so the rest of the tick is idle.
void BM_EventLogRefresh(benchmark::State& state)
{
    frmMain->mnuClearDataClick();
    frmMain->mnuEventLogClick();
    std::uint64_t micros = frmMain->EventLogSource().Log().StartMicros();
    ApplyRequestedClear();  // as the input thread does before it captures
    for (int filled = 0; filled < 100000; filled += 50000) {
        CaptureNotes(50000, micros);
        frmMain->Timer1Timer();
    }
    QCoreApplication::processEvents();
    velocityTally.dataChanged = false;
    for (auto _ : state) {
        state.PauseTiming();
        CaptureNotes(1000, micros);
        state.ResumeTiming();

        frmMain->Timer1Timer();
        QCoreApplication::processEvents();  // paints the rows now in sight
    }
    frmMain->AnalysisWindow()->close();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_EventLogRefresh)->Unit(benchmark::kMicrosecond);

// A busy drummer at 10,000 events a second, all on channel 10: strikes on the pads of a kit in
// turn, each followed by its Note Off, at velocities over the whole range, so that a quarter of
// the strikes are soft enough to be judged for crosstalk.
std::uint32_t DrumMessage(std::size_t i)
{
    static constexpr std::uint32_t pads[] = {36, 38, 40, 42, 44, 45, 46, 47, 48, 49, 51, 57};
    const std::size_t strike = i / 2;
    const std::uint32_t pad = pads[strike % std::size(pads)] << 8;
    if (i % 2 == 1)
        return 0x89 | pad;
    return 0x99 | pad | static_cast<std::uint32_t>(1 + strike * 37 % 127) << 16;
}

// Judging a full log of that mix again, as a change of the window does, the window going from
// 30 to 50 ms and back.
void BM_JudgeFullLogAgain(benchmark::State& state)
{
    auto log = std::make_unique<EventLog>();
    log->Restart(0);
    for (std::size_t i = 0; i < EventLog::Capacity; ++i)
        log->Append(i * 100, DrumMessage(i));
    std::uint32_t round = 0;
    for (auto _ : state)
        log->SetWindowMs(++round % 2 == 1 ? 50 : 30);
}
BENCHMARK(BM_JudgeFullLogAgain)->Unit(benchmark::kMicrosecond);

// The Event Log in sight and following a full log of that mix when the user changes the
// window: every event judged again, and the flags of the rows in sight painted.
void BM_EventLogWindowChange(benchmark::State& state)
{
    frmMain->mnuClearDataClick();
    frmMain->mnuEventLogClick();
    TfrmEventLog* window = frmMain->EventLogWindow();
    auto* spin = window->findChild<QSpinBox*>(QStringLiteral("spnWindow"));
    const std::uint64_t start = frmMain->EventLogSource().Log().StartMicros();
    ApplyRequestedClear();
    for (std::size_t filled = 0; filled < EventLog::Capacity; filled += 50000) {
        for (std::size_t i = filled; i < filled + 50000; ++i)
            CaptureEvent(DrumMessage(i), start + i * 100);
        frmMain->Timer1Timer();
    }
    QCoreApplication::processEvents();
    velocityTally.dataChanged = false;
    std::uint32_t round = 0;
    for (auto _ : state) {
        spin->setValue(++round % 2 == 1 ? 50 : 30);
        QCoreApplication::processEvents();  // paints the rows now in sight
    }
    spin->setValue(static_cast<int>(TimingRules::DefaultWindowMs));
    frmMain->AnalysisWindow()->close();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_EventLogWindowChange)->Unit(benchmark::kMicrosecond);

// Renders every widget of the window once, as an expose of the whole window does.
void BM_FullRepaintBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        QPixmap picture = frmMain->grab();
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_FullRepaintBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    CreateForms();
    frmMain->show();
    QCoreApplication::processEvents();
    platform::FakeMidiInService service;
    service.SetDevices({{"Keys"}});
    platform::UseMidiInService(&service);
    ListMidiInDevices();
    selectedMidiIn = 0;
    if (OpenMidiIn() != 0)
        return 1;
    // Losses to report, as under a flood of input: an idle tick still reads them.
    service.SendLoss(platform::MIM_OVERRUN, 3);
    service.WaitUntilDelivered();
    const int result = RunWithRatios(argc, argv,
                                     {{"BM_FullTick", "BM_FullRepaintBaseline"},
                                      {"BM_IdleTick", "BM_IdleTickBaseline"},
                                      {"BM_HistogramViewRefresh", "BM_FullRepaintBaseline"},
                                      {"BM_KeysViewRefresh", "BM_FullRepaintBaseline"},
                                      {"BM_EventLogRefresh", "BM_FullRepaintBaseline"},
                                      {"BM_JudgeFullLogAgain", "BM_FullRepaintBaseline"},
                                      {"BM_EventLogWindowChange", "BM_FullRepaintBaseline"}});
    CloseMidiIn();
    platform::UseMidiInService(nullptr);
    DestroyForms();
    return result;
}
