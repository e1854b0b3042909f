// player/core/vm/PlatformLibrary.cpp
#include "player/core/vm/PlatformLibrary.h"

#include <atomic>

namespace tvmplus {

namespace {
// Holds one process-wide pointer; the release store pairs with the acquire load, so a reader that
// gets a record also sees its contents.
std::atomic<const PlatformLibrary*> g_platformLibrary { nullptr };
}

void registerPlatformLibrary(const PlatformLibrary* library)
{
    g_platformLibrary.store(library, std::memory_order_release);
}

const PlatformLibrary* registeredPlatformLibrary()
{
    return g_platformLibrary.load(std::memory_order_acquire);
}

} // namespace tvmplus
