// SPDX-License-Identifier: GPL-3.0-or-later
#include "JackSource.h"

#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "Eventually.h"
#include "platform/QuietLibraries.h"

// Sends MIDI from a JACK client whose process callback, run on libjack's thread, does all the
// writing to the port. The calling thread fills plain fields, then raises an atomic flag with
// release order; the callback acquires it, writes the events and lowers it. SendEvents,
// SendEventsAtFrames and SendEventsRetrying share one such slot through Hand, so one must return
// before the next starts. Single notes, events awaiting a connection and stalls have atomics of
// their own.
JackSource::JackSource(const std::string& client, const std::string& port, const std::string& alias)
{
    platform::QuietMidiLibraries();
    client_ = jack_client_open(client.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName),
                               nullptr);
    if (client_ == nullptr)
        return;
    port_ = jack_port_register(client_, port.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // Alias and callback are set before activation starts the callbacks. The first step that fails
    // ends the chain and leaves active_ false, with the client still open for the destructor to
    // close.
    active_ = port_ != nullptr && (alias.empty() || jack_port_set_alias(port_, alias.c_str()) == 0)
              && jack_set_process_callback(client_, Process, this) == 0 && jack_activate(client_) == 0;
}

JackSource::~JackSource()
{
    if (client_ != nullptr)
        jack_client_close(client_);
}

std::string JackSource::FullName() const { return active_ ? jack_port_name(port_) : ""; }

// One int carries both values, so the callback never sees half a note: key 60 at velocity 100 is
// 60 << 8 | 100 = 15460. A second call before the next cycle replaces the first.
void JackSource::SendNoteOn(int velocity, int key) { pending_.store(key << 8 | velocity, std::memory_order_release); }

bool JackSource::SendEvents(const std::vector<std::vector<std::uint8_t>>& events)
{
    using namespace std::chrono_literals;
    return Hand(events, {}, false, 1s) && writesRefused_ == 0;
}

bool JackSource::SendEventsAtFrames(const std::vector<TimedEvent>& events)
{
    using namespace std::chrono_literals;
    std::vector<std::vector<std::uint8_t>> bytes;
    std::vector<jack_nframes_t> frames;
    for (const TimedEvent& event : events) {
        bytes.push_back(event.bytes);
        frames.push_back(event.frame);
    }
    // Frames 0 to 96000 at 48000 Hz span 2000 ms, so Hand waits up to three seconds. The product
    // is taken in 64 bits because 32 would overflow on long spans.
    const auto span = frames.empty() ? 0ms
                                     : std::chrono::milliseconds(std::uint64_t{frames.back() - frames.front()} * 1000 / SampleRate());
    return Hand(bytes, frames, false, 1s + span) && writesRefused_ == 0;
}

void JackSource::SendWhenConnected(std::vector<std::vector<std::uint8_t>> events)
{
    onConnection_ = std::move(events);
    onConnectionArmed_.store(true, std::memory_order_release);
}

void JackSource::StallCycle(int cyclesOn, std::chrono::microseconds length)
{
    // The length goes in before stallAt_, whose release store makes it visible to the callback
    // that finds its cycle there.
    stallNanos_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(length).count(), std::memory_order_relaxed);
    stallAt_.store(cycles_.load(std::memory_order_acquire) + static_cast<std::uint64_t>(cyclesOn),
                   std::memory_order_release);
}

bool JackSource::Cycles(int count)
{
    using namespace std::chrono_literals;
    const std::uint64_t until = cycles_.load(std::memory_order_acquire) + static_cast<std::uint64_t>(count);
    return Eventually([&] { return cycles_.load(std::memory_order_acquire) >= until; });
}

int JackSource::SendEventsRetrying(const std::vector<std::vector<std::uint8_t>>& events)
{
    using namespace std::chrono_literals;
    return Hand(events, {}, true, 5s) ? writesRefused_ : -1;
}

bool JackSource::Hand(const std::vector<std::vector<std::uint8_t>>& events, const std::vector<jack_nframes_t>& frames,
                      bool retry, std::chrono::milliseconds bound)
{
    using namespace std::chrono_literals;
    events_ = events;
    frames_ = frames;
    takenUp_ = false;
    retry_ = retry;
    eventsSent_ = 0;
    writesRefused_ = 0;
    eventsPending_.store(true, std::memory_order_release);
    // If the callback finishes just after this wait gives up, the exchange below finds the flag
    // already down and the send still counts as done.
    Eventually([this] { return !eventsPending_.load(std::memory_order_acquire); }, bound);
    // Not taken in time: take it back so that a late cycle sends nothing.
    return !eventsPending_.exchange(false, std::memory_order_acq_rel);
}

int JackSource::Process(jack_nframes_t frames, void* source)
{
    auto* self = static_cast<JackSource*>(source);
    void* buffer = jack_port_get_buffer(self->port_, frames);
    // The buffer must be cleared in every cycle before anything is written. JACK takes events in
    // time order only, so those at offset 0 go in ahead of the timed ones.
    jack_midi_clear_buffer(buffer);
    if (self->onConnectionArmed_.load(std::memory_order_acquire) && jack_port_connected(self->port_) > 0) {
        for (const auto& bytes : self->onConnection_)
            jack_midi_event_write(buffer, 0, bytes.data(), bytes.size());
        self->onConnectionArmed_.store(false, std::memory_order_release);
    }
    const int note = self->pending_.exchange(0, std::memory_order_acquire);
    if (note != 0) {
        if (jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, 3)) {
            event[0] = 0x90;
            event[1] = static_cast<jack_midi_data_t>(note >> 8);
            event[2] = static_cast<jack_midi_data_t>(note & 0xFF);
        }
    }
    if (self->eventsPending_.load(std::memory_order_acquire)) {
        const jack_nframes_t cycleStart = jack_last_frame_time(self->client_);
        // Only the first cycle sets the origin; later cycles of the same send measure their frames
        // from it.
        if (!self->takenUp_) {
            self->firstFrame_ = cycleStart;
            self->takenUp_ = true;
        }
        for (; self->eventsSent_ < self->events_.size(); ++self->eventsSent_) {
            const auto& bytes = self->events_[self->eventsSent_];
            jack_nframes_t offset = 0;
            if (!self->frames_.empty()) {
                // Frame counts wrap, and so does this difference.
                const auto due = static_cast<std::int32_t>(self->firstFrame_ + self->frames_[self->eventsSent_] - cycleStart);
                // With periods of 256 frames, an event at frame 300 is not due in the first cycle;
                // in the next, due is 300 - 256 = 44, its offset there.
                if (due >= static_cast<std::int32_t>(frames))
                    break;  // a later cycle's
                if (due < 0) {
                    ++self->writesRefused_;  // its cycle was never processed
                    continue;
                }
                offset = static_cast<jack_nframes_t>(due);
            }
            if (jack_midi_event_write(buffer, offset, bytes.data(), bytes.size()) == 0)
                continue;
            ++self->writesRefused_;
            // Leaving before the increment keeps eventsSent_ on the refused event, so the next
            // cycle tries it again. Without retry the loop passes over it.
            if (self->retry_)
                break;
        }
        // Lowered only after the last event, with release order, so that the waiting thread then
        // reads final counts. An empty list is done in its first cycle.
        if (self->eventsSent_ == self->events_.size())
            self->eventsPending_.store(false, std::memory_order_release);
    }
    // The count starts at 1, so a stallAt_ of 0 matches no cycle.
    const std::uint64_t cycle = self->cycles_.fetch_add(1, std::memory_order_release) + 1;
    if (cycle == self->stallAt_.load(std::memory_order_acquire)) {
        const auto until = std::chrono::steady_clock::now()
                           + std::chrono::nanoseconds(self->stallNanos_.load(std::memory_order_relaxed));
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    return 0;
}
