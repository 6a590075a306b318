// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessResources.h"

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizers' allocator interface, whose header GCC does not ship.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Measures what the running process holds, from /proc and the allocator's own statistics. Now
// takes the figures one after another through the helpers here, so they are close in time but not
// a single instant. Describe turns them into text.
std::uint64_t Entries(const char* directory)
{
    std::uint64_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory))
        ++count;
    return count;
}

// Counts mappings, as /proc/self/maps has one line for each; a file that cannot be opened counts
// as 0.
std::uint64_t Lines(const char* file)
{
    std::ifstream in(file);
    std::uint64_t count = 0;
    for (std::string line; std::getline(in, line);)
        ++count;
    return count;
}

std::uint64_t HeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // glibc serves large blocks by mmap and counts them in hblkhd, not in uordblks, so both are
    // needed.
    return info.uordblks + info.hblkhd;
#endif
}

std::uint64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    // statm counts pages: 2500 resident pages of 4096 bytes are 10240000 bytes.
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

ProcessResources ProcessResources::Now()
{
    ProcessResources now;
    now.threads = Entries("/proc/self/task");
    // The directory iterator holds a descriptor of its own while it counts.
    now.openFiles = Entries("/proc/self/fd") - 1;
    now.mappings = Lines("/proc/self/maps");
    now.heapBytes = HeapBytes();
    now.residentBytes = ResidentBytes();
    return now;
}

std::string ProcessResources::Describe() const
{
    // Division to KiB rounds down, so growth below 1024 bytes may not show here.
    return "threads=" + std::to_string(threads) + " open files=" + std::to_string(openFiles) +
           " mappings=" + std::to_string(mappings) + " heap=" + std::to_string(heapBytes / 1024) +
           " KiB resident=" + std::to_string(residentBytes / 1024) + " KiB";
}
