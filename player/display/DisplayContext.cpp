// player/display/DisplayContext.cpp: the factories the renderers register,
// one per context kind.
#include "player/display/DisplayContext.h"

#include <array>
#include <atomic>

namespace {

constexpr int32_t kKinds = 8;
// Value-initialised, so a kind nobody registered reads as null. The slots are atomic: registering
// and creating may happen on different threads.
std::array<std::atomic<DisplayContext::Factory>, kKinds> g_factories {};

} // namespace

void DisplayContext::registerFactory(int32_t kind, Factory factory)
{
    // A kind outside 0..7 is dropped silently.
    if (kind >= 0 && kind < kKinds)
        g_factories[size_t(kind)].store(factory);
}

std::unique_ptr<DisplayContext> DisplayContext::create(int32_t kind, int32_t width, int32_t height)
{
    if (kind < 0 || kind >= kKinds)
        return nullptr;
    // Loaded once, so the pointer tested is the pointer called.
    Factory factory = g_factories[size_t(kind)].load();
    return factory ? factory(width, height) : nullptr;
}
