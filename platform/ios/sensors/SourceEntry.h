// platform/ios/sensors/SourceEntry.h
//
// enterSourcePlayer: how a platform callback touches a sensor source. It
// finds the player of the source's first listed object and runs work
// through that player's entry sequence (out-of-memory and refused-entry
// checks, entry frame and guards). With no listener, or no player, the
// callback does nothing and answers false.
#pragma once

#include "player/core/PlayerEntry.h"
#include "player/sensors/SensorEventSource.h"
#include "player/sensors/SensorObject.h"

template <class Work> bool enterSourcePlayer(SensorEventSource& source, Work&& work)
{
    SensorObject* first = source.firstListener();
    CorePlayer* player = first ? first->corePlayer() : nullptr;
    if (!player)
        return false;
    return enterPlayer(player, std::forward<Work>(work));
}
