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
#include <optional>
#include <thread>

#include <alsa/asoundlib.h>

#include "capture/SteadyClock.h"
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

class AlsaSeqInput final : public BackendInput {
public:
    // twins: the other readable ports of the source's name there are now. queue: the running
    // queue that stamps what reaches port, whose real time plus steadyLessQueue (nanoseconds) is
    // the steady clock's.
    AlsaSeqInput(Sequencer sequencer, int queue, std::int64_t steadyLessQueue, int port, Port source,
                 std::vector<snd_seq_addr_t> twins, MessageSink sink, std::unique_ptr<snd_seq_client_pool_t, PoolFree> pool,
                 int wake)
        : sequencer_(std::move(sequencer)), queue_(queue), steadyLessQueue_(steadyLessQueue), port_(port),
          source_(source.address), twins_(std::move(twins)), name_(std::move(source.name)), sink_(sink),
          pool_(std::move(pool)), wake_(wake), thread_([this] { Run(); })
    {
    }

    ~AlsaSeqInput() override
    {
        stopping_.store(true);
        const std::uint64_t one = 1;
        while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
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

    void Start() override {}
    std::uint64_t Settle(std::uint64_t, std::chrono::milliseconds) override { return 0; }

private:
    enum class State {
        Connected,  // subscribed to the port at source_
        Waiting,    // the source has gone; the next port of its name to start is followed
        GivenUp,    // the source went while a twin was there: which one it was cannot be told
    };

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

    // Reads every event waiting. When the kernel reports an overrun it has dropped what waited
    // in our pool, and it does not say how many it refused at the full pool: the loss counted is
    // what waited just before that read, and at least one.
    void Drain()
    {
        snd_seq_t* sequencer = sequencer_.get();
        while (!stopping_.load()) {
            std::uint64_t waiting = 0;
            if (snd_seq_event_input_pending(sequencer, 0) == 0)
                waiting = EventsWaiting();
            snd_seq_event_t* event = nullptr;
            const int result = snd_seq_event_input(sequencer, &event);
            if (result == -ENOSPC) {
                sink_.lost(sink_.context, Loss::Messages, std::max<std::uint64_t>(waiting, 1),
                           static_cast<std::uint64_t>(SteadyMicros()));
                AfterLostAnnouncements();
                continue;
            }
            if (result < 0 || event == nullptr)
                return;
            Handle(*event);
        }
    }

    // Events in our input pool, not yet read by alsa-lib.
    std::uint64_t EventsWaiting()
    {
        if (snd_seq_get_client_pool(sequencer_.get(), pool_.get()) < 0)
            return 0;
        const std::size_t size = snd_seq_client_pool_get_input_pool(pool_.get());
        const std::size_t free = snd_seq_client_pool_get_input_free(pool_.get());
        return size > free ? size - free : 0;
    }

    void Handle(const snd_seq_event_t& event)
    {
        if (event.source.client == SND_SEQ_CLIENT_SYSTEM && event.source.port == SND_SEQ_PORT_SYSTEM_ANNOUNCE) {
            Announce(event);
            return;
        }
        if (state_ != State::Connected || !SameAddress(event.source, source_))
            return;
        std::uint32_t status;
        if (event.type == SND_SEQ_EVENT_NOTEON)
            status = 0x90;
        else if (event.type == SND_SEQ_EVENT_NOTEOFF)
            status = 0x80;
        else
            return;
        const snd_seq_ev_note_t& note = event.data.note;
        if (note.channel > 15 || note.note > 127 || note.velocity > 127)
            return;
        sink_.deliver(sink_.context,
                      (status | note.channel) | (std::uint32_t{note.note} << 8) | (std::uint32_t{note.velocity} << 16),
                      DeliveredMicros(event));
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
    const int queue_;
    const std::int64_t steadyLessQueue_;
    const int port_;
    // What is followed: the input thread's alone once it runs.
    snd_seq_addr_t source_;
    State state_ = State::Connected;
    std::vector<snd_seq_addr_t> twins_;
    const std::string name_;
    const MessageSink sink_;
    std::unique_ptr<snd_seq_client_pool_t, PoolFree> pool_;
    const int wake_;
    std::atomic<bool> stopping_{false};
    // Declared last: the thread starts once everything it reads is in place.
    std::thread thread_;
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
    std::unique_ptr<snd_seq_client_pool_t, PoolFree> ownedPool(pool);
    EnlargeInputPool(seq, pool);
    // Announcements first, so that the source cannot end unnoticed once connected.
    if (snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
        return MidiNotAvailable;

    std::optional<Port> source = FindByIdentity(ReadablePorts(seq), identity);
    if (!source)
        return MidiBadDevice;
    if (snd_seq_connect_from(seq, port, source->address.client, source->address.port) < 0)
        return FindByIdentity(ReadablePorts(seq), identity) ? MidiNotAvailable : MidiBadDevice;
    // The port may have ended and another taken its address between the look-up and the
    // connection: what is connected must still be the port of this identity.
    const std::vector<Port> ports = ReadablePorts(seq);
    const std::optional<Port> connected = FindByIdentity(ports, identity);
    if (!connected || !SameAddress(connected->address, source->address))
        return MidiBadDevice;
    std::vector<snd_seq_addr_t> twins;
    for (const Port& other : ports)
        if (other.name == source->name && !SameAddress(other.address, source->address))
            twins.push_back(other.address);

    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0)
        return MidiNotAvailable;
    input = std::make_unique<AlsaSeqInput>(std::move(sequencer), queue, *steadyLessQueue, port, std::move(*source),
                                           std::move(twins), sink, std::move(ownedPool), wake);
    return MidiOk;
}

}  // namespace platform
