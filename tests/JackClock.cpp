// SPDX-License-Identifier: GPL-3.0-or-later
#include "JackClock.h"

#include <jack/midiport.h>

#include "Eventually.h"
#include "platform/QuietLibraries.h"

// Counts the process cycles of a JACK client of its own: the server's cycles call Process, and
// Cycles waits for the count to grow. The callback is set before activation, and the clock is
// ready only if every step succeeded.
JackClock::JackClock(const std::string& client)
{
    platform::QuietMidiLibraries();
    client_ = jack_client_open(client.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName),
                               nullptr);
    if (client_ == nullptr)
        return;
    active_ = jack_port_register(client_, "tick", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0) != nullptr
              && jack_set_process_callback(client_, Process, this) == 0 && jack_activate(client_) == 0;
}

JackClock::~JackClock()
{
    // Also closes a client that was opened but never became active.
    if (client_ != nullptr)
        jack_client_close(client_);
}

bool JackClock::Cycles(int count)
{
    // Counted from now: at 100 cycles, Cycles(3) waits for 103.
    const std::uint64_t until = cycles_.load(std::memory_order_acquire) + static_cast<std::uint64_t>(count);
    return Eventually([&] { return cycles_.load(std::memory_order_acquire) >= until; });
}

int JackClock::Process(jack_nframes_t, void* clock)
{
    // Runs on JACK's realtime thread, so it takes no lock; returning 0 keeps the client active.
    static_cast<JackClock*>(clock)->cycles_.fetch_add(1, std::memory_order_release);
    return 0;
}
