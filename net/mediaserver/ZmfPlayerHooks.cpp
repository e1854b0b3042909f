// net/mediaserver/ZmfPlayerHooks.cpp
#include "net/mediaserver/ZmfPlayerHooks.h"

#include <atomic>

#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

std::atomic<const ZmfPlayerHooks*> g_hooks { nullptr };

} // namespace

void setZmfPlayerHooks(const ZmfPlayerHooks* hooks)
{
    g_hooks.store(hooks, std::memory_order_release);
}

const ZmfPlayerHooks* zmfPlayerHooks()
{
    return g_hooks.load(std::memory_order_acquire);
}

ZmfPlayerClass zmfPlayerClassOf(Toplevel* toplevel, ScriptObject* object)
{
    const ZmfPlayerHooks* hooks = zmfPlayerHooks();
    return hooks ? hooks->classOf(toplevel, object) : ZmfPlayerClass::kOther;
}

void zmfReportUncaught(Toplevel* toplevel, ScriptObject* origin, const ScriptException& error)
{
    const ZmfPlayerHooks* hooks = zmfPlayerHooks();
    if (hooks && hooks->reportUncaught(toplevel, origin, error))
        return;
    TvmCore* core = toplevel->core();
    core->console().writeString(core->atomToString(error.atom())).writeChar('\n');
}

} // namespace tvmplus
