// player/display/natives/StageClass.cpp
#include "player/display/natives/StageClass.h"

#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/StagePlatformServices.h"

namespace tvmplus {

// Answers from a cached three-way value: while it is negative, the platform's stage services are
// created without a display list, asked and released. Later reads reuse the stored 0 or 1, and a
// missing factory or service counts as no.
bool StageClass::getSupportsOrientationChange()
{
    if (m_supportsOrientationChange < 0) {
        PlatformObjectFactory* factory = static_cast<PlayerToplevel*>(toplevel())->platformFactory();
        std::unique_ptr<StagePlatformServices> services
            = factory ? factory->newStagePlatform(nullptr) : nullptr;
        m_supportsOrientationChange = services && services->supportsOrientationChange() ? 1 : 0;
    }
    return m_supportsOrientationChange == 1;
}

} // namespace tvmplus
