// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/EventRing.h"

// Static storage: the 65,536 slots take neither stack nor heap.
EventRing<CapturedEventCapacity> capturedEvents;
