// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

#include "platform/MidiBackend.h"

namespace platform {

// The system's MIDI back ends in the order the system's input service tries them: the first
// that lists any source is used. The one place that names the concrete back ends.
std::vector<std::unique_ptr<MidiBackend>> MakeSystemBackends();

}  // namespace platform
