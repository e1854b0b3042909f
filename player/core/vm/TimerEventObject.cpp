// player/core/vm/TimerEventObject.cpp
#include "player/core/vm/TimerEventObject.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"

namespace tvmplus {

void TimerEventObject::updateAfterEvent()
{
    PlayerTvmCore::of(core())->player()->setRenderAfterEvent(true);
}

} // namespace tvmplus
