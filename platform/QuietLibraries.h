// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// Routes alsa-lib's and libjack's own error and information messages to nowhere, so that a
// missing sequencer or server prints nothing. Once per process, before the first client;
// later calls do nothing. Any thread.
void QuietMidiLibraries();

}  // namespace platform
