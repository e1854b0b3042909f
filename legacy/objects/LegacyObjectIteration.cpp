// legacy/objects/LegacyObjectIteration.cpp: member iteration, clip-event
// bits and the search for a member by value.
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "tools/debug/PlayerDebugger.h"

void LegacyScriptObject::beginIteration(Iterator& iterator, LegacyScriptObject* object, bool backwards)
{
    iterator.object = object;
    iterator.members = object->m_members;
    const auto capacity = int32_t(object->m_capacity);
    iterator.step = backwards ? -1 : 1;
    iterator.position = backwards ? capacity - 1 : 0;
    iterator.end = backwards ? -1 : capacity;
}

LegacyMemberRecord* LegacyScriptObject::nextProperty(Iterator& iterator)
{
    LegacyScriptObject* object = iterator.object;
    while (iterator.position != iterator.end) {
        // A compaction or growth gives the object a new array: stop.
        if (!object || object->m_members != iterator.members || !iterator.members)
            return nullptr;
        LegacyMemberRecord& record = iterator.members->at(uint32_t(iterator.position));
        iterator.position += iterator.step;
        if (!record.isCleared())
            return &record;
    }
    return nullptr;
}

uint32_t LegacyScriptObject::computeClipEventBits()
{
    CorePlayer* owner = player();
    if (!owner)
        return 0;
    if (m_thread) {
        LegacyScriptObject* clipObject = owner->clipScriptObject(m_thread);
        if ((clipObject && !clipObject->getSecurityContextPtr()) || owner->clipMovieVersion(m_thread) < 6)
            return 0;
    }
    uint32_t bits = m_clipEventBits;
    int depth = 0;
    for (LegacyScriptObject* proto = getProtoObject(); proto; proto = proto->getProtoObject()) {
        if (++depth > kMaxPrototypeDepth) {
            owner->debugger().reportLimit(3);
            owner->setDepthExceeded();
            break;
        }
        bits |= proto->m_clipEventBits;
    }
    if (m_thread) {
        const int type = owner->clipCharacterType(m_thread);
        if (type != 97 && type != 98 && type != 6)
            bits &= type == 2 ? 0xFFFBFCC0u : 0xFFFBFC00u;
    }
    return bits;
}

bool LegacyScriptObject::findNameOfValue(ScriptAtom value, ScriptAtom* out)
{
    const ScriptAtom wanted = value.resolved();
    for (uint32_t i = 0; i < m_count; ++i) {
        LegacyMemberRecord& record = m_members->at(i);
        if (!record.isCleared() && record.value.resolved() == wanted) {
            *out = record.getName();
            return true;
        }
    }
    return false;
}
