// player/core/vm/PlayerVMBinding.cpp
#include "player/core/vm/PlayerVMBinding.h"

#include "player/core/vm/PlayerTvmCore.h"

namespace tvmplus {

void PlayerVMBinding::setHeld(bool held)
{
    if (held)
        m_core->pauseTimeout();
    else
        m_core->resumeTimeout();
}

} // namespace tvmplus
