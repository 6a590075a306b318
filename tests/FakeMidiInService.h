// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MidiInService.h"

namespace platform {

// A scriptable MIDI input service for tests: devices with names that can be made unreadable,
// refusals of open, prepare and close, and short messages delivered on a thread of its own
// while the device is started, as a real service does. Names reach the caps fitted as the
// system's service fits a JACK port's name, and told apart when equal after fitting.
class FakeMidiInService final : public MidiInService {
public:
    struct Device {
        std::string name;
        bool readable = true;
    };

    FakeMidiInService();
    ~FakeMidiInService() override;

    // The devices the next count reports.
    void SetDevices(std::vector<Device> devices);
    // The next n opens, prepares or closes fail.
    void RefuseOpens(int n);
    void RefusePrepares(int n);
    void RefuseCloses(int n);
    // What GetHealth reports for the open device from now on.
    void SetHealth(MidiInHealthReport health);

    // Queues short messages for the delivery thread; they reach the callback only while the
    // device is open and started, and are dropped otherwise. Each is timed by the steady clock
    // as it is delivered.
    void Send(const std::vector<std::uint32_t>& messages);
    // Queues a loss in the same stream: MIM_OVERRUN, MIM_OVERRUN_AT_LEAST, MIM_OVERRUN_REST or
    // MIM_PERIODS_MISSED with this count.
    void SendLoss(std::uint32_t kind, std::uint64_t count);
    // Waits until every queued message has been delivered or dropped.
    void WaitUntilDelivered();

    // The operations called so far, by name ("open 1", "prepare", "close", ...), oldest first.
    std::vector<std::string> Calls() const;
    void ForgetCalls();
    bool DeviceIsOpen() const;
    unsigned OpenedDevice() const;

    unsigned DeviceCount() override;
    MidiResult GetCaps(unsigned device, MidiInCaps& caps) override;
    MidiResult GetFullName(unsigned device, std::string& name) override;
    MidiResult Open(MidiInHandle& handle, unsigned device, MidiInCallback callback,
                    std::uintptr_t instance) override;
    MidiResult PrepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult UnprepareBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult AddBuffer(MidiInHandle handle, MidiInBufferHeader& header) override;
    MidiResult Start(MidiInHandle handle) override;
    MidiResult Stop(MidiInHandle handle) override;
    MidiResult Reset(MidiInHandle handle) override;
    MidiResult Close(MidiInHandle handle) override;
    MidiResult GetHealth(MidiInHandle handle, MidiInHealthReport& health) override;

private:
    void Record(std::string call);
    MidiResult CheckHandle(MidiInHandle handle) const;
    // Stop and Reset: no message reaches the callback after it returns.
    MidiResult Halt(MidiInHandle handle, const char* call);
    void Deliver();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Device> devices_;
    int refuseOpens_ = 0;
    int refusePrepares_ = 0;
    int refuseCloses_ = 0;
    MidiInHealthReport health_{false};
    std::vector<std::string> calls_;

    // Held by the delivery thread while it calls back, so that close waits for a running callback.
    std::mutex callbackMutex_;
    MidiInHandle handle_ = nullptr;
    MidiInCallback callback_ = nullptr;
    std::uintptr_t instance_ = 0;
    unsigned openedDevice_ = 0;
    bool started_ = false;

    struct Delivery {
        std::uint32_t kind;    // MIM_DATA or a loss (see SendLoss)
        std::uint64_t param;   // the message, or the count lost
    };
    std::deque<Delivery> queue_;
    bool delivering_ = false;
    bool quit_ = false;
    std::thread deliveryThread_;
};

}  // namespace platform
