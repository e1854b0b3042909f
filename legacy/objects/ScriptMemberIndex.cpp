// legacy/objects/ScriptMemberIndex.cpp
#include "legacy/objects/ScriptMemberIndex.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/ScriptAtomHashTable.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/GC.h"

#include <cstring>

using VHgc::GC;

namespace {

// Strings that differ only in case start probing at the same slot through their shared twin; a
// string without a lower form stands as its own twin.
inline const StringRep16* twinOf(const StringRep16* string)
{
    return string->lowerForm() ? string->lowerForm() : string;
}

uint32_t* allocSlots(GC* gc, uint32_t capacity)
{
    auto* slots = static_cast<uint32_t*>(gc->alloc(size_t(uint64_t(capacity) * 4), VHgc::AllocZero));
    // Bytes of 0xFF make each slot kEmpty. Left zeroed, a slot would read as record position 0.
    std::memset(slots, 0xFF, size_t(capacity) * 4);
    return slots;
}

} // namespace

ScriptMemberIndex* ScriptMemberIndex::create(GC* gc, uint32_t capacity)
{
    auto* index = new (gc, VHgc::AllocHasPointers) ScriptMemberIndex();
    index->m_capacity = roundUpPowerOfTwo(capacity);
    uint32_t* slots = allocSlots(gc, index->m_capacity);
    gc->writeBarrier(index, &index->m_slots, slots);
    return index;
}

// Ends only at a match or an empty slot, so the table must keep at least one empty. Deleted slots
// are stepped over because the name may lie beyond them.
uint32_t ScriptMemberIndex::probe(
    const LegacyMemberRecord* members, const StringRep16* name, bool caseSensitive) const
{
    const StringRep16* twin = twinOf(name);
    const uint32_t mask = m_capacity - 1;
    uint32_t slot = uint32_t(reinterpret_cast<uintptr_t>(twin) >> 3) & mask;
    for (uint32_t step = 7;; ++step) {
        const uint32_t position = m_slots[slot];
        if (position == kEmpty)
            return slot;
        if (position != kDeleted) {
            const StringRep16* other = members[position].nameString();
            if (other == name || (!caseSensitive && other && twinOf(other) == twin))
                return slot;
        }
        slot = (slot + step) & mask;
    }
}

void ScriptMemberIndex::resize(uint32_t capacity, bool reinsert, const LegacyMemberRecord* members)
{
    uint32_t* old = m_slots;
    const uint32_t oldCapacity = m_capacity;
    uint32_t* slots = allocSlots(GC::getGC(this), capacity);
    GC::getGC(this)->writeBarrier(this, &m_slots, slots);
    m_capacity = capacity;
    m_used = 0;
    m_deleted = 0;
    if (!reinsert)
        return;
    // Reinserting case-sensitively keeps names that differ only in case in separate slots; deleted
    // slots are dropped here.
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i] != kEmpty && old[i] != kDeleted)
            insert(members, old[i], true);
}

void ScriptMemberIndex::insert(const LegacyMemberRecord* members, uint32_t position, bool caseSensitive)
{
    // With capacity 8 and 6 used, 6 * 5 + 5 = 35 reaches 32, so the table is rebuilt first; with 5
    // used, 30 does not.
    if (uint64_t(m_used) * 5 + 5 >= uint64_t(m_capacity) * 4)
        resize(m_deleted >= 5 ? m_capacity : m_capacity * 2, true, members);
    const uint32_t slot = probe(members, members[position].nameString(), caseSensitive);
    // A matching name has its position replaced and the count stays as it was.
    if (m_slots[slot] == kEmpty)
        ++m_used;
    m_slots[slot] = position;
}

bool ScriptMemberIndex::find(
    const LegacyMemberRecord* members, ScriptAtom name, uint32_t* position, bool caseSensitive) const
{
    const uint32_t slot = probe(members, static_cast<StringRep16*>(name.getPointer()), caseSensitive);
    if (m_slots[slot] == kEmpty)
        return false;
    *position = m_slots[slot];
    return true;
}

// The record must still hold its name, since the probe reads names from the records. m_used keeps
// counting the deleted slot until a rebuild.
bool ScriptMemberIndex::remove(const LegacyMemberRecord* members, ScriptAtom name, bool caseSensitive)
{
    const uint32_t slot = probe(members, static_cast<StringRep16*>(name.getPointer()), caseSensitive);
    if (m_slots[slot] == kEmpty)
        return false;
    m_slots[slot] = kDeleted;
    ++m_deleted;
    return true;
}

// Starts at the present capacity; the inserts may still grow it.
void ScriptMemberIndex::rehash(const LegacyMemberRecord* members, uint32_t count)
{
    resize(m_capacity, false, members);
    for (uint32_t i = 0; i < count; ++i)
        if (!members[i].isCleared())
            insert(members, i, true);
}
