// legacy/objects/ScriptObjectHandle.cpp
#include "legacy/objects/ScriptObjectHandle.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"

ScriptObjectHandle* ScriptObjectHandle::create(LegacyScriptObject* object)
{
    return new (VHgc::GC::getGC(object), VHgc::AllocHasPointers | VHgc::AllocFinalized)
        ScriptObjectHandle(object);
}

ScriptObjectHandle::ScriptObjectHandle(LegacyScriptObject* object)
    : WeakObjectHandle(object)
    , m_hiddenOwner(~reinterpret_cast<uintptr_t>(object))
{
}

LegacyScriptObject* ScriptObjectHandle::getObject(bool skipAccessCheck) const
{
    CorePlayer* player = CorePlayer::ofGC(VHgc::GC::getGC(this));
    LegacyScriptObject* object = weakObject();
    // 1. A handle that lost its object finds it again by its path.
    if (!object && path() && player && player->hasRootTimeline())
        return player->resolveTargetPath(path());
    // 2. and 4.
    if (!object)
        return nullptr;
    // 3. An object the caller may not access is not handed out.
    if (!skipAccessCheck && player && !player->canAccessObject(object, false))
        return nullptr;
    return object;
}
