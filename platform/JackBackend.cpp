// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JackBackend.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "platform/JackGraph.h"
#include "platform/QuietLibraries.h"
#include "platform/ShortMessageParser.h"

namespace platform {
namespace {

constexpr const char* ClientName = "Oxtarel Quorvath";
constexpr const char* LookupClientName = "Oxtarel Quorvath scan";
constexpr const char* InputPortName = "input";

}  // namespace

// One open input: a client of our own with one MIDI input port, and a thread that connects it to
// its source again whenever a port of the source's name appears. libjack's callbacks only note
// what happened; everything that talks to the server runs on the worker or on that thread.
class JackInput final : public BackendInput {
public:
    // MidiOk with the input active and connected, or why not.
    static MidiResult Open(const std::string& source, MessageSink sink,
                           std::shared_ptr<std::vector<JackInput*>> inputs, std::unique_ptr<JackInput>& input);
    ~JackInput() override;

    // Whether the server has gone; any thread.
    bool Lost() const { return lost_.load(std::memory_order_acquire); }

private:
    JackInput(std::string source, MessageSink sink, std::shared_ptr<std::vector<JackInput*>> inputs);

    // libjack's process thread: every event of the period, through the parser, to the sink.
    static int Process(jack_nframes_t frames, void* input);
    // libjack's notification thread.
    static void PortRegistered(jack_port_id_t, int, void* input);
    static void ServerGone(void* input);
    void Notice();
    // The reconnecting thread.
    void Watch();
    // Connects our port to the source if it exists: whether they are connected afterwards.
    bool Connect();

    const std::string source_;
    const MessageSink sink_;
    const std::shared_ptr<std::vector<JackInput*>> inputs_;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::atomic<bool> lost_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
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
    // Without JackUseExactName libjack picks a free name when another client holds ours.
    opened->client_ = jack_client_open(ClientName, JackNoStartServer, nullptr);
    if (opened->client_ == nullptr)
        return MidiNotAvailable;
    jack_on_shutdown(opened->client_, ServerGone, opened.get());
    if (PortNamed(opened->client_, source) == nullptr)
        return MidiBadDevice;
    opened->port_ =
        jack_port_register(opened->client_, InputPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal, 0);
    if (opened->port_ == nullptr || jack_set_process_callback(opened->client_, Process, opened.get()) != 0
        || jack_set_port_registration_callback(opened->client_, PortRegistered, opened.get()) != 0
        || jack_activate(opened->client_) != 0)
        return MidiNotAvailable;
    if (!opened->Connect())
        return jack_port_by_name(opened->client_, source.c_str()) != nullptr ? MidiNotAvailable : MidiBadDevice;
    opened->watcher_ = std::thread([input = opened.get()] { input->Watch(); });
    input = std::move(opened);
    return MidiOk;
}

JackInput::~JackInput()
{
    if (watcher_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }
    // Closing ends the process thread. A client that lost its server is libjack's to free.
    if (client_ != nullptr && !Lost())
        jack_client_close(client_);
    inputs_->erase(std::find(inputs_->begin(), inputs_->end(), this));
}

int JackInput::Process(jack_nframes_t frames, void* input)
{
    auto* self = static_cast<JackInput*>(input);
    void* buffer = jack_port_get_buffer(self->port_, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        ForEachShortMessage(event.buffer, event.size,
                            [self](std::uint32_t packed) { self->sink_.deliver(self->sink_.context, packed); });
    }
    // libjack's count of lost events is of the sender's writes that did not fit, events that
    // never reached the port: it tells nothing of what we lost, and JACK has no figure for that.
    return 0;
}

void JackInput::PortRegistered(jack_port_id_t, int, void* input) { static_cast<JackInput*>(input)->Notice(); }

void JackInput::ServerGone(void* input)
{
    auto* self = static_cast<JackInput*>(input);
    self->lost_.store(true, std::memory_order_release);
    self->health_.sourceGone.store(true, std::memory_order_relaxed);
    self->Notice();
}

void JackInput::Notice()
{
    {
        std::lock_guard lock(mutex_);
        portsChanged_ = true;
    }
    changed_.notify_all();
}

void JackInput::Watch()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || portsChanged_; });
        if (quit_)
            return;
        portsChanged_ = false;
        lock.unlock();
        if (!Lost()) {
            // Connecting goes by name, and JACK finds a port by its aliases too: only when the
            // name leads to the port that really has it.
            const bool present = PortNamed(client_, source_) != nullptr;
            const bool connected = present && (jack_port_connected_to(port_, source_.c_str()) != 0 || Connect());
            health_.sourceGone.store(!connected, std::memory_order_relaxed);
        }
        lock.lock();
    }
}

bool JackInput::Connect()
{
    const int result = jack_connect(client_, source_.c_str(), jack_port_name(port_));
    return result == 0 || result == EEXIST;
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
    if (AnInputLostItsServer())
        return MidiNotAvailable;
    std::unique_ptr<JackInput> opened;
    const MidiResult result = JackInput::Open(identity, sink, inputs_, opened);
    if (result == MidiOk)
        input = std::move(opened);
    return result;
}

}  // namespace platform
