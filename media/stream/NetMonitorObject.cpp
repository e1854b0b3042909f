// media/stream/NetMonitorObject.cpp
#include "media/stream/NetMonitorObject.h"

#include "player/core/CorePlayer.h"
#include "player/core/net/NetMonitor.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerTvmCore.h"

namespace tvmplus {

NetMonitorObject::NetMonitorObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    PlayerTvmCore* vm = playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    // Only a running player makes monitors; without one nothing is
    // registered.
    if (!player || !player->netMonitor())
        return;
    m_coreToken = vm->livenessToken();
    m_core = vm;
    player->netMonitor()->add(this);
}

NetMonitorObject::~NetMonitorObject()
{
    // In this order: the core's token, the player's closed and abort
    // flags, the player, its registry.
    if (m_core && !m_coreToken.expired()) {
        CorePlayer* player = m_core->player();
        if (player && !player->cleanedUp() && !player->abortFlag() && player->netMonitor())
            player->netMonitor()->remove(this);
    }
    m_coreToken.reset();
    m_core = nullptr;
}

} // namespace tvmplus
