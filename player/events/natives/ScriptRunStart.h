// player/events/natives/ScriptRunStart.h
//
// noteScriptRunStart: where a listener's run starts the player's script
// time over. Apart from the listener error frame, whose users need not read
// the player's class; inline because it runs once a listener call.
#pragma once

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"

namespace tvmplus {

// A listener is about to run: outside legacy actions, the player's script
// time starts over from it.
inline void noteScriptRunStart(PlayerTvmCore* core)
{
    CorePlayer* player = core ? core->player() : nullptr;
    if (player && player->actionFrameNesting() == 0)
        player->setScriptRunStartTime(core->elapsedMillis());
}

} // namespace tvmplus
