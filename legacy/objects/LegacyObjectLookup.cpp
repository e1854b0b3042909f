// legacy/objects/LegacyObjectLookup.cpp: finding members and prototypes.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptMemberIndex.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"

namespace {

inline bool sameName(const StringRep16* a, const StringRep16* b, bool caseSensitive)
{
    if (a == b)
        return true;
    return !caseSensitive && a && b && a->lowerForm() && a->lowerForm() == b->lowerForm();
}

} // namespace

LegacyMemberRecord* LegacyScriptObject::scanMembers(ScriptAtom name, bool caseSensitive)
{
    if (!m_members || !name.isName())
        return nullptr;
    const auto* string = static_cast<const StringRep16*>(name.getPointer());
    // 2. The last member found is tried first.
    if (m_lastFound && !m_lastFound->isCleared() && m_lastFound->nameString() == string)
        return m_lastFound;
    LegacyMemberRecord* records = m_members->records();
    // 3. An indexed object looks the name up in its index.
    if (m_index) {
        uint32_t position;
        if (!m_index->find(records, name, &position, caseSensitive))
            return nullptr;
        return &records[position];
    }
    // 4. Cleared records never match.
    for (uint32_t i = 0; i < m_count; ++i)
        if (!records[i].isCleared() && sameName(records[i].nameString(), string, caseSensitive))
            return &records[i];
    return nullptr;
}

LegacyMemberRecord* LegacyScriptObject::findMemberCased(ScriptAtom name, bool caseSensitive)
{
    name = name.resolved();
    // 1. An object the caller may not access has no members to find.
    CorePlayer* owner = player();
    if (owner && !owner->canAccessObject(this, true))
        return nullptr;
    LegacyMemberRecord* record = scanMembers(name, caseSensitive);
    if (record)
        m_lastFound = record;
    return record;
}

LegacyMemberRecord* LegacyScriptObject::findMember(ScriptAtom name)
{
    CorePlayer* owner = player();
    return findMemberCased(name, !owner || owner->isCaseSensitive());
}

LegacyMemberRecord* LegacyScriptObject::findMemberExact(ScriptAtom name)
{
    LegacyMemberRecord* record = scanMembers(name.resolved(), true);
    if (record)
        m_lastFound = record;
    return record;
}

LegacyMemberRecord* LegacyScriptObject::findMemberByName(const char* name)
{
    CorePlayer* owner = player();
    if (!owner)
        return nullptr;
    return findMemberCased(owner->internString(name), owner->isCaseSensitive());
}

LegacyMemberRecord* LegacyScriptObject::findMemberByNameInsensitive(const char* name)
{
    CorePlayer* owner = player();
    if (!owner)
        return nullptr;
    return findMemberCased(owner->internString(name), false);
}

LegacyMemberRecord* LegacyScriptObject::findResolveMember()
{
    CorePlayer* owner = player();
    return owner ? findMember(owner->names().resolve) : nullptr;
}

namespace {

// A member with none of the version bits is visible; otherwise content below
// version 6 never sees it, and versions 6 to 9 do not when their bit is set.
bool visibleToVersion(uint32_t attributes, int version)
{
    if (!(attributes & kMemberVersionBits))
        return true;
    if (version < 6)
        return false;
    if (version == 6)
        return !(attributes & kMemberHiddenFrom6);
    if (version == 7)
        return !(attributes & kMemberHiddenFrom7);
    if (version == 8)
        return !(attributes & kMemberHiddenFrom8);
    if (version == 9)
        return !(attributes & kMemberHiddenFrom9);
    return true;
}

} // namespace

LegacyScriptObject* LegacyScriptObject::getProtoObject()
{
    CorePlayer* owner = player();
    if (!owner)
        return nullptr;
    LegacyMemberRecord* record = findMember(owner->names().proto);
    if (!record || !record->value.isObject())
        return nullptr;
    if (!visibleToVersion(record->getAttributes(), owner->currentQMVVersion()))
        return nullptr;
    return record->value.objectValue();
}
