// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemBackends.h"

#include "platform/AlsaSeqBackend.h"
#include "platform/JackBackend.h"

namespace platform {

std::vector<std::unique_ptr<MidiBackend>> MakeSystemBackends()
{
    std::vector<std::unique_ptr<MidiBackend>> backends;
    // The ALSA sequencer first: it is the desktop's own MIDI service, and JACK's MIDI is often
    // bridged into it; JACK when the sequencer lists nothing (no sequencer, or JACK alone).
    backends.push_back(std::make_unique<AlsaSeqBackend>());
    backends.push_back(std::make_unique<JackBackend>());
    return backends;
}

}  // namespace platform
