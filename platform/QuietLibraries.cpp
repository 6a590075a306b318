// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QuietLibraries.h"

#include <mutex>

#include <alsa/asoundlib.h>
#include <jack/jack.h>

namespace platform {
namespace {

// Silences both MIDI libraries by giving them message handlers with empty bodies.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
void IgnoreJackMessage(const char*) {}

}  // namespace

void QuietMidiLibraries()
{
    static std::once_flag once;
    // The handlers are process-wide, so one pass is enough; a concurrent caller waits here until
    // it has finished.
    std::call_once(once, [] {
        snd_lib_error_set_handler(IgnoreAlsaMessage);
        jack_set_error_function(IgnoreJackMessage);
        jack_set_info_function(IgnoreJackMessage);
    });
}

}  // namespace platform
