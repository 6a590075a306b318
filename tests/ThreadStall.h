// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// The threads of this process now.
inline std::set<pid_t> Threads()
{
    std::set<pid_t> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    return threads;
}

// Holds one thread of this process in a signal handler, as a machine that does not schedule it
// for a while would.
class ThreadStall {
public:
    explicit ThreadStall(pid_t thread)
    {
        struct sigaction action {};
        action.sa_handler = Hold;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous_);
        held_ = true;
        entered_ = false;
        syscall(SYS_tgkill, getpid(), thread, SIGUSR1);
    }
    ~ThreadStall()
    {
        Release();
        sigaction(SIGUSR1, &previous_, nullptr);
    }
    bool Holding() const { return entered_; }
    void Release() { held_ = false; }

private:
    static void Hold(int)
    {
        entered_ = true;
        const timespec millisecond{0, 1'000'000};
        while (held_)
            nanosleep(&millisecond, nullptr);
    }
    static inline std::atomic<bool> held_{false};
    static inline std::atomic<bool> entered_{false};
    struct sigaction previous_ {};
};

// The threads that run now and did not before.
inline std::vector<pid_t> ThreadsStartedSince(const std::set<pid_t>& before)
{
    std::vector<pid_t> started;
    for (pid_t thread : Threads())
        if (before.count(thread) == 0)
            started.push_back(thread);
    return started;
}
