// SPDX-License-Identifier: GPL-3.0-or-later
// The cheapest JACK client that listens to MIDI: one MIDI input port and a process callback that
// does nothing, for the program's idle CPU to be measured against on the same server. Registers
// as the client named by its argument, prints "ready" once active, and runs until it is stopped.
#include <jack/jack.h>

#include <csignal>
#include <cstdio>

namespace {

int Process(jack_nframes_t, void*) { return 0; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // Blocked before JACK starts its threads, which inherit the mask: only sigwait takes them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, nullptr);
    if (!client)
        return 1;
    if (!jack_port_register(client, "input", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0) ||
        jack_set_process_callback(client, Process, nullptr) != 0 || jack_activate(client) != 0) {
        jack_client_close(client);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    jack_client_close(client);
    return 0;
}
