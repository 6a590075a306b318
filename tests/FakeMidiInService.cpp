// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeMidiInService.h"

#include <chrono>
#include <cstring>

#include "platform/PortName.h"

namespace platform {

// Plays a MIDI input device from a script: tests set devices, refusals and health and queue
// messages, while the service's operations record their names and check the handle. The delivery
// thread takes the queued entries in order and passes each to the callback of the started device.
// It is the last member, so it starts once everything it uses exists. mutex_ guards the state and
// the queue; callbackMutex_ is held during a callback, so that opening, stopping, resetting and
// closing wait for it to end.
FakeMidiInService::FakeMidiInService() : deliveryThread_([this] { Deliver(); }) {}

FakeMidiInService::~FakeMidiInService()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that the delivery thread cannot miss the wake-up between testing
        // its condition and going to sleep.
        quit_ = true;
    }
    changed_.notify_all();
    // A running callback is waited for; entries still queued are discarded, as the thread tests
    // quit_ before it takes one.
    deliveryThread_.join();
}

void FakeMidiInService::SetDevices(std::vector<Device> devices)
{
    std::lock_guard lock(mutex_);
    devices_ = std::move(devices);
}

void FakeMidiInService::RefuseOpens(int n)
{
    std::lock_guard lock(mutex_);
    refuseOpens_ = n;
}

void FakeMidiInService::RefusePrepares(int n)
{
    std::lock_guard lock(mutex_);
    refusePrepares_ = n;
}

void FakeMidiInService::RefuseCloses(int n)
{
    std::lock_guard lock(mutex_);
    refuseCloses_ = n;
}

void FakeMidiInService::SetHealth(MidiInHealthReport health)
{
    std::lock_guard lock(mutex_);
    health_ = health;
}

void FakeMidiInService::Send(const std::vector<std::uint32_t>& messages)
{
    {
        std::lock_guard lock(mutex_);
        // One lock for the whole batch keeps its messages together, even when another thread sends
        // too.
        for (const std::uint32_t message : messages)
            queue_.push_back({MIM_DATA, message});
    }
    changed_.notify_all();
}

void FakeMidiInService::SendLoss(std::uint32_t kind, std::uint64_t count)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({kind, count});
    }
    changed_.notify_all();
}

void FakeMidiInService::WaitUntilDelivered()
{
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, as the entry being delivered has already left it. The callback
    // must not call this: delivering_ stays set until it returns.
    changed_.wait(lock, [this] { return queue_.empty() && !delivering_; });
}

std::vector<std::string> FakeMidiInService::Calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeMidiInService::ForgetCalls()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool FakeMidiInService::DeviceIsOpen() const
{
    std::lock_guard lock(mutex_);
    return handle_ != nullptr;
}

unsigned FakeMidiInService::OpenedDevice() const
{
    std::lock_guard lock(mutex_);
    // Closing does not clear this: it is the number last opened, or 0 before the first open.
    return openedDevice_;
}

// The caller holds mutex_.
void FakeMidiInService::Record(std::string call) { calls_.push_back(std::move(call)); }

MidiResult FakeMidiInService::CheckHandle(MidiInHandle handle) const
{
    // The null test matters while nothing is open: handle_ is null then, and a null handle would
    // match it.
    return handle != nullptr && handle == handle_ ? MidiOk : MidiInvalidHandle;
}

unsigned FakeMidiInService::DeviceCount()
{
    std::lock_guard lock(mutex_);
    Record("count");
    return static_cast<unsigned>(devices_.size());
}

MidiResult FakeMidiInService::GetCaps(unsigned device, MidiInCaps& caps)
{
    std::lock_guard lock(mutex_);
    Record("caps " + std::to_string(device));
    if (device >= devices_.size())
        return MidiBadDevice;
    if (!devices_[device].readable)
        return MidiNotAvailable;
    caps.manufacturerId = 0xFF;
    caps.productId = static_cast<std::uint16_t>(device);
    // Fitted as the system's service fits its list: names equal after fitting are told apart.
    std::vector<std::string> names, identities;
    // The whole list is fitted, unreadable devices too, because a name may change to differ from
    // another's.
    for (const Device& listed : devices_) {
        names.push_back(FitPortName(listed.name, PortNameStyle::Jack, sizeof caps.name - 1));
        identities.push_back(listed.name);
    }
    // Its devices are all of one kind: the first in the list keeps its name.
    DistinguishFittedNames(names, identities, std::vector<int>(names.size()), sizeof caps.name - 1);
    const std::string& name = names[device];
    std::memset(caps.name, 0, sizeof caps.name);
    // The names are limited to one byte less than the field, so a zero from the memset still ends
    // the longest.
    std::memcpy(caps.name, name.data(), name.size());
    return MidiOk;
}

MidiResult FakeMidiInService::GetFullName(unsigned device, std::string& name)
{
    std::lock_guard lock(mutex_);
    Record("name " + std::to_string(device));
    if (device >= devices_.size() || !devices_[device].readable)
        return MidiBadDevice;
    name = devices_[device].name;
    return MidiOk;
}

MidiResult FakeMidiInService::Open(MidiInHandle& handle, unsigned device, MidiInCallback callback,
                                   std::uintptr_t instance)
{
    // Takes both locks without risk of deadlock, so the device never changes in the middle of a
    // callback.
    std::scoped_lock lock(callbackMutex_, mutex_);
    Record("open " + std::to_string(device));
    // One device can be open at a time. A call turned down here uses up no refusal.
    if (device >= devices_.size() || handle_ != nullptr)
        return MidiBadDevice;
    // After RefuseOpens(2), two opens of a listed device fail and the third succeeds.
    if (refuseOpens_ > 0) {
        --refuseOpens_;
        return MidiNotAvailable;
    }
    // Any unique non-null address serves as the handle.
    handle_ = reinterpret_cast<MidiInHandle>(this);
    callback_ = callback;
    instance_ = instance;
    openedDevice_ = device;
    started_ = false;
    handle = handle_;
    return MidiOk;
}

MidiResult FakeMidiInService::PrepareBuffer(MidiInHandle handle, MidiInBufferHeader&)
{
    std::lock_guard lock(mutex_);
    Record("prepare");
    // Tested before the handle, so a call with a bad handle uses up a refusal too.
    if (refusePrepares_ > 0) {
        --refusePrepares_;
        return MidiNotAvailable;
    }
    return CheckHandle(handle);
}

MidiResult FakeMidiInService::UnprepareBuffer(MidiInHandle handle, MidiInBufferHeader&)
{
    std::lock_guard lock(mutex_);
    Record("unprepare");
    return CheckHandle(handle);
}

MidiResult FakeMidiInService::AddBuffer(MidiInHandle handle, MidiInBufferHeader&)
{
    std::lock_guard lock(mutex_);
    Record("add buffer");
    return CheckHandle(handle);
}

MidiResult FakeMidiInService::Start(MidiInHandle handle)
{
    std::lock_guard lock(mutex_);
    Record("start");
    if (CheckHandle(handle) != MidiOk)
        return MidiInvalidHandle;
    // Entries the delivery thread took before this are gone; they are not kept for the start.
    started_ = true;
    return MidiOk;
}

MidiResult FakeMidiInService::Stop(MidiInHandle handle) { return Halt(handle, "stop"); }

MidiResult FakeMidiInService::Reset(MidiInHandle handle) { return Halt(handle, "reset"); }

MidiResult FakeMidiInService::Halt(MidiInHandle handle, const char* call)
{
    // Waits for a running callback to end, so the callback itself must not call stop, reset or
    // close: its thread already holds callbackMutex_.
    std::scoped_lock lock(callbackMutex_, mutex_);
    Record(call);
    if (CheckHandle(handle) != MidiOk)
        return MidiInvalidHandle;
    // The queue is left alone: its entries are dropped one by one as the thread reaches them,
    // unless the device is started again first.
    started_ = false;
    return MidiOk;
}

MidiResult FakeMidiInService::Close(MidiInHandle handle)
{
    std::scoped_lock lock(callbackMutex_, mutex_);
    Record("close");
    if (CheckHandle(handle) != MidiOk)
        return MidiInvalidHandle;
    // A refused close changes nothing else: the device stays open, and started if it was, so the
    // same handle can be closed again.
    if (refuseCloses_ > 0) {
        --refuseCloses_;
        return MidiStillPlaying;
    }
    handle_ = nullptr;
    callback_ = nullptr;
    started_ = false;
    return MidiOk;
}

void FakeMidiInService::Deliver()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (quit_)
            return;
        const Delivery delivery = queue_.front();
        queue_.pop_front();
        // Set under the same lock as the removal, so WaitUntilDelivered never sees an empty queue
        // while an entry is still on its way.
        delivering_ = true;
        // mutex_ is free during the callback, which may therefore call what needs only that lock,
        // such as Send.
        lock.unlock();
        {
            // Stop, reset and close take this lock too, so none of them returns while a
            // callback runs, and none runs after them.
            std::lock_guard callbackLock(callbackMutex_);
            MidiInHandle handle;
            MidiInCallback callback;
            std::uintptr_t instance;
            bool started;
            {
                // Read only once callbackMutex_ is held: a close that finished before then shows
                // here as a null callback.
                std::lock_guard stateLock(mutex_);
                handle = handle_;
                callback = callback_;
                instance = instance_;
                started = started_;
            }
            // A service stamps a message as it takes it in: here, as it is handed on.
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            if (started && callback != nullptr)
                callback(handle, delivery.kind, instance, static_cast<std::uintptr_t>(delivery.param),
                         static_cast<std::uintptr_t>(micros.count()));
        }
        lock.lock();
        delivering_ = false;
        // The same condition variable serves WaitUntilDelivered, which may be waiting for this
        // entry.
        changed_.notify_all();
    }
}

MidiResult FakeMidiInService::GetHealth(MidiInHandle handle, MidiInHealthReport& health)
{
    std::lock_guard lock(mutex_);
    // With a bad handle the caller's report is left untouched.
    if (const MidiResult result = CheckHandle(handle); result != MidiOk)
        return result;
    health = health_;
    return MidiOk;
}

}  // namespace platform
