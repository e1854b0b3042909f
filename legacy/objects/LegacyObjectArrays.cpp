// legacy/objects/LegacyObjectArrays.cpp: lengths and elements of legacy
// arrays and of any legacy object with a "length".
#include "legacy/objects/HookRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptMemberIndex.h"
#include "legacy/objects/SharedObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

#include <vector>

using VHgc::GC;

namespace {

// The integer of a stored length: integer words directly, numbers truncated
// (clamped to 32 bits, NaN 0), anything else 0.
int32_t storedInteger(ScriptAtom value)
{
    const uint32_t type = value.typeCode();
    if (type == kAtomTypeInteger)
        return value.intValue();
    if (type != kAtomTypeNumber)
        return 0;
    const double d = value.numberValue();
    if (!(d == d))
        return 0;
    // The bounds are tested before the cast because converting a double outside the int32_t range
    // is undefined in C++.
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(d);
}

} // namespace

int32_t LegacyScriptObject::getLength()
{
    CorePlayer* owner = player();
    if (!owner)
        return 0;
    LegacyMemberRecord* record = findMember(owner->names().length);
    if (!record)
        return 0;
    // Converting the length can run script that destroys this object, so the weak reference is
    // taken first and asked afterwards; a destroyed object answers 0.
    VHgc::GCWeakRef* self = GC::getWeakRef(this);
    const int32_t length = owner->valueToInteger(record->value);
    return self->get() ? length : 0;
}

int32_t LegacyScriptObject::getLengthValue()
{
    return getLength();
}

// Sets the length in the order watcher, element deletion, store. Each step before the store may
// run foreign code or rearrange the members, so record pointers are looked up again after them.
// Null means the member is missing or the object was lost on the way.
LegacyMemberRecord* LegacyScriptObject::setLength(int32_t length, bool create)
{
    CorePlayer* owner = player();
    if (!owner)
        return nullptr;
    const ScriptAtom lengthName = owner->names().length;
    VHgc::GCWeakRef* self = GC::getWeakRef(this);
    // 1. Find the length member, made on demand when asked to create it.
    LegacyMemberRecord* record = findMember(lengthName);
    if (!record) {
        if (!create)
            return nullptr;
        // The placeholder 0 makes the old length 0, so a newly created length never leads to
        // deletions below.
        record = setMember(lengthName, ScriptAtom::integer(0), kMemberDontEnum | kMemberDontDelete);
        if (!record)
            return nullptr;
    }
    // 2. The old length.
    const int32_t oldLength = storedInteger(record->value);
    // 3. A watcher of "length" sees the new length and may change it.
    if (HookRecord* hook = hookFor(lengthName, owner->isCaseSensitive())) {
        if (!hook->watchCallback.isUndefined()) {
            ScriptAtom proposed;
            proposed.setInt(length, owner);
            length = owner->valueToInteger(callWatcher(hook, lengthName, proposed, false));
            // A watcher that destroyed this object, or the clip it belongs
            // to, ends the operation.
            if (!self->get() || (m_thread && !resolveHandle()))
                return nullptr;
        }
        // The watcher may have added, moved or deleted members, which would leave the earlier
        // record pointer stale.
        record = findMember(lengthName);
        if (!record)
            return nullptr;
    }
    // 4. An unchanged length does nothing; a shorter array drops its tail.
    if (oldLength == length)
        return record;
    const bool changes = recordsChanges();
    if (m_kind == kKindArray && length < oldLength) {
        // A negative length deletes from element 0 on.
        const int32_t from = length > 0 ? length : 0;
        // Delete the elements [from, oldLength). When the range is larger
        // than the member count, only existing members can be in it: walk
        // those instead of the range, so a huge old length costs nothing.
        std::vector<ScriptAtom> doomed;
        // Shrinking from 1000000 to 10 with 5 members compares 999990 with 5 and walks the 5
        // records; shrinking from 12 to 10 with 13 members builds just the names 10 and 11. The
        // subtraction is done in 64 bits.
        if (int64_t(oldLength) - from > int64_t(m_count)) {
            for (uint32_t i = 0; i < m_count; ++i) {
                LegacyMemberRecord& member = m_members->at(i);
                if (member.isCleared() || !member.nameString()->hasIndex())
                    continue;
                const int32_t index = member.nameString()->indexValue();
                if (index >= from && index < oldLength)
                    doomed.push_back(member.getName());
            }
        } else {
            for (int32_t i = from; i < oldLength; ++i)
                doomed.push_back(owner->indexName(i));
        }
        // The names were all gathered beforehand, so deleteMember cannot disturb the walk over the
        // member array.
        for (ScriptAtom name : doomed) {
            if (changes)
                SharedObject::markChanged(this, name, true);
            deleteMember(name);
        }
        if (!self->get())
            return nullptr;
    }
    if (changes)
        SharedObject::markChanged(this, lengthName, false);
    // The deletions may have moved or removed the length record, so it is found once more before
    // the store.
    record = findMember(lengthName);
    if (!record)
        return nullptr;
    record->value.assignInt(owner, length);
    return record;
}

// The returned record differs by kind: for an array it is the new element's, for other objects
// that of the length member, which is created when absent and set to one more than before.
LegacyMemberRecord* LegacyScriptObject::push(ScriptAtom value, uint32_t setFlags)
{
    CorePlayer* owner = player();
    if (!owner)
        return nullptr;
    const int32_t length = getLength();
    const ScriptAtom name = owner->indexName(length);
    if (recordsChanges())
        SharedObject::markChanged(this, name, false);
    if (m_kind == kKindArray)
        return setMember(name, value, setFlags);
    if (!setMember(name, value, setFlags))
        return nullptr;
    return setLength(length + 1, true);
}

// An index outside the length leaves out as it was, while a hole inside it writes undefined. With
// length 3 and no element 1, index 1 gives undefined and index 3 changes nothing.
void LegacyScriptObject::getElementAt(int32_t index, ScriptAtom* out)
{
    CorePlayer* owner = player();
    if (!owner || index < 0 || index >= getLength())
        return;
    LegacyMemberRecord* record = findMember(owner->indexName(index));
    *out = record ? ScriptAtom(record->value) : ScriptAtom::undefined();
}

void LegacyScriptObject::getElementAtChecked(int32_t index, ScriptAtom* out)
{
    CorePlayer* owner = player();
    if (!owner || index < 0 || index >= getLengthValue())
        return;
    LegacyMemberRecord* record = findMember(owner->indexName(index));
    *out = record ? ScriptAtom(record->value) : ScriptAtom::undefined();
}

void LegacyScriptObject::setElementAt(int32_t index, ScriptAtom value)
{
    CorePlayer* owner = player();
    if (!owner)
        return;
    const ScriptAtom name = owner->indexName(index);
    // Without change recording the old member is deleted first, so the value is stored as a new
    // member instead of over the old record.
    if (recordsChanges())
        SharedObject::markChanged(this, name, false);
    else
        deleteMember(name);
    setMember(name, value, 0);
}

// An empty object leaves out alone. Only an array has its length lowered; other objects lose the
// element and keep their length.
void LegacyScriptObject::pop(ScriptAtom* out)
{
    CorePlayer* owner = player();
    if (!owner)
        return;
    const int32_t length = getLength();
    if (length <= 0)
        return;
    const ScriptAtom name = owner->indexName(length - 1);
    // The value must be read before deleteMember below removes it.
    getElementAt(length - 1, out);
    if (recordsChanges())
        SharedObject::markChanged(this, name, true);
    deleteMember(name);
    if (m_kind == kKindArray)
        setLength(length - 1, false);
}

// Copies the element at from into to, leaving from in place for the caller to overwrite or drop. A
// missing source stores undefined.
void LegacyScriptObject::moveElement(int32_t from, int32_t to)
{
    CorePlayer* owner = player();
    if (!owner)
        return;
    const ScriptAtom fromName = owner->indexName(from);
    const ScriptAtom toName = owner->indexName(to);
    ScriptAtom value = ScriptAtom::undefined();
    // The value is copied out now because the record may be moved or cleared before it is stored.
    if (LegacyMemberRecord* record = findMember(fromName))
        value = record->value;
    // The short path needs an index to update and a free slot after the last record, and is taken
    // only for objects without a thread; the others go through deleteMember and setMember.
    if (m_index && m_count < m_capacity && !m_thread) {
        LegacyMemberRecord* target = findMember(toName);
        if (target && !(target->getAttributes() & kMemberDontDelete)) {
            // [to] moves to the end of the member order.
            if (hookFor(toName, owner->isCaseSensitive()))
                removeEmptyHook(toName);
            // Looked up again, since removing the hook may have changed the member.
            target = findMember(toName);
            if (target) {
                LegacyMemberRecord* records = m_members->records();
                LegacyMemberRecord* fresh = &records[m_count];
                // The index entry goes while the old record still carries its name, and the new
                // one is inserted only after the fresh record has received its name and value.
                m_index->remove(records, toName, true);
                // The whole name word is copied, so the attributes and any extended record move
                // along with the name.
                GC::getGC(this)->writeBarrier(m_members, &fresh->nameWord, target->nameWord);
                clearRecord(target);
                RCScriptAtom::storeField(GC::getGC(this), m_members, &fresh->value, value);
                // m_count is still the fresh record's own position here; it is raised only after
                // the insertion.
                m_index->insert(records, m_count, true);
                ++m_count;
                m_lastFound = fresh;
                return;
            }
        }
        setMember(toName, value, 0);
        return;
    }
    deleteMember(toName);
    setMember(toName, value, 0);
}

// A negative count drops elements from the front, a positive one opens that many undefined
// elements there.
void LegacyScriptObject::shiftElements(int32_t count)
{
    CorePlayer* owner = player();
    if (!owner || !owner->canAccessObject(this, true) || count == 0)
        return;
    const int32_t n = getLength();
    // The sum is formed in 64 bits, so a length that would pass the 32-bit maximum stops the shift
    // before anything moves.
    if (n == 0 || int64_t(n) + count > 0x7FFFFFFF)
        return;
    if (count < 0) {
        // Ascending order reads each source before it is overwritten: with 3 elements and count
        // -1, 1 goes to 0 and 2 to 1, then setLength(2) drops the leftover element 2. A count of
        // -3 or below moves nothing and empties the array.
        for (int64_t j = 0; j < int64_t(n) + count; ++j) {
            if (recordsChanges())
                SharedObject::markChanged(this, owner->indexName(int32_t(j)), false);
            moveElement(int32_t(j - count), int32_t(j));
        }
        if (m_kind == kKindArray)
            setLength(n + count > 0 ? n + count : 0, false);
        return;
    }
    // Descending order for the same reason: with 3 elements and count 2, 2 goes to 4, 1 to 3 and 0
    // to 2, and then 0 and 1 become undefined.
    for (int32_t i = n - 1; i >= 0; --i)
        moveElement(i, i + count);
    for (int32_t k = 0; k < count; ++k)
        setElementAt(k, ScriptAtom::undefined());
    if (m_kind == kKindArray)
        setLength(n + count, false);
}
