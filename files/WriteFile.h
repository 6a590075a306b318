// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The one way the program writes a file, for the command line and the windows alike.

// Writes bytes to the file that path names, following symbolic links to the file they lead to.
// A regular file (or none yet) is written whole or not at all: a new file under a unique name in
// the same folder, renamed over it once complete, with the permissions of the file it replaces.
// Anything else that exists (a device, a FIFO) is written in place, as a plain open and write
// would. Returns whether it was written; when not, problem says why in the system's words.
// Any thread.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& problem);

// Whether two names lead to one file, as WriteFileWhole follows them: the same existing file,
// or the same place for a file not yet there. Any thread.
bool NameOneFile(const std::string& first, const std::string& second);

// Writes all bytes to a file already open (standard output, say) as they are. Returns whether
// they were all written; when not, problem says why in the system's words. Any thread.
bool WriteToOpenFile(int fd, std::string_view bytes, std::string& problem);
