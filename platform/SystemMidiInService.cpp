// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemMidiInService.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "capture/SteadyClock.h"
#include "platform/PortName.h"

namespace platform {

struct MidiInDevice {
    MidiInDevice(MidiInCallback callback, std::uintptr_t instance) : callback(callback), instance(instance) {}

    const MidiInCallback callback;
    const std::uintptr_t instance;
    // Written by Start, Stop and Reset, read by the input thread for every message.
    std::atomic<bool> started{false};
    // Odd while the input thread delivers a message, counted up on the way in and on the way
    // out, so that Stop can wait for a message already on its way (and only for that one).
    std::atomic<std::uint32_t> deliveries{0};
    // Made and destroyed on the worker thread; its destructor ends delivery for good.
    std::unique_ptr<BackendInput> input;
    // Whether the input has been asked to connect (at the first Start). Interface thread.
    bool connected = false;
};

namespace {

// The time goes to the callback as param2 unchanged.
static_assert(sizeof(std::uintptr_t) >= sizeof(std::uint64_t), "param2 holds 64-bit microseconds");

// How long Stop waits for the input to hand on what it received before: a quarter of the bound,
// so that stop and close together stay within it and a half.
constexpr int SettleShare = 4;

// Passes one message or loss to the callback while the device is started; the back end's input
// thread (one per input): no lock, no allocation.
void Pass(MidiInDevice& device, std::uint32_t message, std::uintptr_t param1, std::uint64_t micros)
{
    // Sequentially consistent with Stop's store and load: either this sees the device stopped,
    // or Stop sees this delivery under way and waits for its end.
    device.deliveries.fetch_add(1);
    if (device.started.load())
        device.callback(&device, message, device.instance, param1, micros);
    device.deliveries.fetch_add(1, std::memory_order_release);
}

void Deliver(void* context, std::uint32_t packed, std::uint64_t micros)
{
    Pass(*static_cast<MidiInDevice*>(context), MIM_DATA, packed, micros);
}

std::uint32_t LossMessage(Loss kind)
{
    switch (kind) {
    case Loss::Messages:
        return MIM_OVERRUN;
    case Loss::MessagesAtLeast:
        return MIM_OVERRUN_AT_LEAST;
    case Loss::MessagesRest:
        return MIM_OVERRUN_REST;
    case Loss::Periods:
        break;
    }
    return MIM_PERIODS_MISSED;
}

void Lost(void* context, Loss kind, std::uint64_t count, std::uint64_t micros)
{
    Pass(*static_cast<MidiInDevice*>(context), LossMessage(kind), static_cast<std::uintptr_t>(count), micros);
}

// Which of two sources shown alike keeps the plain name: the system's own port, then a port
// that says it is hardware, then a program's. A program can call itself anything.
int NamePrecedence(const MidiSource& source)
{
    if (source.kernel)
        return 0;
    return source.kind == SourceKind::Software ? 2 : 1;
}

MidiResult CheckHandle(MidiInHandle handle) { return handle != nullptr ? MidiOk : MidiInvalidHandle; }

// Waits for a message already on its way to the callback, after started was cleared. Delivery is
// a few instructions and never blocks, so this wait is short; a delivery that begins after the
// store sees the device stopped.
void WaitForDelivery(const MidiInDevice& device)
{
    if (const std::uint32_t under = device.deliveries.load(); under % 2 != 0)
        while (device.deliveries.load(std::memory_order_acquire) == under)
            std::this_thread::yield();
}

}  // namespace

SystemMidiInService::SystemMidiInService(std::vector<std::unique_ptr<MidiBackend>> backends,
                                         std::chrono::milliseconds bound)
    : backends_(std::move(backends)), bound_(bound)
{
}

SystemMidiInService::~SystemMidiInService() = default;

unsigned SystemMidiInService::DeviceCount()
{
    auto scan = std::make_shared<std::vector<Listed>>();
    const auto work = [this, scan] {
        for (const auto& backend : backends_) {
            for (MidiSource& source : backend->Sources())
                scan->push_back({backend.get(), std::move(source)});
            if (!scan->empty())
                break;
        }
        std::stable_sort(scan->begin(), scan->end(),
                         [](const Listed& a, const Listed& b) { return a.source.kind < b.source.kind; });
    };
    if (worker_.Run(work, bound_, ServiceWorker::IfGivenUp::Drop))
        listed_ = std::move(*scan);
    else
        listed_.clear();

    // The names shown are fitted as a list, so that two sources never look the same.
    shown_.clear();
    std::vector<std::string> identities;
    std::vector<int> precedence;
    for (const Listed& listed : listed_) {
        shown_.push_back(FitPortName(listed.source.identity, listed.source.style, MidiInNameSize - 1));
        identities.push_back(listed.source.identity);
        precedence.push_back(NamePrecedence(listed.source));
    }
    DistinguishFittedNames(shown_, identities, precedence, MidiInNameSize - 1);
    return static_cast<unsigned>(listed_.size());
}

MidiResult SystemMidiInService::GetCaps(unsigned device, MidiInCaps& caps)
{
    if (device >= listed_.size())
        return MidiBadDevice;
    const std::string& name = shown_[device];
    caps.manufacturerId = 0;
    caps.productId = 0;
    std::memset(caps.name, 0, sizeof caps.name);
    std::memcpy(caps.name, name.data(), name.size());
    return MidiOk;
}

MidiResult SystemMidiInService::GetFullName(unsigned device, std::string& name)
{
    if (device >= listed_.size())
        return MidiBadDevice;
    name = listed_[device].source.identity;
    return MidiOk;
}

MidiResult SystemMidiInService::Open(MidiInHandle& handle, unsigned device, MidiInCallback callback,
                                     std::uintptr_t instance)
{
    if (device >= listed_.size() || callback == nullptr)
        return MidiBadDevice;
    struct Opening {
        MidiResult result = MidiNotAvailable;
        MidiInDevice* device = nullptr;  // owned by whoever ends up with it: the caller or undo
    };
    auto opening = std::make_shared<Opening>();
    MidiBackend* backend = listed_[device].backend;
    const auto work = [opening, backend, identity = listed_[device].source.identity, callback, instance] {
        auto opened = std::make_unique<MidiInDevice>(callback, instance);
        opening->result = backend->Open(identity, MessageSink{Deliver, Lost, opened.get()}, opened->input);
        if (opening->result == MidiOk)
            opening->device = opened.release();
    };
    const auto undo = [opening] { delete opening->device; };
    if (!worker_.Run(work, bound_, ServiceWorker::IfGivenUp::Drop, undo))
        return MidiNotAvailable;
    if (opening->result != MidiOk)
        return opening->result;
    handle = opening->device;
    return MidiOk;
}

MidiResult SystemMidiInService::PrepareBuffer(MidiInHandle handle, MidiInBufferHeader&) { return CheckHandle(handle); }
MidiResult SystemMidiInService::UnprepareBuffer(MidiInHandle handle, MidiInBufferHeader&) { return CheckHandle(handle); }
MidiResult SystemMidiInService::AddBuffer(MidiInHandle handle, MidiInBufferHeader&) { return CheckHandle(handle); }

MidiResult SystemMidiInService::Start(MidiInHandle handle)
{
    if (handle == nullptr)
        return MidiInvalidHandle;
    handle->started.store(true);
    // Connected only now, so that a source that plays the moment it sees the connection loses
    // nothing. The device is freed on the worker too, after this.
    if (!handle->connected) {
        handle->connected = true;
        worker_.Run([handle] { handle->input->Start(); }, bound_, ServiceWorker::IfGivenUp::RunAll);
    }
    return MidiOk;
}

MidiResult SystemMidiInService::Stop(MidiInHandle handle)
{
    if (handle == nullptr)
        return MidiInvalidHandle;
    const auto now = static_cast<std::uint64_t>(SteadyMicros());
    const std::uint64_t unsettled = handle->started.load() ? handle->input->Settle(now, bound_ / SettleShare) : 0;
    handle->started.store(false);
    WaitForDelivery(*handle);
    // What the input could not hand on in time was received before the stop: it is told lost
    // here, now that the input thread no longer calls back.
    if (unsettled != 0)
        handle->callback(handle, MIM_OVERRUN, handle->instance, static_cast<std::uintptr_t>(unsettled), now);
    return MidiOk;
}

MidiResult SystemMidiInService::Reset(MidiInHandle handle) { return Stop(handle); }

MidiResult SystemMidiInService::Close(MidiInHandle handle)
{
    if (Stop(handle) != MidiOk)
        return MidiInvalidHandle;
    // The device stays where the input thread can read it until the back end's close has
    // returned, which may be long after this one has: only the worker frees it.
    worker_.Run([handle] { delete handle; }, bound_, ServiceWorker::IfGivenUp::RunAll);
    return MidiOk;
}

MidiResult SystemMidiInService::GetHealth(MidiInHandle handle, MidiInHealthReport& health)
{
    if (handle == nullptr)
        return MidiInvalidHandle;
    const InputHealth& input = handle->input->Health();
    health = {input.sourceGone.load(std::memory_order_relaxed)};
    return MidiOk;
}

}  // namespace platform
