#include "platform/SystemBackends.h"

#include "platform/JackBackend.h"

namespace platform {

std::vector<std::unique_ptr<MidiBackend>> MakeSystemBackends()
{
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(std::make_unique<JackBackend>());
    return backends;
}

}  // namespace platform
