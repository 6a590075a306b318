// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The one way the program writes a file, for the command line and the windows alike.

// Writes bytes to the file at path, whole or not at all: a new file beside it, renamed over it
// once complete. Returns whether it was written; when not, problem says why in the system's
// words. Any thread.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& problem);
