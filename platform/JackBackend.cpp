// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JackBackend.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "capture/SteadyClock.h"
#include "platform/JackGraph.h"
#include "platform/JackTimeline.h"
#include "platform/QuietLibraries.h"

namespace platform {
namespace {

constexpr const char* ClientName = "Oxtarel Quorvath";
constexpr const char* LookupClientName = "Oxtarel Quorvath scan";
constexpr const char* InputPortName = "input";
// Names tried for our client when others hold the ones before.
constexpr int MaxClientNameAttempts = 8;
// How often an input whose server has gone asks for a new one; the first time too, so that
// every client of the process has heard of the loss before libjack frees them all.
constexpr std::chrono::milliseconds ServerRetryInterval{300};

// A read of both clocks that took longer than this was interrupted, and its offset is not taken.
constexpr std::int64_t OffsetReadBound = 5;
// A frame timer that moved on further than this between two periods was reset rather than run.
constexpr jack_nframes_t MostFramesSkipped = jack_nframes_t{1} << 31;
// How often Settle looks whether the process thread has got past the time it waits for: the
// process thread may not wake anyone.
constexpr std::chrono::milliseconds SettlePoll{1};

// Held while a client of ours is in use on the worker (a scan's, an input's being opened) or by
// an input's thread: once a client of the process has lost its server, the next open frees
// every client of the process, and none may be in use then.
std::mutex& ClientsInUse()
{
    static std::mutex clients;
    return clients;
}

// Whether libjack is PipeWire's, which differs from jackd's where a client relies on it.
bool OnPipeWire()
{
    static const bool pipeWire = std::string_view(jack_get_version_string()).find("PipeWire") != std::string_view::npos;
    return pipeWire;
}

// The server stops sending to a client deactivated first: PipeWire's libjack, closing an active
// client, now and then handles a message of the server's on the very thread it is ending, and crashes.
void CloseClient(jack_client_t* client)
{
    jack_deactivate(client);
    jack_client_close(client);
}

}  // namespace

// One open input: a client of our own with one MIDI input port, and a thread that keeps it
// connected to its source alone once started: it connects the port again whenever a port of the
// source's full name appears, cuts any connection another client makes to it, and when the server
// goes, opens a client of the same kind on the next server of the name. libjack's callbacks only
// note what happened; everything that talks to the server runs on the worker or on that thread.
class JackInput final : public BackendInput {
public:
    // MidiOk with the input active and its source there, or why not.
    static MidiResult Open(const std::string& source, MessageSink sink,
                           std::shared_ptr<std::vector<JackInput*>> inputs, std::unique_ptr<JackInput>& input);
    ~JackInput() override;

    void Start() override;
    std::uint64_t Settle(std::uint64_t untilMicros, std::chrono::milliseconds bound) override;

    // Whether our client has lost its server and no new one has been opened yet; any thread.
    bool Lost() const { return lost_.load(std::memory_order_acquire); }

private:
    // One client of ours on one server. libjack's callbacks are given this, never the input, so
    // that what a client of a server gone still does touches its own port only. Kept until the
    // input goes: libjack frees a lost client (and ends its threads) only at a later open.
    struct Client {
        Client(JackInput* input) : input(input) {}

        JackInput* input;
        jack_client_t* handle = nullptr;  // set before the client is in use, never after
        jack_port_t* port = nullptr;      // likewise
        std::atomic<bool> lost{false};
        // Bit 0: no client but the source has connected to the port since its connections were
        // last put right (the source's alone, or none while it is away). The bits above count
        // such connections, so that a check that one overtook does not count. Only a trusted
        // port is read from.
        std::atomic<std::uint32_t> trust{0};
        // Whether the source's connection to the port stands: its periods are then ours to read,
        // and one not read is missed.
        std::atomic<bool> sourceConnected{false};
        // Connections to the port as the notifications tell them, for the process thread on
        // PipeWire's libjack, whose jack_port_connected waits for a lock of its main loop.
        std::atomic<int> connectionsNoted{0};
        // The steady clock at the start of the last period the process thread has finished, in
        // microseconds; Settle waits on it.
        std::atomic<std::int64_t> finishedPeriodBegan{0};

        // The process thread's alone:
        JackTimeline timeline{0};
        bool processedBefore = false;
        jack_nframes_t lastFrame = 0;   // the first frame of the period processed last
        jack_nframes_t lastFrames = 0;  // its length
        jack_time_t lastServerMicros = 0;  // and its start on the server's clock
        jack_nframes_t rate = 0;        // the server's frames a second
        std::int64_t steadyLessServer = 0;  // the steady clock less the server's, in microseconds
        bool offsetRead = false;

        // The server's clock is CLOCK_MONOTONIC on PipeWire's libjack but CLOCK_MONOTONIC_RAW on
        // jackd2's, which the steady clock leaves behind as the system slews it (by up to half
        // a millisecond a second): the offset between them is read again in each period.
        std::int64_t SteadyLessServer()
        {
            const std::int64_t before = SteadyMicros();
            const auto server = static_cast<std::int64_t>(jack_get_time());
            const std::int64_t after = SteadyMicros();
            if (!offsetRead || after - before <= OffsetReadBound) {
                steadyLessServer = before + (after - before) / 2 - server;
                offsetRead = true;
            }
            return steadyLessServer;
        }
        // How a period follows on from the one processed before it: periods that went by
        // unprocessed (the process thread was too late for them), or the same period again (a
        // second call after a late one). The xruns the server reports tell no more: most are
        // another client's, or a period the driver began late, which lose nothing of ours, and
        // one of ours shows in the frames.
        struct Step {
            std::uint32_t skipped = 0;  // periods gone by unprocessed
            bool again = false;         // the same period as the last call's
            bool broken = false;        // not the period after the last call's
        };
        Step Follow(jack_nframes_t frame, jack_nframes_t frames, jack_time_t serverMicros);
    };

    JackInput(std::string source, MessageSink sink, std::shared_ptr<std::vector<JackInput*>> inputs);

    // A new client with our port, its callbacks set and active; null when no server takes it.
    std::unique_ptr<Client> OpenClient();
    // The same under this name; ambiguous tells that another port has our port's full name.
    std::unique_ptr<Client> OpenClient(const std::string& name, bool& ambiguous);
    // Makes this the client in use, the one before it kept as lost, and has the watcher look at it.
    void Use(std::unique_ptr<Client> client);
    // Closes and frees the clients kept as lost (PipeWire's libjack only). The watcher, or the
    // destructor once the watcher has ended.
    void CloseRetired();

    // libjack's process thread: every event of the period, through the parser, to the sink, each
    // message at its event's frame on the timeline; periods not read are told lost.
    static int Process(jack_nframes_t frames, void* client);
    // libjack's notification thread.
    static void PortRegistered(jack_port_id_t, int, void* client);
    static void PortConnected(jack_port_id_t a, jack_port_id_t b, int connected, void* client);
    static void ServerGone(void* client);
    void Notice();
    // The reconnecting thread.
    void Watch();
    // The watcher, or Start: cuts every connection to our port but the source's, and once started
    // connects the source when a port of its real name is there; whether the source alone is
    // connected.
    bool Reconcile(Client& client);

    const std::string source_;
    const MessageSink sink_;
    const std::shared_ptr<std::vector<JackInput*>> inputs_;
    std::atomic<bool> lost_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<Client> client_;                // guarded by mutex_
    std::vector<std::unique_ptr<Client>> retired_;  // guarded by mutex_
    bool started_ = false;                          // guarded by mutex_
    bool portsChanged_ = false;
    bool quit_ = false;
    std::thread watcher_;
};

JackInput::JackInput(std::string source, MessageSink sink, std::shared_ptr<std::vector<JackInput*>> inputs)
    : source_(std::move(source)), sink_(sink), inputs_(std::move(inputs))
{
    inputs_->push_back(this);
}

MidiResult JackInput::Open(const std::string& source, MessageSink sink,
                           std::shared_ptr<std::vector<JackInput*>> inputs, std::unique_ptr<JackInput>& input)
{
    std::unique_ptr<JackInput> opened(new JackInput(source, sink, std::move(inputs)));
    std::unique_ptr<Client> client = opened->OpenClient();
    if (!client)
        return MidiNotAvailable;
    if (PortNamed(client->handle, source) == nullptr) {
        opened->Use(std::move(client));
        return MidiBadDevice;
    }
    opened->Use(std::move(client));
    opened->watcher_ = std::thread([input = opened.get()] { input->Watch(); });
    input = std::move(opened);
    return MidiOk;
}

void JackInput::Start()
{
    // Connected before Start returns, so that the first note played once the input is open
    // counts; the watcher takes over from here (and waits for a server that has gone). The
    // watcher retires clients only while it holds ClientsInUse.
    std::lock_guard clients(ClientsInUse());
    Client* client = nullptr;
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        if (!Lost())
            client = client_.get();
    }
    if (client != nullptr)
        Reconcile(*client);
}

std::uint64_t JackInput::Settle(std::uint64_t untilMicros, std::chrono::milliseconds bound)
{
    // Everything received up to untilMicros is read by the first period the process thread
    // begins after it.
    const auto giveUpAt = std::chrono::steady_clock::now() + bound;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!client_ || client_->lost.load(std::memory_order_acquire)
                || !client_->sourceConnected.load(std::memory_order_acquire)
                || client_->finishedPeriodBegan.load(std::memory_order_acquire) > static_cast<std::int64_t>(untilMicros))
                return 0;
        }
        if (std::chrono::steady_clock::now() >= giveUpAt)
            return 0;
        std::this_thread::sleep_for(SettlePoll);
    }
}

JackInput::~JackInput()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        changed_.notify_all();
    }
    if (watcher_.joinable())
        watcher_.join();
    bool lost = false;
    {
        // Taken after a server gone has told us, if it has: its client touches the input no more.
        std::lock_guard lock(mutex_);
        lost = client_ && client_->lost.load(std::memory_order_acquire);
    }
    // Closing ends the client's threads. A client that lost its server is jackd's libjack's to
    // free; PipeWire's keeps its threads running, and they call it still, so it is closed too.
    const bool closeLost = OnPipeWire();
    if (client_ && (!lost || closeLost))
        CloseClient(client_->handle);
    if (closeLost)
        CloseRetired();
    inputs_->erase(std::find(inputs_->begin(), inputs_->end(), this));
}

std::unique_ptr<JackInput::Client> JackInput::OpenClient()
{
    // jackd gives a client a free name when another holds ours; PipeWire gives it the same name,
    // so that a connection by our port's name could reach the other's port: a name whose port
    // name is not ours alone is given up for the next.
    for (int attempt = 1; attempt <= MaxClientNameAttempts; ++attempt) {
        const std::string name = attempt == 1 ? ClientName : ClientName + ("-" + std::to_string(attempt));
        bool ambiguous = false;
        if (auto client = OpenClient(name, ambiguous); client || !ambiguous)
            return client;
    }
    return nullptr;
}

std::unique_ptr<JackInput::Client> JackInput::OpenClient(const std::string& name, bool& ambiguous)
{
    auto client = std::make_unique<Client>(this);
    client->handle = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (client->handle == nullptr)
        return nullptr;
    client->rate = jack_get_sample_rate(client->handle);
    client->timeline = JackTimeline(client->rate);
    jack_on_shutdown(client->handle, ServerGone, client.get());
    client->port =
        jack_port_register(client->handle, InputPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal, 0);
    ambiguous = client->port != nullptr && jack_port_by_name(client->handle, jack_port_name(client->port)) != client->port;
    if (client->port == nullptr || ambiguous || jack_set_process_callback(client->handle, Process, client.get()) != 0
        || jack_set_port_registration_callback(client->handle, PortRegistered, client.get()) != 0
        || jack_set_port_connect_callback(client->handle, PortConnected, client.get()) != 0
        || jack_activate(client->handle) != 0) {
        if (!client->lost.load(std::memory_order_acquire))
            CloseClient(client->handle);
        return nullptr;
    }
    return client;
}

void JackInput::CloseRetired()
{
    std::vector<std::unique_ptr<Client>> retired;
    {
        std::lock_guard lock(mutex_);
        retired.swap(retired_);
    }
    // Without the lock, which the client's callbacks take until it is closed.
    for (const std::unique_ptr<Client>& client : retired)
        CloseClient(client->handle);
}

void JackInput::Use(std::unique_ptr<Client> client)
{
    std::lock_guard lock(mutex_);
    if (client_)
        retired_.push_back(std::move(client_));
    client_ = std::move(client);
    // A server that went while the client was being opened told a client not yet in use.
    lost_.store(client_->lost.load(std::memory_order_acquire), std::memory_order_release);
    portsChanged_ = true;
}

JackInput::Client::Step JackInput::Client::Follow(jack_nframes_t frame, jack_nframes_t frames, jack_time_t serverMicros)
{
    Step step;
    if (processedBefore) {
        const jack_nframes_t distance = frame - lastFrame;
        step.again = distance == 0;
        step.broken = distance != lastFrames;
        // Periods that went by both in frames and in time: jackd moves its frame timer on by
        // some frames, with no period gone by, when its driver wakes late.
        const double periodMicros = lastFrames * 1e6 / rate;
        const auto byTime = static_cast<std::int64_t>(std::floor((static_cast<double>(serverMicros) - static_cast<double>(lastServerMicros)) / periodMicros + 0.5)) - 1;
        if (step.broken && !step.again && distance > lastFrames && distance <= MostFramesSkipped)
            step.skipped = static_cast<std::uint32_t>(std::clamp<std::int64_t>(byTime, 0, (distance - 1) / lastFrames));
    }
    processedBefore = true;
    lastFrame = frame;
    lastFrames = frames;
    lastServerMicros = serverMicros;
    return step;
}

int JackInput::Process(jack_nframes_t frames, void* client)
{
    auto* self = static_cast<Client*>(client);
    // PipeWire's libjack goes on calling a client it has told of its server's end.
    if (self->lost.load(std::memory_order_relaxed))
        return 0;
    const std::int64_t began = SteadyMicros();
    jack_nframes_t frame = 0;
    jack_time_t serverMicros = 0;
    jack_time_t nextMicros = 0;
    float periodMicros = 0;
    if (jack_get_cycle_times(self->handle, &frame, &serverMicros, &nextMicros, &periodMicros) != 0) {
        frame = jack_last_frame_time(self->handle);
        serverMicros = jack_get_time();
    }
    const Client::Step step = self->Follow(frame, frames, serverMicros);
    self->timeline.Period(frame, frames, static_cast<std::int64_t>(serverMicros) + self->SteadyLessServer(), step.broken);

    // A port connected to anything but the source mixes what all its connections send into one
    // buffer, which nothing tells apart: it is not read until the watcher has cut the others. A
    // second call in one period, after a late one, may find the events the first call read. So
    // while the source's connection stands, a period whose events are not read is missed, and
    // so is each period the frame timer jumped past.
    // PipeWire's jack_port_connected waits for a lock of its main loop, which would make this
    // thread late: there the notifications' count stands in for it.
    const int connections = OnPipeWire() ? self->connectionsNoted.load(std::memory_order_acquire)
                                                      : jack_port_connected(self->port);
    void* buffer = connections > 0 ? jack_port_get_buffer(self->port, frames) : nullptr;
    const std::uint32_t count = buffer != nullptr ? jack_midi_get_event_count(buffer) : 0;
    const bool trusted = (self->trust.load(std::memory_order_acquire) & 1) != 0;
    const bool readable = trusted && connections == 1 && !step.again;
    const MessageSink& sink = self->input->sink_;
    if (self->sourceConnected.load(std::memory_order_relaxed)) {
        const std::uint32_t missed = step.skipped + (readable || count == 0 ? 0 : 1);
        if (missed != 0)
            sink.lost(sink.context, Loss::Periods, missed, static_cast<std::uint64_t>(self->timeline.MicrosAt(frame)));
    }
    if (readable) {
        for (std::uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0)
                continue;
            DeliverShortMessages(sink, event.buffer, event.size,
                                 static_cast<std::uint64_t>(self->timeline.MicrosAt(frame + event.time)));
        }
    }
    // libjack's count of lost events is of the sender's writes that did not fit, events that
    // never reached the port: it tells nothing of what we lost.
    self->finishedPeriodBegan.store(began, std::memory_order_release);
    return 0;
}

void JackInput::PortRegistered(jack_port_id_t, int, void* client) { static_cast<Client*>(client)->input->Notice(); }

void JackInput::PortConnected(jack_port_id_t a, jack_port_id_t b, int connected, void* client)
{
    auto* self = static_cast<Client*>(client);
    JackInput* input = self->input;
    std::lock_guard lock(input->mutex_);
    // A client not in use yet is looked at by the watcher once it is (see Use).
    if (input->client_.get() != self)
        return;
    jack_port_t* first = jack_port_by_id(self->handle, a);
    jack_port_t* second = jack_port_by_id(self->handle, b);
    if (first != self->port && second != self->port)
        return;
    jack_port_t* other = first == self->port ? second : first;
    const bool fromSource = other != nullptr && input->source_ == jack_port_name(other);
    // Our own connection to the source, and any connection going, let nothing else in.
    if (connected != 0 && !fromSource) {
        std::uint32_t trust = self->trust.load(std::memory_order_relaxed);
        while (!self->trust.compare_exchange_weak(trust, (trust & ~1u) + 2, std::memory_order_acq_rel))
            ;
    }
    if (connected == 0 && fromSource)
        self->sourceConnected.store(false, std::memory_order_release);
    self->connectionsNoted.fetch_add(connected != 0 ? 1 : -1, std::memory_order_acq_rel);
    input->portsChanged_ = true;
    input->changed_.notify_all();
}

void JackInput::ServerGone(void* client)
{
    auto* self = static_cast<Client*>(client);
    JackInput* input = self->input;
    std::lock_guard lock(input->mutex_);
    self->lost.store(true, std::memory_order_release);
    if (input->client_.get() == self) {
        input->lost_.store(true, std::memory_order_release);
        input->health_.sourceGone.store(true, std::memory_order_relaxed);
    }
    // Under the lock, so that once the destructor has had it this client touches the input no more.
    input->changed_.notify_all();
}

void JackInput::Notice()
{
    std::lock_guard lock(mutex_);
    portsChanged_ = true;
    changed_.notify_all();
}

void JackInput::Watch()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || portsChanged_ || Lost(); });
        if (quit_)
            return;
        if (Lost()) {
            if (changed_.wait_for(lock, ServerRetryInterval, [this] { return quit_; }))
                return;
            lock.unlock();
            {
                std::lock_guard clients(ClientsInUse());
                if (std::unique_ptr<Client> client = OpenClient()) {
                    Use(std::move(client));
                    // PipeWire's libjack tells a client that its server has gone also when the
                    // server runs on, and goes on calling it until it is closed.
                    if (OnPipeWire())
                        CloseRetired();
                }
            }
            lock.lock();
            continue;
        }
        portsChanged_ = false;
        Client& client = *client_;
        lock.unlock();
        {
            std::lock_guard clients(ClientsInUse());
            Reconcile(client);
        }
        lock.lock();
    }
}

bool JackInput::Reconcile(Client& client)
{
    const std::uint32_t checked = client.trust.load(std::memory_order_acquire) & ~1u;
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        started = started_;
    }
    const std::string ours = jack_port_name(client.port);
    const bool present = started && PortNamed(client.handle, source_) != nullptr;
    // Every other connection is cut alone: the source's stands, and so its notes keep coming.
    const auto cutOthers = [&] {
        bool source = false;
        for (const std::string& other : TakePortNames(jack_port_get_all_connections(client.handle, client.port))) {
            if (other == source_ && present)
                source = true;
            else
                jack_disconnect(client.handle, other.c_str(), ours.c_str());
        }
        return source;
    };
    bool connected = cutOthers();
    if (!connected && present) {
        // Trusted before the connection is made, so that a source that plays the moment it is
        // connected loses nothing; a client that connects meanwhile takes the trust back.
        std::uint32_t unconnected = checked;
        client.trust.compare_exchange_strong(unconnected, checked | 1, std::memory_order_acq_rel);
        // The server's answer tells whether it connected: the graph read just after may not
        // show the change yet, on a busy machine for more than a period.
        const int result = jack_connect(client.handle, source_.c_str(), ours.c_str());
        connected = result == 0 || result == EEXIST;
        // Connecting goes by name, and JACK finds a port by its aliases too: what else a
        // connect reached is cut again.
        if (connected)
            cutOthers();
    }
    client.sourceConnected.store(connected, std::memory_order_release);
    // A client that connected since the check above has taken the trust back, and is cut next.
    if (connected) {
        std::uint32_t expected = checked;
        client.trust.compare_exchange_strong(expected, checked | 1, std::memory_order_acq_rel);
    }
    std::lock_guard lock(mutex_);
    // A server gone meanwhile has said so, and that stands.
    if (!client.lost.load(std::memory_order_acquire) && started)
        health_.sourceGone.store(!connected, std::memory_order_relaxed);
    return connected;
}

JackBackend::JackBackend() : inputs_(std::make_shared<std::vector<JackInput*>>()) { QuietMidiLibraries(); }

JackBackend::~JackBackend() = default;

bool JackBackend::AnInputLostItsServer() const
{
    return std::any_of(inputs_->begin(), inputs_->end(), [](const JackInput* input) { return input->Lost(); });
}

std::vector<MidiSource> JackBackend::Sources()
{
    std::vector<MidiSource> sources;
    std::lock_guard clients(ClientsInUse());
    if (AnInputLostItsServer())
        return sources;
    const auto graph = JackGraph::Open(LookupClientName);
    if (!graph)
        return sources;
    for (std::string& name : graph->MidiSources()) {
        const SourceKind kind = graph->IsPhysical(name) ? SourceKind::Hardware : SourceKind::Software;
        sources.push_back({std::move(name), PortNameStyle::Jack, kind});
    }
    return sources;
}

MidiResult JackBackend::Open(const std::string& identity, MessageSink sink, std::unique_ptr<BackendInput>& input)
{
    std::lock_guard clients(ClientsInUse());
    if (AnInputLostItsServer())
        return MidiNotAvailable;
    std::unique_ptr<JackInput> opened;
    const MidiResult result = JackInput::Open(identity, sink, inputs_, opened);
    if (result == MidiOk)
        input = std::move(opened);
    return result;
}

}  // namespace platform
