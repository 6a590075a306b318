// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// The one thread that calls into the MIDI libraries for the system's input service, so that
// whoever asks waits only as long as it chooses: a stalled server may block a library call for
// ever, and then that call blocks this thread, never the caller. Work runs in the order it was
// asked for, one piece at a time.
//
// Work runs on the worker thread; Run is called by one thread at a time (the interface thread).
class ServiceWorker {
public:
    // What becomes of work whose caller stopped waiting before it began.
    enum class IfGivenUp {
        Drop,    // never runs (a scan, an open: nobody wants the result any more)
        RunAll,  // runs all the same (a close: what it frees must be freed)
    };

    ServiceWorker();
    // Waits for the work asked for so far and ends the thread: only once nothing can block it.
    // The system's service is therefore never destroyed (see MidiInService.cpp).
    ~ServiceWorker();
    ServiceWorker(const ServiceWorker&) = delete;
    ServiceWorker& operator=(const ServiceWorker&) = delete;

    // Has work run on the worker thread and waits for it at most `bound`: true when it has run
    // in time. Otherwise the caller has given up: work not begun yet is dropped or run later as
    // ifGivenUp says, and work that was running when the caller gave up runs to its end and is
    // then followed by `undo` (if any), on the worker thread, to take back what the caller will
    // never hear of (an input it opened). Whatever work and undo touch must therefore outlive
    // the call: capture it by value or by shared pointer, never a local of the caller by
    // reference; and what they capture is destroyed on either thread, so it must not need the
    // MIDI libraries to go.
    bool Run(std::function<void()> work, std::chrono::milliseconds bound, IfGivenUp ifGivenUp,
             std::function<void()> undo = {});

private:
    struct Job {
        std::function<void()> work;
        std::function<void()> undo;
        IfGivenUp ifGivenUp;
        bool done = false;
        bool givenUp = false;
    };

    void Serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace platform
