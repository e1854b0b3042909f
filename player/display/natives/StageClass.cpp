// player/display/natives/StageClass.cpp
#include "player/display/natives/StageClass.h"

#include "player/display/natives/StagePlatformServices.h"

#include <atomic>

namespace tvmplus {

namespace {

std::atomic<StagePlatformServicesFactory> g_servicesFactory { nullptr };

} // namespace

void registerStagePlatformServices(StagePlatformServicesFactory factory)
{
    g_servicesFactory.store(factory);
}

StagePlatformServicesFactory registeredStagePlatformServices()
{
    return g_servicesFactory.load();
}

bool StageClass::getSupportsOrientationChange()
{
    if (m_supportsOrientationChange < 0) {
        StagePlatformServicesFactory factory = registeredStagePlatformServices();
        std::unique_ptr<StagePlatformServices> services = factory ? factory(nullptr) : nullptr;
        m_supportsOrientationChange = services && services->supportsOrientationChange() ? 1 : 0;
    }
    return m_supportsOrientationChange == 1;
}

} // namespace tvmplus
