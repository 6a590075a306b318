// SPDX-License-Identifier: GPL-3.0-or-later
#include "CapturedOutput.h"

#include <unistd.h>

// Points descriptors 1 and 2 at a temporary file, so that output bypassing stdio is caught too,
// until Stop restores them from the saved duplicates and reads the file from its start.
bool CapturedOutput::Start()
{
    std::fflush(stdout);
    std::fflush(stderr);
    captured_ = std::tmpfile();
    if (captured_ == nullptr)
        return false;
    savedOut_ = dup(1);
    savedErr_ = dup(2);
    dup2(fileno(captured_), 1);
    dup2(fileno(captured_), 2);
    return true;
}

std::string CapturedOutput::Stop()
{
    if (captured_ == nullptr)
        return {};
    // Text still buffered by stdio must reach the file before the descriptors change back.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut_, 1);
    dup2(savedErr_, 2);
    close(savedOut_);
    close(savedErr_);
    std::string output;
    std::rewind(captured_);
    for (int c; (c = std::fgetc(captured_)) != EOF;)
        output += static_cast<char>(c);
    std::fclose(captured_);
    captured_ = nullptr;
    return output;
}
