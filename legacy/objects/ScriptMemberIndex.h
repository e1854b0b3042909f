// legacy/objects/ScriptMemberIndex.h
//
// ScriptMemberIndex: the hashed index of an object's members, from a name to
// the position of its record in the member array. It probes like
// ScriptAtomHashTable (twin pointer, steps 7, 8, 9, ...) and compares the
// names of the records its slots point at, by pointer and, case-insensitively,
// also by twin. Slots: 0xFFFFFFFF empty, 0xFFFFFFFE deleted.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>

struct LegacyMemberRecord;

class ScriptMemberIndex : public VHgc::GCObject {
public:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr uint32_t kDeleted = 0xFFFFFFFEu;

    static ScriptMemberIndex* create(VHgc::GC* gc, uint32_t capacity);

    void insert(const LegacyMemberRecord* members, uint32_t position, bool caseSensitive);
    bool find(
        const LegacyMemberRecord* members, ScriptAtom name, uint32_t* position, bool caseSensitive) const;
    bool remove(const LegacyMemberRecord* members, ScriptAtom name, bool caseSensitive);
    // Empties the index and inserts the live records [0, count) in order.
    void rehash(const LegacyMemberRecord* members, uint32_t count);

    uint32_t capacity() const { return m_capacity; }
    uint32_t used() const { return m_used; }
    uint32_t deleted() const { return m_deleted; }

private:
    ScriptMemberIndex() = default;
    uint32_t probe(const LegacyMemberRecord* members, const StringRep16* name, bool caseSensitive) const;
    void resize(uint32_t capacity, bool reinsert, const LegacyMemberRecord* members);

    uint32_t m_capacity = 0;
    uint32_t m_used = 0;
    uint32_t m_deleted = 0;
    uint32_t* m_slots = nullptr; // a collected array without pointers
};
