// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ServiceWorker.h"

namespace platform {

// Runs queued jobs one at a time, in order, on its own thread, while Run waits a bounded time for
// its job. One mutex guards the queue and the job flags; one condition variable wakes both sides.
ServiceWorker::ServiceWorker() : thread_([this] { Serve(); }) {}

ServiceWorker::~ServiceWorker()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool ServiceWorker::Run(std::function<void()> work, std::chrono::milliseconds bound, IfGivenUp ifGivenUp,
                        std::function<void()> undo)
{
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->undo = std::move(undo);
    job->ifGivenUp = ifGivenUp;
    std::unique_lock lock(mutex_);
    queue_.push_back(job);
    changed_.notify_all();
    // The bound includes time spent queued. With 50 ms and work ending at 80, this returns false
    // and Serve then runs undo.
    if (changed_.wait_for(lock, bound, [&job] { return job->done; }))
        return true;
    // Decided under the lock: either the caller hears of the work or undo takes it back.
    job->givenUp = true;
    return false;
}

void ServiceWorker::Serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        // Tested instead of quit_, so jobs still queued at destruction are served first.
        if (queue_.empty())
            return;
        // This reference keeps the job alive after Run has left.
        const std::shared_ptr<Job> job = queue_.front();
        queue_.pop_front();
        if (job->givenUp && job->ifGivenUp == IfGivenUp::Drop)
            continue;
        lock.unlock();
        job->work();
        lock.lock();
        job->done = true;
        changed_.notify_all();
        if (job->givenUp && job->undo) {
            lock.unlock();
            job->undo();
            lock.lock();
        }
    }
}

}  // namespace platform
