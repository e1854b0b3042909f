// player/core/vm/PlayerTvmCoreSampler.cpp: the core's sampler, which knows
// the player's activity names from its start and takes its two switches
// from the configuration.
#include "player/core/vm/PlayerTvmCore.h"

#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerActivityNames.h"
#include "runtime/vm/core/Sampler.h"

namespace tvmplus {

Sampler* PlayerTvmCore::createSampler()
{
    if (Sampler* existing = sampler())
        return existing;
    Sampler* made = TvmCore::createSampler();
    if (made->isEnabled())
        for (const char* name : kRegisteredActivityNames)
            made->internName(name); // "[io]", given twice, is kept once
    // "TX3Sampling" (sampling allowed), then "TX3AutoStartSampling".
    if (CTGlobals* globals = m_player->globals()) {
        made->setEnabled(globals->config().sampling);
        if (globals->config().autoStartSampling)
            made->startSampling();
    }
    return made;
}

} // namespace tvmplus
