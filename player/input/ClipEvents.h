// player/input/ClipEvents.h
//
// The input paths' legacy clip events: every timeline's clip event of a
// kind (mouse and key kinds alike).
#pragma once

#include "player/core/CorePlayer.h"
#include "player/movie/ScriptThread.h"

#include <cstdint>

// Whether any timeline queued work for the event.
inline bool fireClipEvents(CorePlayer* player, uint32_t kind)
{
    bool ran = false;
    for (uint32_t slot = 1; slot < player->threadSlots(); ++slot)
        if (ScriptThread* thread = player->threadAt(slot))
            ran = thread->fireClipEvent(kind) || ran;
    return ran;
}
