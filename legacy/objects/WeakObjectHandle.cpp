// legacy/objects/WeakObjectHandle.cpp
#include "legacy/objects/WeakObjectHandle.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

#include <cstdlib>
#include <cstring>

WeakObjectHandle* WeakObjectHandle::create(LegacyScriptObject* object)
{
    return new (VHgc::GC::getGC(object), VHgc::AllocHasPointers | VHgc::AllocFinalized)
        WeakObjectHandle(object);
}

WeakObjectHandle::WeakObjectHandle(LegacyScriptObject* object)
    : m_object(VHgc::GC::getWeakRef(object))
{
    ScriptThread* thread = object->getScriptThread();
    CorePlayer* player = object->player();
    if (thread && player) {
        const std::string path = player->getTargetPath(thread, '.');
        m_path = static_cast<char*>(std::malloc(path.size() + 1));
        std::memcpy(m_path, path.c_str(), path.size() + 1);
    }
}

WeakObjectHandle::~WeakObjectHandle()
{
    std::free(m_path);
    m_path = nullptr;
}

LegacyScriptObject* WeakObjectHandle::weakObject() const
{
    return m_object ? static_cast<LegacyScriptObject*>(m_object->get()) : nullptr;
}
