// legacy/objects/ScriptAtomHashTable.cpp
#include "legacy/objects/ScriptAtomHashTable.h"

#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"

using VHgc::GC;

// Implements an open-addressed table keyed by interned string pointers, with the case rule chosen
// on each call. Capacities are powers of two, at least 2 (17 gives 32), so that a mask can wrap
// slot numbers. add, remove and get all locate their entry with findSlot, whose probing ends only
// at a match or an empty slot. add therefore rebuilds the array before it fills up, counting
// deleted slots as used.
uint32_t roundUpPowerOfTwo(uint32_t n)
{
    uint32_t power = 2;
    while (power < n) {
        // Doubling 0x80000000 would wrap to 0 and the loop would never end.
        if (power > 0x40000000u)
            VHgc::abortTooLargeAllocation();
        power <<= 1;
    }
    return power;
}

namespace {

inline StringRep16* nameString(ScriptAtom name)
{
    return static_cast<StringRep16*>(name.getPointer());
}

// Spellings that share a lower form get the same twin, which lets one hash serve both case rules.
inline uintptr_t twinOf(const StringRep16* string)
{
    const StringRep16* twin = string->lowerForm();
    return reinterpret_cast<uintptr_t>(twin ? twin : string);
}

} // namespace

ScriptAtomHashEntry* ScriptAtomHashTable::allocEntries(GC* gc, uint32_t capacity)
{
    // The product is formed in 64 bits because a large capacity would overflow 32. Zeroed memory
    // has to read as empty slots, as nothing else marks them.
    const uint64_t bytes = uint64_t(capacity) * sizeof(ScriptAtomHashEntry);
    return static_cast<ScriptAtomHashEntry*>(
        gc->alloc(size_t(bytes), VHgc::AllocHasPointers | VHgc::AllocZero));
}

ScriptAtomHashTable::ScriptAtomHashTable(GC* gc, uint32_t capacity)
    : m_gc(gc)
    , m_capacity(roundUpPowerOfTwo(capacity))
{
    m_entries = allocEntries(gc, m_capacity);
}

void ScriptAtomHashTable::storeKey(ScriptAtomHashEntry& entry, uintptr_t key)
{
    m_gc->writeBarrier(m_entries, &entry.key, key);
}

uint32_t ScriptAtomHashTable::findSlot(ScriptAtom name, bool caseSensitive) const
{
    const StringRep16* string = nameString(name.resolved());
    const uintptr_t key = reinterpret_cast<uintptr_t>(string);
    const uintptr_t twin = twinOf(string);
    const uint32_t mask = m_capacity - 1;
    // The low three bits are dropped because alignment makes them zero. Steps grow by one, so the
    // probes lie 7, 15 and 24 slots past the start.
    uint32_t slot = uint32_t(twin >> 3) & mask;
    for (uint32_t step = 7;; ++step) {
        const uintptr_t k = m_entries[slot].key;
        if (k == key || k == kEmptyKey)
            return slot;
        // The deleted mark is not a string address, so it is ruled out before twinOf reads through
        // it.
        if (!caseSensitive && k != kDeletedKey && twinOf(reinterpret_cast<const StringRep16*>(k)) == twin)
            return slot;
        slot = (slot + step) & mask;
    }
}

bool ScriptAtomHashTable::add(ScriptAtom name, void* value, bool caseSensitive)
{
    // Rebuilds when one more key would reach four fifths: at capacity 16, that is with 12 slots
    // used. Five or more deleted slots are reclaimed at the same size; otherwise the capacity
    // doubles. This must precede findSlot, since a rebuild replaces the array.
    if (uint64_t(m_used) * 5 + 5 >= uint64_t(m_capacity) * 4)
        rebuild(m_deleted >= 5 ? m_capacity : m_capacity * 2);
    ScriptAtomHashEntry& entry = m_entries[findSlot(name, caseSensitive)];
    // A match keeps its stored key, so under the case-insensitive rule the first spelling remains
    // and only the value changes.
    if (entry.key == kEmptyKey) {
        ++m_used;
        storeKey(entry, reinterpret_cast<uintptr_t>(name.resolved().getPointer()));
    }
    m_gc->writeBarrier(m_entries, &entry.value, value);
    return true;
}

bool ScriptAtomHashTable::remove(ScriptAtom name, bool caseSensitive)
{
    ScriptAtomHashEntry& entry = m_entries[findSlot(name, caseSensitive)];
    if (entry.key == kEmptyKey)
        return false;
    // An empty mark here would cut off probes for keys placed further along. The slot still counts
    // in m_used until a rebuild.
    storeKey(entry, kDeletedKey);
    entry.value = nullptr;
    ++m_deleted;
    return true;
}

bool ScriptAtomHashTable::get(ScriptAtom name, void** out, bool caseSensitive) const
{
    const ScriptAtomHashEntry& entry = m_entries[findSlot(name, caseSensitive)];
    if (entry.key == kEmptyKey)
        return false;
    *out = entry.value;
    return true;
}

void ScriptAtomHashTable::rebuild(uint32_t capacity)
{
    if (capacity < m_capacity)
        VHgc::abortTooLargeAllocation(); // the doubling wrapped
    ScriptAtomHashEntry* old = m_entries;
    const uint32_t oldCapacity = m_capacity;
    ScriptAtomHashEntry* fresh = allocEntries(m_gc, capacity);
    // The new array is reachable only from this local until it is stored;
    // the stack keeps it alive meanwhile.
    m_entries = fresh;
    m_capacity = capacity;
    m_used = 0;
    m_deleted = 0;
    m_gc->writeBarrierAnyAddress(&m_entries);
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        const uintptr_t key = old[i].key;
        if (key == kEmptyKey || key == kDeletedKey)
            continue;
        // Keys are placed by exact case so that names differing only in case, added under the
        // case-sensitive rule, stay separate entries.
        ScriptAtomHashEntry& entry
            = m_entries[findSlot(ScriptAtom::name(reinterpret_cast<StringRep16*>(key)), true)];
        ++m_used;
        storeKey(entry, key);
        m_gc->writeBarrier(m_entries, &entry.value, old[i].value);
    }
}

void ScriptAtomHashTable::clearEntries()
{
    // Capacity is kept, and values are dropped without releasing any counted reference; an owner
    // of such references must release them beforehand.
    for (uint32_t i = 0; i < m_capacity; ++i)
        m_entries[i] = ScriptAtomHashEntry { kEmptyKey, nullptr };
    m_used = 0;
    m_deleted = 0;
}
