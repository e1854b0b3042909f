// legacy/objects/ScriptAtomHashTable.h
//
// ScriptAtomHashTable: open addressing from interned names to pointers,
// embedded in its owner. Keys are the names' string pointers (0 empty, 1 the
// deleted marker). Slots are found from the name's case-folded twin, so one
// table serves case-sensitive lookups (equal pointers) and case-insensitive
// ones (equal twins) alike; a lookup touches no string text.
//
// Probing: h = (twin pointer >> 3) & (capacity - 1), then h + 7, + 8, + 9, ...
// The table is rebuilt before an insert would fill four fifths of it: twice
// the capacity, or the same capacity when five or more slots are deleted.
// Tables never shrink.
//
// The entry array is a collected object scanned as a whole, so it keeps both
// its keys and its values alive.
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

namespace VHgc {
class GC;
}

struct ScriptAtomHashEntry {
    uintptr_t key; // StringRep16*, or 0 empty, 1 deleted
    void* value;
};

class ScriptAtomHashTable {
public:
    static constexpr uintptr_t kEmptyKey = 0;
    static constexpr uintptr_t kDeletedKey = 1;

    ScriptAtomHashTable(VHgc::GC* gc, uint32_t capacity);

    // Insert or replace; always true.
    bool add(ScriptAtom name, void* value, bool caseSensitive);
    // True when the name was present.
    bool remove(ScriptAtom name, bool caseSensitive);
    bool get(ScriptAtom name, void** out, bool caseSensitive) const;
    // The slot a name probes to: its own, or the empty one that ends the probe.
    uint32_t findSlot(ScriptAtom name, bool caseSensitive) const;

    ScriptAtomHashEntry* entries() const { return m_entries; }
    uint32_t capacity() const { return m_capacity; }
    uint32_t used() const { return m_used; }
    uint32_t deleted() const { return m_deleted; }
    uint32_t live() const { return m_used - m_deleted; }
    void clearEntries();

private:
    static ScriptAtomHashEntry* allocEntries(VHgc::GC* gc, uint32_t capacity);
    void rebuild(uint32_t capacity);
    void storeKey(ScriptAtomHashEntry& entry, uintptr_t key);

    VHgc::GC* m_gc;
    ScriptAtomHashEntry* m_entries;
    uint32_t m_capacity;
    uint32_t m_used = 0;
    uint32_t m_deleted = 0;
};

// The smallest power of two, at least 2, not below n.
uint32_t roundUpPowerOfTwo(uint32_t n);
