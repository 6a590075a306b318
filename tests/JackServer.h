#pragma once

#include <memory>
#include <string>

#include "ChildProcess.h"

// A JACK server of the test's own: the dummy driver (no sound hardware) under a name no other
// program uses, made this process's default server. Started and waited for until clients can
// connect; ended by its process id when this object goes.
//
// JACK keeps the names of its servers in a registry of eight places, and frees the place of a
// server that died only when a server of the same name starts: so the name is the same for
// every server of one test program in one build, never one per process.
class JackServer {
public:
    explicit JackServer(std::string name);
    ~JackServer();

    const std::string& Name() const { return name_; }
    // Whether clients could connect in time.
    bool Ready() const { return ready_; }
    // What the server printed so far; tells why it did not start.
    std::string Output();
    // Ends the server now with this signal and waits for it to be gone.
    void Kill(int signal);

private:
    std::string name_;
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};
