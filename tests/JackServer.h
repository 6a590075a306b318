// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "ChildProcess.h"

// A JACK server of the test's own: the dummy driver (no sound hardware) under a name no other
// program uses, made this process's default server. Started and waited for until clients can
// connect; ended by its process id when this object goes.
//
// With QUORVATH_PIPEWIRE=1 in the environment it is PipeWire instead, with its session manager
// and a session bus of its own, in a runtime directory of its own; the clients must then load
// PipeWire's libjack (run the test under pw-jack). PipeWire's graph runs on its dummy driver.
//
// JACK keeps the names of its servers in a registry of eight places for the whole machine. A
// server that ends cleanly frees its place; one that dies keeps it until a server of the same
// name starts. So the name is the same for every server of one build, never one per process,
// and a server that died is started once more and ended cleanly when this object goes.
class JackServer {
public:
    // Synchronous: the server waits for every client in each period, so a client that a busy
    // machine makes late delays the period instead of missing it, and a note lost is the
    // program's. Asynchronous: JACK's default, as users run it; a late client misses the period.
    enum class Mode { Synchronous, Asynchronous };

    // How its periods go: the sample rate and the frames of one period.
    struct Periods {
        int rate = 48000;
        int frames = 256;
    };

    explicit JackServer(std::string name, Mode mode = Mode::Synchronous);
    JackServer(std::string name, Mode mode, Periods periods);
    ~JackServer();

    const std::string& Name() const { return name_; }
    // Whether clients could connect in time.
    bool Ready() const { return ready_; }
    // What the server printed so far (kept in a file of its own); tells why it did not start.
    std::string Output();
    // Ends the server now with this signal and waits for it to be gone.
    void Kill(int signal);
    // Stops the server where it stands (SIGSTOP), as a server that hangs; Resume lets it go on.
    void Pause();
    void Resume();
    // Clients that have knocked at a stopped jackd's door and wait for it to answer (connections
    // waiting on its request socket); 0 for PipeWire.
    int WaitingClients() const;
    // Starts a new server of the same name after Kill; Ready() tells whether it came up.
    void Restart();
    // Whether this is PipeWire's server rather than jackd.
    bool IsPipeWire() const { return pipeWire_ != nullptr; }
    // PipeWire has a link carry events a period or more after it reports the link made, jackd at
    // once, and no client can tell when: on PipeWire this waits twenty periods, for a note sent
    // after it to arrive. False when the periods did not come.
    bool AwaitLinksLive() const;

private:
    struct PipeWire;

    void Start();
    std::unique_ptr<ChildProcess> Run(std::vector<std::string> command) const;
    void WaitUntilReady();

    std::string name_;
    Mode mode_;
    Periods periods_;
    std::string log_;
    std::unique_ptr<ChildProcess> process_;
    std::unique_ptr<PipeWire> pipeWire_;
    bool ready_ = false;
    // The last server died without freeing its place in the registry.
    bool placeKept_ = false;
};
