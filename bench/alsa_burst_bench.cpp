// SPDX-License-Identifier: GPL-3.0-or-later
// Bursts of notes into the ALSA sequencer back end, with aseqdump listening to the same port in
// the same run as the baseline: how many each lost, how long a note took from its sending to its
// count, and the processor time an idle open input takes. Needs a real sequencer (run it under
// scripts/alsa-vm); prints a table, or with --tsv tab-separated lines.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AlsaSender.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "platform/AlsaSeqBackend.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Each note of a burst has its own key and velocity, so that its arrival can be matched to its
// sending: note i is key i % 128 at velocity i / 128.
constexpr std::size_t MaxNotes = 128 * 128;
// Bound of the waits: a burst is read in milliseconds, even emulated.
constexpr auto Bound = 10s;

// A controller change sent after a burst: once it has come, everything before it has come or
// been told lost. aseqdump shows it as this. The sender sends it again while a listener's pool
// is full, so either listener may have it twice.
void SendMarker(AlsaSender& sender)
{
    snd_seq_event_t control;
    snd_seq_ev_clear(&control);
    snd_seq_ev_set_controller(&control, 0, 0x77, 1);
    // Both listeners must have it: sent again until both have room.
    sender.RetryRefused(true);
    sender.Send(control);
}
constexpr const char* DumpedMarker = "Control change";

struct Arrivals {
    std::array<std::atomic<std::int64_t>, MaxNotes> at{};
    std::atomic<std::size_t> count{0};
    std::atomic<bool> marked{false};
    static void Deliver(void* context, std::uint32_t packed, std::uint64_t)
    {
        auto* self = static_cast<Arrivals*>(context);
        if ((packed & 0xF0) == 0xB0) {
            self->marked.store(true, std::memory_order_release);
            return;
        }
        const std::size_t index = (packed >> 8 & 0x7F) | (packed >> 16 & 0x7F) << 7;
        self->at[index].store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        self->count.fetch_add(1, std::memory_order_release);
    }
    std::atomic<std::uint64_t> lost{0};
    static void Lost(void* context, platform::Loss kind, std::uint64_t count, std::uint64_t)
    {
        if (kind != platform::Loss::Periods)
            static_cast<Arrivals*>(context)->lost.fetch_add(count, std::memory_order_release);
    }
};

std::chrono::nanoseconds ProcessorTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

struct BurstResult {
    std::size_t notes = 0;
    unsigned perSecond = 0;  // 0: as fast as possible
    std::size_t received = 0;
    std::uint64_t reportedLost = 0;
    std::size_t dumped = 0;
    std::size_t refused = 0;
    double medianMicroseconds = 0;
    double maxMicroseconds = 0;
};

std::optional<BurstResult> Burst(std::size_t notes, unsigned perSecond)
{
    AlsaSender sender("Quorvath Bench");
    if (!sender.Ready()) {
        std::fprintf(stderr, "alsa_burst_bench: no sequencer\n");
        return std::nullopt;
    }
    // Two listeners: an event one of them refuses must not be sent to the other again.
    sender.RetryRefused(false);
    const std::string address = std::to_string(sender.Client()) + ":0";
    // Line-buffered, so that what it printed before it was stopped is all there.
    ChildProcess dump({"/usr/bin/stdbuf", "-oL", "/usr/bin/aseqdump", "-p", address});
    auto arrivals = std::make_unique<Arrivals>();
    platform::AlsaSeqBackend backend;
    std::unique_ptr<platform::BackendInput> input;
    if (backend.Open(sender.Identity(), {&Arrivals::Deliver, &Arrivals::Lost, arrivals.get()}, input) != platform::MidiOk) {
        std::fprintf(stderr, "alsa_burst_bench: open failed\n");
        return std::nullopt;
    }
    input->Start();
    if (!Eventually([&] { return sender.Subscribers() == 2; }, Bound)) {
        std::fprintf(stderr, "alsa_burst_bench: aseqdump did not connect\n");
        return std::nullopt;
    }

    std::vector<Clock::time_point> sent(notes);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < notes; ++i) {
        sent[i] = Clock::now();
        sender.Note(SND_SEQ_EVENT_NOTEON, 0, static_cast<unsigned>(i % 128), static_cast<unsigned>(i / 128));
        // The rate is what is measured: a pace, not a wait.
        if (perSecond != 0)
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000 * (i + 1) / perSecond));
    }
    const std::size_t refused = static_cast<std::size_t>(sender.Refused());
    // aseqdump stops reading while its output is not read: the marker goes while it is.
    std::thread mark([&sender] { SendMarker(sender); });
    BurstResult result{notes, perSecond};
    for (std::optional<std::string> line; (line = dump.ReadLine(Bound)) && line->find(DumpedMarker) == std::string::npos;)
        result.dumped += line->find("Note on") != std::string::npos ? 1 : 0;
    mark.join();
    Eventually([&] { return arrivals->marked.load(std::memory_order_acquire); }, Bound);
    dump.Signal(SIGINT);
    dump.ReadAll(Bound);

    std::vector<double> delays;
    for (std::size_t i = 0; i < notes; ++i)
        if (const auto at = arrivals->at[i].load(); at != 0)
            delays.push_back(std::chrono::duration<double, std::micro>(Clock::time_point(Clock::duration(at)) - sent[i]).count());
    std::sort(delays.begin(), delays.end());
    const auto percentile = [&](double p) { return delays.empty() ? 0.0 : delays[static_cast<std::size_t>(p * (delays.size() - 1))]; };
    result.received = arrivals->count.load();
    result.reportedLost = arrivals->lost.load();
    result.refused = refused;
    result.medianMicroseconds = percentile(0.5);
    result.maxMicroseconds = percentile(1.0);
    return result;
}

// Processor time of this process, in milliseconds, over IdleWindow with an input open and nothing
// played; nothing when the input did not open.
constexpr auto IdleWindow = 5s;

std::optional<double> IdleMilliseconds()
{
    AlsaSender sender("Quorvath Bench");
    Arrivals arrivals;
    platform::AlsaSeqBackend backend;
    std::unique_ptr<platform::BackendInput> input;
    if (!sender.Ready() || backend.Open(sender.Identity(), {&Arrivals::Deliver, &Arrivals::Lost, &arrivals}, input) != platform::MidiOk)
        return std::nullopt;
    input->Start();
    const auto before = ProcessorTime();
    // The window is what is measured.
    std::this_thread::sleep_for(IdleWindow);
    return std::chrono::duration<double, std::milli>(ProcessorTime() - before).count();
}

}  // namespace

// With --tsv, tab-separated lines for the performance report instead of the table:
//   burst  notes  rate (0: as fast as possible)  received  reported lost  aseqdump received
//          refused sends  median delay us  max delay us
//   idle   seconds  processor milliseconds
int main(int argc, char** argv)
{
    const bool tsv = argc == 2 && std::string(argv[1]) == "--tsv";
    if (argc > 2 || (argc == 2 && !tsv)) {
        std::fprintf(stderr, "usage: alsa_burst_bench [--tsv]\n");
        return 2;
    }
    if (!tsv) {
        std::printf("| notes  | rate      | received | lost   | aseqdump lost | refused sends | median us | max us    |\n");
        std::printf("|--------|-----------|----------|--------|---------------|---------------|-----------|-----------|\n");
    }
    bool complete = true;
    for (const std::size_t notes : {2000, 10000}) {
        for (const unsigned rate : {20000u, 0u}) {
            const auto burst = Burst(notes, rate);
            if (!burst) {
                complete = false;
                continue;
            }
            if (tsv)
                std::printf("burst\t%zu\t%u\t%zu\t%llu\t%zu\t%zu\t%.0f\t%.0f\n", burst->notes, burst->perSecond,
                            burst->received, static_cast<unsigned long long>(burst->reportedLost), burst->dumped,
                            burst->refused, burst->medianMicroseconds, burst->maxMicroseconds);
            else
                std::printf("| %6zu | %-9s | %8zu | %6llu | %13zu | %13zu | %9.0f | %9.0f |\n", burst->notes,
                            burst->perSecond ? (std::to_string(burst->perSecond) + "/s").c_str() : "full",
                            burst->received, static_cast<unsigned long long>(burst->reportedLost),
                            burst->notes - burst->dumped, burst->refused, burst->medianMicroseconds,
                            burst->maxMicroseconds);
            std::fflush(stdout);
        }
    }
    const auto idle = IdleMilliseconds();
    if (!idle)
        return 1;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(IdleWindow).count();
    if (tsv)
        std::printf("idle\t%lld\t%.3f\n", static_cast<long long>(seconds), *idle);
    else
        std::printf("\nIdle input open for %lld s: %.3f ms of processor time\n", static_cast<long long>(seconds), *idle);
    return complete ? 0 : 1;
}
