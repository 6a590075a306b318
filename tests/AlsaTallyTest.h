// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AlsaSender.h"
#include "CapturedOutput.h"
#include "TallyFixture.h"
#include "capture/MidiIn.h"

// A test of the system's MIDI service on the kernel's ALSA sequencer (scripts/alsa-vm runs these
// in a machine that has one; without one they fail). Whatever the program prints during a test,
// from any thread, fails it; the port is closed after each test.
class AlsaTallyTest : public TallyTest {
protected:
    void SetUp() override
    {
        TallyTest::SetUp();
        ASSERT_EQ(access("/dev/snd/seq", R_OK | W_OK), 0) << "no ALSA sequencer here: run under scripts/alsa-vm";
        platform::UseMidiInService(nullptr);
        ASSERT_TRUE(output_.Start());
    }

    void TearDown() override
    {
        CloseMidiIn();
        const std::string output = output_.Stop();
        if (HasFailure())
            std::fputs(output.c_str(), stderr);  // the test's own failure messages, shown late
        else
            EXPECT_EQ(output, "") << "the program printed something";
    }

    std::unique_ptr<AlsaSender> Sender(const std::string& client, const std::vector<std::string>& ports = {"out"})
    {
        auto sender = std::make_unique<AlsaSender>(client, ports);
        EXPECT_TRUE(sender->Ready()) << client;
        return sender;
    }

    // Scans and returns the device number of this full name, or -1.
    static int ListedNumber(const std::string& fullName)
    {
        ListMidiInDevices();
        const std::vector<std::string> names = MidiInDeviceFullNames();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == fullName)
                return static_cast<int>(i);
        return -1;
    }

    static int Open(int number)
    {
        selectedMidiIn = number;
        return OpenMidiIn();
    }

private:
    CapturedOutput output_;
};
