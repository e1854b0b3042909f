// media/stream/NetMonitorObject.cpp
#include "media/stream/NetMonitorObject.h"

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/NetMonitor.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/UncaughtErrorChain.h"
#include "runtime/gc/GCRoot.h"

#include <vector>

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

void NetMonitorObject::notifyStreamCreated(CorePlayer* player, ScriptObject* stream)
{
    NetMonitor* registry = player ? player->netMonitor() : nullptr;
    SecurityContext* caller = player ? player->currentSecurityContext() : nullptr;
    if (!registry || !stream || !caller || registry->length() == 0)
        return;
    // The monitors alive now, held while their listeners run: a listener
    // may make or drop monitors, and the collector may run meanwhile.
    std::vector<ScriptObject*> live;
    for (uint32_t i = 0; i < registry->length(); ++i)
        if (ScriptObject* monitor = registry->at(i))
            live.push_back(monitor);
    if (live.empty())
        return;
    VHgc::GCRoot keep(player->gc(), live.data(), live.size() * sizeof(ScriptObject*));
    String* type = stream->core()->internStringLatin1("netStreamCreate");
    for (ScriptObject* monitor : live) {
        SecurityContext* own = UncaughtErrorChain::securityContextOf(monitor);
        if (!own || !own->canAccess(caller))
            continue;
        if (EventDispatcherObject* dispatcher = EventDispatcherObject::of(monitor))
            dispatcher->dispatchNetMonitorEvent(type, false, false, stream);
    }
}

} // namespace tvmplus
