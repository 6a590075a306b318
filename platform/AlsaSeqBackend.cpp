// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AlsaSeqBackend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include <alsa/asoundlib.h>

#include "capture/SteadyClock.h"
#include "platform/AlsaEventBytes.h"
#include "platform/AlsaPoolFigures.h"
#include "platform/QuietLibraries.h"

namespace platform {
namespace {

constexpr const char* ClientName = "Oxtarel Quorvath";
constexpr const char* InputPortName = "input";

// The largest input pool the kernel gives a client: SNDRV_SEQ_MAX_CLIENT_EVENTS, 2000 events
// (include/sound/seq_kernel.h, the same from Linux 2.6 to 6.x; the default is 200). A larger
// request is ignored without an error, so the size is read back; smaller ones are tried in case
// a kernel allows less.
constexpr std::size_t LargestInputPool = 2000;
constexpr std::size_t DefaultInputPool = 200;
// Reads of the queue's time when it starts; the quickest places it on the steady clock.
constexpr int QueueTimeReads = 5;
// Room for the kernel's figures of every client (/proc/asound/seq/clients): a client with a
// port or two takes a few hundred bytes, and there are at most 192 clients.
constexpr std::size_t FiguresTextSize = 256 * 1024;
// Looks at the figures around a look at what waits in the pool, until two agree.
constexpr int FigureReads = 3;
// How often Settle looks whether the input thread has got past what waited.
constexpr std::chrono::milliseconds SettlePoll{1};

struct SequencerCloser {
    void operator()(snd_seq_t* sequencer) const { snd_seq_close(sequencer); }
};
using Sequencer = std::unique_ptr<snd_seq_t, SequencerCloser>;

struct ClientInfoFree {
    void operator()(snd_seq_client_info_t* info) const { snd_seq_client_info_free(info); }
};
struct PortInfoFree {
    void operator()(snd_seq_port_info_t* info) const { snd_seq_port_info_free(info); }
};
struct PoolFree {
    void operator()(snd_seq_client_pool_t* pool) const { snd_seq_client_pool_free(pool); }
};

Sequencer OpenSequencer()
{
    snd_seq_t* sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    Sequencer opened(sequencer);
    if (snd_seq_set_client_name(sequencer, ClientName) < 0)
        return nullptr;
    return opened;
}

bool SameAddress(const snd_seq_addr_t& a, const snd_seq_addr_t& b) { return a.client == b.client && a.port == b.port; }

std::int64_t Nanos(const snd_seq_real_time_t& time)
{
    return std::int64_t{time.tv_sec} * 1'000'000'000 + std::int64_t{time.tv_nsec};
}

// Our input port: others can neither see nor connect to it (we connect it ourselves), and the
// sequencer stamps every event it delivers there with the queue's real time. The port's number,
// or negative.
int CreateInputPort(snd_seq_t* sequencer, int queue)
{
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    snd_seq_port_info_set_name(info, InputPortName);
    snd_seq_port_info_set_capability(info, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT);
    snd_seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_seq_port_info_set_midi_channels(info, 16);
    snd_seq_port_info_set_timestamping(info, 1);
    snd_seq_port_info_set_timestamp_real(info, 1);
    snd_seq_port_info_set_timestamp_queue(info, queue);
    if (snd_seq_create_port(sequencer, info) < 0)
        return -1;
    return snd_seq_port_info_get_port(info);
}

// Starts the queue and places its real time on the steady clock: the steady clock less the
// queue's time, in nanoseconds. The kernel counts the queue's time from its start by its
// timer's ticks and CLOCK_MONOTONIC between them, so one offset holds. It is read between two
// looks at the steady clock; of a few reads the quickest is taken, whose error is at most half
// its length.
std::optional<std::int64_t> StartQueue(snd_seq_t* sequencer, int queue)
{
    if (snd_seq_start_queue(sequencer, queue, nullptr) < 0 || snd_seq_drain_output(sequencer) < 0)
        return std::nullopt;
    snd_seq_queue_status_t* status = nullptr;
    snd_seq_queue_status_alloca(&status);
    std::optional<std::int64_t> offset;
    std::int64_t quickest = std::numeric_limits<std::int64_t>::max();
    for (int read = 0; read < QueueTimeReads; ++read) {
        const std::int64_t before = SteadyNanos();
        if (snd_seq_get_queue_status(sequencer, queue, status) < 0)
            return std::nullopt;
        const std::int64_t after = SteadyNanos();
        if (after - before < quickest) {
            quickest = after - before;
            offset = before + quickest / 2 - Nanos(*snd_seq_queue_status_get_real_time(status));
        }
    }
    return offset;
}

struct Port {
    snd_seq_addr_t address;
    std::string name;  // "Client Name:Port Name"
    SourceKind kind;
    bool kernel;
};

std::string Identity(const Port& port)
{
    return port.name + " " + std::to_string(port.address.client) + ":" + std::to_string(port.address.port);
}

// Midi Through (snd_seq_dummy) is a kernel client of no card; sound cards' and USB devices'
// ports belong to kernel clients of a card or say they are hardware.
SourceKind KindOf(const snd_seq_client_info_t* client, const snd_seq_port_info_t* port)
{
    const bool kernel = snd_seq_client_info_get_type(client) == SND_SEQ_KERNEL_CLIENT;
    const unsigned type = snd_seq_port_info_get_type(port);
    if (kernel && snd_seq_client_info_get_card(client) < 0 && (type & SND_SEQ_PORT_TYPE_HARDWARE) == 0)
        return SourceKind::PassThrough;
    if (kernel || (type & (SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT)) != 0)
        return SourceKind::Hardware;
    return SourceKind::Software;
}

// The port, when others may subscribe to it and read from it and it is not the system client's
// nor the asking client's own.
std::optional<Port> Readable(snd_seq_t* sequencer, snd_seq_client_info_t* client, const snd_seq_port_info_t* port)
{
    const int number = snd_seq_client_info_get_client(client);
    if (number == SND_SEQ_CLIENT_SYSTEM || number == snd_seq_client_id(sequencer))
        return std::nullopt;
    constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    const unsigned capability = snd_seq_port_info_get_capability(port);
    if ((capability & readable) != readable || (capability & SND_SEQ_PORT_CAP_NO_EXPORT) != 0)
        return std::nullopt;
    return Port{*snd_seq_port_info_get_addr(port),
                std::string(snd_seq_client_info_get_name(client)) + ":" + snd_seq_port_info_get_name(port),
                KindOf(client, port), snd_seq_client_info_get_type(client) == SND_SEQ_KERNEL_CLIENT};
}

// Every readable port, in the sequencer's order.
std::vector<Port> ReadablePorts(snd_seq_t* sequencer)
{
    std::vector<Port> ports;
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    if (snd_seq_client_info_malloc(&clientInfo) < 0)
        return ports;
    std::unique_ptr<snd_seq_client_info_t, ClientInfoFree> ownedClient(clientInfo);
    if (snd_seq_port_info_malloc(&portInfo) < 0)
        return ports;
    std::unique_ptr<snd_seq_port_info_t, PortInfoFree> ownedPort(portInfo);

    snd_seq_client_info_set_client(clientInfo, -1);
    while (snd_seq_query_next_client(sequencer, clientInfo) >= 0) {
        snd_seq_port_info_set_client(portInfo, snd_seq_client_info_get_client(clientInfo));
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(sequencer, portInfo) >= 0)
            if (std::optional<Port> port = Readable(sequencer, clientInfo, portInfo))
                ports.push_back(std::move(*port));
    }
    return ports;
}

// The readable port at this address now, if there is one.
std::optional<Port> ReadablePortAt(snd_seq_t* sequencer, const snd_seq_addr_t& address)
{
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_alloca(&portInfo);
    if (snd_seq_get_any_client_info(sequencer, address.client, clientInfo) < 0 ||
        snd_seq_get_any_port_info(sequencer, address.client, address.port, portInfo) < 0)
        return std::nullopt;
    return Readable(sequencer, clientInfo, portInfo);
}

std::optional<Port> FindByIdentity(const std::vector<Port>& ports, const std::string& identity)
{
    for (const Port& port : ports)
        if (Identity(port) == identity)
            return port;
    return std::nullopt;
}

// What Open made for an input.
struct Opened {
    Sequencer sequencer;
    int queue;
    std::int64_t steadyLessQueue;  // the steady clock less the queue's real time, in nanoseconds
    int port;
    Port source;
    std::vector<snd_seq_addr_t> twins;  // the other readable ports of the source's name at the open
    int wake;
    AlsaEventBytes bytes;
    std::vector<char> figuresText;  // room to read the kernel's figures into
    std::optional<InputPoolFigures> figuresAtOpen;
};

class AlsaSeqInput final : public BackendInput {
public:
    AlsaSeqInput(Opened opened, MessageSink sink)
        : sequencer_(std::move(opened.sequencer)), client_(snd_seq_client_id(sequencer_.get())),
          fd_(PollDescriptor(sequencer_.get())), queue_(opened.queue), steadyLessQueue_(opened.steadyLessQueue),
          port_(opened.port), source_(opened.source.address), twins_(std::move(opened.twins)),
          name_(std::move(opened.source.name)), sink_(sink), wake_(opened.wake), bytes_(std::move(opened.bytes)),
          figuresText_(std::move(opened.figuresText)), figuresAtOpen_(opened.figuresAtOpen)
    {
    }

    ~AlsaSeqInput() override
    {
        if (thread_.joinable()) {
            stopping_.store(true);
            const std::uint64_t one = 1;
            while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
            }
            thread_.join();
        }
        snd_seq_t* sequencer = sequencer_.get();
        if (state_ == State::Connected)
            snd_seq_disconnect_from(sequencer, port_, source_.client, source_.port);
        snd_seq_disconnect_from(sequencer, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        snd_seq_free_queue(sequencer, queue_);
        sequencer_.reset();
        close(wake_);
    }

    AlsaSeqInput(const AlsaSeqInput&) = delete;
    AlsaSeqInput& operator=(const AlsaSeqInput&) = delete;

    // Connected only now, once the service hands on what arrives, so that a source that plays
    // the moment it sees the connection loses nothing. A source gone since the open is waited
    // for as one gone later; the input thread starts here and follows it from then on.
    void Start() override
    {
        snd_seq_t* sequencer = sequencer_.get();
        if (snd_seq_connect_from(sequencer, port_, source_.client, source_.port) == 0) {
            // Another port may have taken the address since the open.
            const std::optional<Port> port = ReadablePortAt(sequencer, source_);
            state_ = port && port->name == name_ ? State::Connected : State::Waiting;
            if (state_ != State::Connected)
                snd_seq_disconnect_from(sequencer, port_, source_.client, source_.port);
        } else {
            state_ = State::Waiting;
        }
        if (state_ != State::Connected) {
            health_.sourceGone.store(true, std::memory_order_release);
            if (!twins_.empty())
                state_ = State::GivenUp;
        }
        thread_ = std::thread([this] { Run(); });
        running_.store(true, std::memory_order_release);
    }

    // Everything received up to untilMicros, which is not later than now, has been fetched into
    // alsa-lib's buffer and not handed on yet, or waits in the pool: that much is waited for,
    // counted in the sequencer's cells.
    std::uint64_t Settle(std::uint64_t, std::chrono::milliseconds bound) override
    {
        // Nothing is handed on before the input thread runs.
        if (!running_.load(std::memory_order_acquire))
            return 0;
        const auto giveUpAt = std::chrono::steady_clock::now() + bound;
        const auto late = [giveUpAt] { return std::chrono::steady_clock::now() >= giveUpAt; };
        std::uint64_t target = 0;
        std::uint32_t overruns = 0;
        {
            // Not while a fetch moves cells from the pool to the buffer, nor while an overrun is
            // told: each takes a read or two that do not block, waited for whatever the bound,
            // as nothing could be counted without the look.
            std::lock_guard lock(handOver_);
            const std::optional<InputPoolCells> pool = InputPoolNow(fd_, client_);
            if (!pool)
                return 0;
            target = fetched_.load(std::memory_order_relaxed) + pool->inUse;
            overruns = overrunsTold_.load(std::memory_order_relaxed);
        }
        // An overrun fetched after the look dropped all that still waited in the pool, and told it.
        // When an overrun was told only as a lower bound, the input tells the rest once it finds
        // the pool empty: that too is waited for, once.
        std::optional<std::uint32_t> idlesWhenHandedOn;
        for (;;) {
            if (!idlesWhenHandedOn && (handed_.load(std::memory_order_acquire) >= target
                                       || overrunsTold_.load(std::memory_order_acquire) > overruns))
                idlesWhenHandedOn = idles_.load(std::memory_order_acquire);
            if (idlesWhenHandedOn
                && (!owed_.load(std::memory_order_acquire) || idles_.load(std::memory_order_acquire) > *idlesWhenHandedOn))
                return 0;
            if (late())
                return idlesWhenHandedOn ? 0 : Cut(target, overruns);
            std::this_thread::sleep_for(SettlePoll);
        }
    }

private:
    enum class State {
        Connected,  // subscribed to the port at source_
        Waiting,    // the source has gone; the next port of its name to start is followed
        GivenUp,    // the source went while a twin was there: which one it was cannot be told
    };

    // What the kernel dropped from the pool or refused it since the open, and whether that is
    // the whole of it.
    struct KernelLoss {
        std::uint32_t total;
        bool exact;
    };

    static int PollDescriptor(snd_seq_t* sequencer)
    {
        pollfd fd{-1, 0, 0};
        return snd_seq_poll_descriptors(sequencer, &fd, 1, POLLIN) == 1 ? fd.fd : -1;
    }

    // Input thread: sleeps in poll until the sequencer has events or the destructor wakes it.
    void Run()
    {
        snd_seq_t* sequencer = sequencer_.get();
        const int count = snd_seq_poll_descriptors_count(sequencer, POLLIN);
        std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
        snd_seq_poll_descriptors(sequencer, fds.data(), static_cast<unsigned>(count), POLLIN);
        fds.back() = {wake_, POLLIN, 0};
        while (!stopping_.load()) {
            Drain();
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
        }
    }

    // Reads every event waiting: alsa-lib fetches them from our pool into its buffer whenever
    // that has run empty, and a fetch that finds the pool overrun has had the kernel drop what
    // waited there.
    void Drain()
    {
        snd_seq_t* sequencer = sequencer_.get();
        while (!stopping_.load()) {
            if (snd_seq_event_input_pending(sequencer, 0) == 0) {
                const int fetched = Fetch();
                if (fetched == -ENOSPC) {
                    AfterLostAnnouncements();
                    continue;
                }
                if (fetched <= 0) {
                    if (owed_.load(std::memory_order_relaxed))
                        CatchUp();
                    idles_.fetch_add(1, std::memory_order_release);
                    return;
                }
            }
            const std::uint64_t first = HandledCells();
            snd_seq_event_t* event = nullptr;
            snd_seq_event_input(sequencer, &event);  // from the buffer: nothing is fetched here
            if (event != nullptr && event->source.client == SND_SEQ_CLIENT_SYSTEM
                && event->source.port == SND_SEQ_PORT_SYSTEM_ANNOUNCE) {
                Announce(*event);
                event = nullptr;
            }
            HandOn(event, first);
        }
    }

    // Has alsa-lib fetch what waits in the pool into its buffer, and tells an overrun that
    // fetch finds: under handOver_, so that Settle sees the pool and what was fetched from it
    // at one moment, and no overrun found and not told. What it fetched, or why not.
    int Fetch()
    {
        std::lock_guard lock(handOver_);
        // Without the kernel's figures, what waits just before the fetch is the nearest count
        // there is of what an overrun drops.
        const std::uint32_t waiting = figuresAtOpen_ ? 0 : CellsWaiting().value_or(0);
        const int fetched = snd_seq_event_input_pending(sequencer_.get(), 1);
        if (fetched > 0)
            fetched_.fetch_add(static_cast<std::uint64_t>(fetched), std::memory_order_release);
        else if (fetched == -ENOSPC)
            TellOverrun(waiting);
        return fetched;
    }

    std::optional<std::uint32_t> CellsWaiting() const
    {
        const std::optional<InputPoolCells> pool = InputPoolNow(fd_, client_);
        return pool ? std::optional<std::uint32_t>(pool->inUse) : std::nullopt;
    }

    // The cells fetched and read from the buffer so far.
    std::uint64_t HandledCells() const
    {
        return fetched_.load(std::memory_order_relaxed)
               - static_cast<std::uint64_t>(std::max(snd_seq_event_input_pending(sequencer_.get(), 0), 0));
    }

    // Hands on what an event of the source says, unless Settle has counted it lost, and moves
    // past its cells (first is the first of them). Under handOver_, so that what Settle counts
    // and what reaches the sink never overlap.
    void HandOn(const snd_seq_event_t* event, std::uint64_t first)
    {
        const std::uint64_t next = HandledCells();
        std::lock_guard lock(handOver_);
        if (event != nullptr && first >= cutBelow_ && state_ == State::Connected && SameAddress(event->source, source_)) {
            const std::span<const std::uint8_t> bytes = bytes_.Of(*event);
            DeliverShortMessages(sink_, bytes.data(), bytes.size(), DeliveredMicros(*event));
        }
        handed_.store(next, std::memory_order_release);
    }

    // Settle gave up waiting: what it waited for and was not handed on, the caller tells lost,
    // so it is never handed on after. In cells: an event that is no message, or the extra cells
    // of a system-exclusive one, count as a message each here, as nothing tells them apart
    // before they are read.
    std::uint64_t Cut(std::uint64_t target, std::uint32_t overruns)
    {
        std::lock_guard lock(handOver_);
        const std::uint64_t handed = handed_.load(std::memory_order_relaxed);
        if (handed >= target || overrunsTold_.load(std::memory_order_relaxed) > overruns)
            return 0;
        cutBelow_ = std::max(cutBelow_, target);
        return target - handed;
    }

    // The kernel dropped what waited in the pool and says no more than that it did. How much it
    // was, with what the full pool refused since the last overrun, is what its figures show
    // beyond what was told before (AlsaPoolFigures.h). Told where it happened; under handOver_
    // (held by Fetch), so that what Settle counted is not told again.
    void TellOverrun(std::uint32_t waiting)
    {
        const auto micros = static_cast<std::uint64_t>(SteadyMicros());
        // Cells Settle counted lost that the overrun dropped before they were fetched; the
        // ones after them now have the first numbers again.
        const std::uint64_t fetched = fetched_.load(std::memory_order_relaxed);
        const std::uint64_t counted = cutBelow_ > fetched ? cutBelow_ - fetched : 0;
        cutBelow_ = std::min(cutBelow_, fetched);
        accounted_ += static_cast<std::uint32_t>(counted);
        if (const std::optional<KernelLoss> loss = LostByTheKernel()) {
            const auto more = static_cast<std::int32_t>(loss->total - accounted_);
            // A figure read while events came is a lower bound, and the overrun lost at least one.
            const std::uint32_t told = static_cast<std::uint32_t>(std::max(more, loss->exact ? 0 : 1));
            // An exact count takes in what a lower bound told before left out.
            const Loss kind = !loss->exact ? Loss::MessagesAtLeast : owed_.load() ? Loss::MessagesRest : Loss::Messages;
            if (told != 0 || kind == Loss::MessagesRest)
                sink_.lost(sink_.context, kind, told, micros);
            accounted_ += told;
            owed_.store(!loss->exact, std::memory_order_release);
        } else {
            const std::uint64_t dropped = waiting > counted ? waiting - counted : 0;
            sink_.lost(sink_.context, Loss::MessagesAtLeast, std::max<std::uint64_t>(dropped, 1), micros);
        }
        overrunsTold_.fetch_add(1, std::memory_order_release);
    }

    // What the kernel's figures show beyond a lower bound told, once the pool is at rest: told
    // when it is known, even when it is nothing, as it makes the lower bound exact.
    void CatchUp()
    {
        std::lock_guard lock(handOver_);
        const std::optional<KernelLoss> loss = LostByTheKernel();
        if (!loss || !loss->exact)
            return;
        owed_.store(false, std::memory_order_release);
        const auto more = static_cast<std::uint32_t>(std::max(static_cast<std::int32_t>(loss->total - accounted_), 0));
        sink_.lost(sink_.context, Loss::MessagesRest, more, static_cast<std::uint64_t>(SteadyMicros()));
        accounted_ += more;
    }

    // Of what the pool took in since the open, what was neither fetched nor waits now was
    // dropped; with what it refused, that is the kernel's loss, in events: an announcement lost
    // counts as a message, as nothing tells the two apart unread, and a system-exclusive event
    // dropped counts each of its cells. Exact when the figures are the same before and after the
    // look at what waits; otherwise events came meanwhile, and as the figures were read first,
    // what they make is a lower bound. The counters run on through their 32 bits.
    std::optional<KernelLoss> LostByTheKernel()
    {
        if (!figuresAtOpen_)
            return std::nullopt;
        for (int read = 1;; ++read) {
            const std::optional<InputPoolFigures> before = ReadInputPoolFigures(client_, figuresText_);
            const std::optional<std::uint32_t> waiting = CellsWaiting();
            const std::optional<InputPoolFigures> after = ReadInputPoolFigures(client_, figuresText_);
            if (!before || !waiting || !after)
                return std::nullopt;
            const std::uint32_t taken = before->given - figuresAtOpen_->given;
            const auto fetched = static_cast<std::uint32_t>(fetched_.load(std::memory_order_relaxed));
            const auto dropped = static_cast<std::int32_t>(taken - fetched - *waiting);
            const KernelLoss loss{before->refused - figuresAtOpen_->refused + static_cast<std::uint32_t>(std::max(dropped, 0)),
                                  *after == *before};
            if (loss.exact || read == FigureReads)
                return loss;
        }
    }

    // When the sequencer delivered the event to our port, on the steady clock in microseconds: it
    // stamped the event then with the queue's real time, however late the input thread reads it.
    std::uint64_t DeliveredMicros(const snd_seq_event_t& event) const
    {
        return static_cast<std::uint64_t>((steadyLessQueue_ + Nanos(event.time.time)) / 1000);
    }

    // Announcements are read late, often after the port they name has been replaced by another
    // at its address: what they name is looked at as the sequencer holds it now.
    void Announce(const snd_seq_event_t& event)
    {
        const snd_seq_addr_t& address = event.data.addr;
        switch (event.type) {
        case SND_SEQ_EVENT_PORT_START:
            if (state_ == State::Connected && SameAddress(address, source_))
                CheckSource();  // the source's end may have been lost in an overrun
            else if (state_ != State::Waiting || !Follow(address))
                NoteTwin(address);
            break;
        case SND_SEQ_EVENT_PORT_CHANGE:
            NoteTwin(address);
            break;
        case SND_SEQ_EVENT_PORT_EXIT:
            std::erase_if(twins_, [&](const snd_seq_addr_t& twin) { return SameAddress(twin, address); });
            if (state_ == State::Connected && SameAddress(address, source_))
                CheckSource();
            break;
        case SND_SEQ_EVENT_CLIENT_EXIT:
            std::erase_if(twins_, [&](const snd_seq_addr_t& twin) { return twin.client == address.client; });
            if (state_ == State::Connected && address.client == source_.client)
                CheckSource();
            break;
        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
            if (state_ == State::Connected && SameAddress(event.data.connect.sender, source_) &&
                event.data.connect.dest.client == snd_seq_client_id(sequencer_.get()) &&
                event.data.connect.dest.port == port_)
                CheckSource();
            break;
        default:
            break;
        }
    }

    // An overrun may have dropped announcements of the source's end and of a port of its name
    // that started since. While waiting, none of that name was there when the source went, so
    // one there now has started since.
    void AfterLostAnnouncements()
    {
        if (state_ == State::Connected)
            CheckSource();
        if (state_ != State::Waiting)
            return;
        for (const Port& port : ReadablePorts(sequencer_.get()))
            if (port.name == name_ && Follow(port.address))
                return;
    }

    // Keeps twins_ the readable ports other than the source's that have its name.
    void NoteTwin(const snd_seq_addr_t& address)
    {
        if (state_ == State::Connected && SameAddress(address, source_))
            return;
        std::erase_if(twins_, [&](const snd_seq_addr_t& twin) { return SameAddress(twin, address); });
        const std::optional<Port> port = ReadablePortAt(sequencer_.get(), address);
        if (port && port->name == name_)
            twins_.push_back(address);
    }

    // The port followed has ended, unless we still hold our connection to it (then the
    // announcement was about a port that had the address before). Only the source's end takes
    // that connection away: others may not subscribe to our port nor unsubscribe it, and the
    // input thread never disconnects, so no announcement of its own comes back to it.
    void CheckSource()
    {
        if (Subscribed())
            return;
        state_ = twins_.empty() ? State::Waiting : State::GivenUp;
        health_.sourceGone.store(true, std::memory_order_release);
        // A port of the name at the address now is the source created again, whose start is
        // still to be read, or was lost in an overrun.
        if (state_ == State::Waiting)
            Follow(source_);
    }

    // Connects to the port at this address if it has the source's name.
    bool Follow(const snd_seq_addr_t& address)
    {
        const std::optional<Port> port = ReadablePortAt(sequencer_.get(), address);
        if (!port || port->name != name_ || snd_seq_connect_from(sequencer_.get(), port_, address.client, address.port) < 0)
            return false;
        source_ = address;
        state_ = State::Connected;
        health_.sourceGone.store(false, std::memory_order_release);
        return true;
    }

    // Whether the sequencer holds our connection from source_.
    bool Subscribed()
    {
        snd_seq_port_subscribe_t* subscription = nullptr;
        snd_seq_port_subscribe_alloca(&subscription);
        snd_seq_port_subscribe_set_sender(subscription, &source_);
        const snd_seq_addr_t ours{static_cast<unsigned char>(snd_seq_client_id(sequencer_.get())),
                                  static_cast<unsigned char>(port_)};
        snd_seq_port_subscribe_set_dest(subscription, &ours);
        return snd_seq_get_port_subscription(sequencer_.get(), subscription) == 0;
    }

    Sequencer sequencer_;
    const int client_;
    const int fd_;  // the sequencer's, for looking at the pool from Settle's thread
    const int queue_;
    const std::int64_t steadyLessQueue_;
    const int port_;
    // What is followed: Start's, then the input thread's alone once it runs.
    snd_seq_addr_t source_;
    State state_ = State::Waiting;
    std::vector<snd_seq_addr_t> twins_;
    const std::string name_;
    const MessageSink sink_;
    const int wake_;
    AlsaEventBytes bytes_;  // the input thread's
    std::atomic<bool> stopping_{false};

    // Written by the input thread, read by Settle. Cells are the sequencer's: an event takes one,
    // a system-exclusive event one more for each 28 bytes of its data.
    std::atomic<std::uint64_t> fetched_{0};       // cells fetched from the pool
    std::atomic<std::uint32_t> overrunsTold_{0};  // fetches that found the pool overrun, told
    std::atomic<std::uint64_t> handed_{0};        // cells read from the buffer and handed on
    // Held by the input thread while it fetches, hands on an event or tells a loss, and by
    // Settle while it looks at what waits and while it counts what it gave up on.
    std::mutex handOver_;
    std::uint64_t cutBelow_ = 0;  // guarded by handOver_: events of earlier cells are never handed on

    // The kernel's figures: the input thread's.
    std::vector<char> figuresText_;
    const std::optional<InputPoolFigures> figuresAtOpen_;  // none: the kernel shows none
    std::uint32_t accounted_ = 0;    // the kernel's loss told, or counted by Settle, so far
    std::atomic<bool> owed_{false};  // the last count told was a lower bound
    std::atomic<std::uint32_t> idles_{0};  // times the input found the pool empty

    std::thread thread_;                 // started by Start
    std::atomic<bool> running_{false};  // since the thread was started
};

void EnlargeInputPool(snd_seq_t* sequencer, snd_seq_client_pool_t* pool)
{
    for (std::size_t size = LargestInputPool; size > DefaultInputPool; size /= 2) {
        if (snd_seq_set_client_pool_input(sequencer, size) == 0 && snd_seq_get_client_pool(sequencer, pool) == 0 &&
            snd_seq_client_pool_get_input_pool(pool) == size)
            return;
    }
}

}  // namespace

AlsaSeqBackend::AlsaSeqBackend() { QuietMidiLibraries(); }

std::vector<MidiSource> AlsaSeqBackend::Sources()
{
    std::vector<MidiSource> sources;
    const Sequencer sequencer = OpenSequencer();
    if (!sequencer)
        return sources;
    std::vector<Port> ports = ReadablePorts(sequencer.get());
    std::stable_sort(ports.begin(), ports.end(), [](const Port& a, const Port& b) { return a.kind < b.kind; });
    sources.reserve(ports.size());
    for (const Port& port : ports)
        sources.push_back({Identity(port), PortNameStyle::Alsa, port.kind, port.kernel});
    return sources;
}

MidiResult AlsaSeqBackend::Open(const std::string& identity, MessageSink sink, std::unique_ptr<BackendInput>& input)
{
    Sequencer sequencer = OpenSequencer();
    if (!sequencer)
        return MidiNotAvailable;
    snd_seq_t* seq = sequencer.get();
    // Closing the sequencer frees the queue too, should the open fail below.
    const int queue = snd_seq_alloc_named_queue(seq, ClientName);
    if (queue < 0)
        return MidiNotAvailable;
    const int port = CreateInputPort(seq, queue);
    if (port < 0)
        return MidiNotAvailable;
    // Running before anything is connected, so that every event is stamped on it.
    const std::optional<std::int64_t> steadyLessQueue = StartQueue(seq, queue);
    if (!steadyLessQueue)
        return MidiNotAvailable;
    snd_seq_client_pool_t* pool = nullptr;
    if (snd_seq_client_pool_malloc(&pool) < 0)
        return MidiNotAvailable;
    const std::unique_ptr<snd_seq_client_pool_t, PoolFree> ownedPool(pool);
    EnlargeInputPool(seq, pool);
    if (snd_seq_get_client_pool(seq, pool) < 0)
        return MidiNotAvailable;
    // alsa-lib fetches no event larger than its buffer, and would stop at one for good: the
    // buffer holds the largest the pool does, and so does the decoder's room.
    const std::size_t largest = snd_seq_client_pool_get_input_pool(pool) * sizeof(snd_seq_event_t);
    if (snd_seq_set_input_buffer_size(seq, largest) < 0)
        return MidiNotAvailable;
    AlsaEventBytes bytes(largest);
    if (!bytes.Ready())
        return MidiNotAvailable;
    // Before anything reaches the pool, the kernel's figures of it to count from.
    std::vector<char> figuresText(FiguresTextSize);
    const std::optional<InputPoolFigures> figuresAtOpen = ReadInputPoolFigures(snd_seq_client_id(seq), figuresText);
    // Announcements first, so that the source cannot end unnoticed once connected.
    if (snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
        return MidiNotAvailable;

    // Looked up after the announcements are subscribed to, so that whatever becomes of the
    // source from here on is told; Start connects to it.
    const std::vector<Port> ports = ReadablePorts(seq);
    std::optional<Port> source = FindByIdentity(ports, identity);
    if (!source)
        return MidiBadDevice;
    std::vector<snd_seq_addr_t> twins;
    for (const Port& other : ports)
        if (other.name == source->name && !SameAddress(other.address, source->address))
            twins.push_back(other.address);

    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0)
        return MidiNotAvailable;
    input = std::make_unique<AlsaSeqInput>(Opened{std::move(sequencer), queue, *steadyLessQueue, port, std::move(*source),
                                                  std::move(twins), wake, std::move(bytes), std::move(figuresText),
                                                  figuresAtOpen},
                                           sink);
    return MidiOk;
}

}  // namespace platform
