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
    // Without the object or a path to find it by: null.
    if (!object)
        return nullptr;
    // 3. An object the caller may not access is not handed out.
    if (!skipAccessCheck && player && !player->canAccessObject(object, false))
        return nullptr;
    return object;
}
