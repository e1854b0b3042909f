// legacy/objects/LegacyObjectDelete.cpp: deleting members.
#include "legacy/objects/HeapScriptNameHashTable.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NamedValueHolder.h"
#include "legacy/objects/ScriptMemberIndex.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"
#include "tools/debug/PlayerDebugger.h"

#include <cstdlib>

void LegacyScriptObject::clearRecord(LegacyMemberRecord* record)
{
    record->value.release();
    // The extended record goes with the name word.
    record->nameWord = 0;
    record->debuggerWord1 = 0;
    record->debuggerWord2 = 0;
}

bool LegacyScriptObject::deleteMember(ScriptAtom name)
{
    name = name.resolved();
    CorePlayer* owner = player();
    if (!owner)
        return false;
    // 1. A missing or undeletable member stays.
    LegacyMemberRecord* record = findMember(name);
    if (!record || (record->getAttributes() & kMemberDontDelete))
        return false;
    const ScriptAtom memberName = record->getName();
    // 2. Take the member out of the index.
    if (m_index)
        m_index->remove(m_members->records(), memberName, true);
    const ScriptAtom noted = record->value;
    // 3. A clip's member leaves the path table.
    if (m_thread && noted.holder())
        owner->pathTable()->table().remove(noted.holder()->name(), true);
    // 4. The record stays counted until the next compaction drops it.
    const bool resolverObject = noted.isObject();
    clearRecord(record);
    // 5. A clip event or resolver name clears its flag.
    int event;
    if (isClipEventName(memberName, &event))
        m_clipEventBits &= ~(1u << event);
    if (owner->namesEqual(memberName, owner->names().resolve, owner->isCaseSensitive()) && resolverObject)
        m_flags &= uint8_t(~kHasResolver);
    // 6. Tell the debugger, and clear text fields bound to the member.
    owner->debugger().reportMemberDeleted(this, memberName);
    if (m_thread && !owner->editTextTableEmpty())
        owner->clearBoundTextFields(owner->memberPathText(m_thread, memberName));
    // 7. Drop a watch hook left with nothing.
    removeEmptyHook(memberName);
    return true;
}
