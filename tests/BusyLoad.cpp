// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusyLoad.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

// Keeps the processor overloaded while the object lives: the constructor forks the spinning
// children and keeps their ids, and the destructor kills and reaps them. With 4 hardware threads
// that makes 8 children.
BusyLoad::BusyLoad()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < 2 * cores; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Gone with the test, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            std::atomic<unsigned long> spin{0};
            for (;;)
                spin.fetch_add(1, std::memory_order_relaxed);
        }
        // A failed fork gives -1, which must stay out of the list: kill(-1) would signal every
        // process this one may signal.
        if (pid > 0)
            spinners_.push_back(pid);
    }
}

BusyLoad::~BusyLoad()
{
    for (const pid_t pid : spinners_)
        kill(pid, SIGKILL);
    // Reaped only after all are signalled, so they end side by side and leave no zombies.
    for (const pid_t pid : spinners_)
        waitpid(pid, nullptr, 0);
}
