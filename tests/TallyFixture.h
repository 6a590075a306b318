// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include "capture/VelocityTally.h"

// Starts every test with the process's tally as the process starts: all zero.
class TallyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearVelocityData();
        ApplyRequestedClear();  // as the input thread would, so that a test may set counts itself
        velocityTally.lastNoteOnVelocity = 0;
    }
};
