// player/display/StagePlatformServices.cpp
#include "player/display/StagePlatformServices.h"

#include <atomic>

namespace tvmplus {

namespace {
std::atomic<StagePlatformServicesFactory> g_servicesFactory { nullptr };
}

void registerStagePlatformServices(StagePlatformServicesFactory factory)
{
    // The release store pairs with the acquire load below, so a thread that reads this pointer
    // also sees what the registering thread wrote before it.
    g_servicesFactory.store(factory, std::memory_order_release);
}

StagePlatformServicesFactory registeredStagePlatformServices()
{
    return g_servicesFactory.load(std::memory_order_acquire);
}

} // namespace tvmplus
