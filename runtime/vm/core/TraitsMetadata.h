// runtime/vm/core/TraitsMetadata.h
//
// TraitsMetadata: where the metadata of each declaration of one class level
// lies in its pool's bytes, by slot index and by method id, with the base's
// record for what this level does not declare. Derived data like bindings:
// held weakly by its Traits and rebuilt on demand.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/RecentCache.h"

namespace tvmplus {

class PoolObject;

class TraitsMetadata : public VHgc::GCFinalizedObject, public RecentCacheEntry {
public:
    // A position in a pool's bytes (the metadata count of a declaration),
    // or none.
    struct Found {
        const uint8_t* position;
        PoolObject* pool;
    };

    static TraitsMetadata* create(VHgc::GC* gc, TraitsMetadata* base, PoolObject* pool, uint32_t slotCount,
        uint32_t methodCount, const uint8_t* classMetadata);

    TraitsMetadata* base() const { return m_base; }
    PoolObject* pool() const { return m_pool; }
    uint32_t slotCount() const { return m_slotCount; }
    uint32_t methodCount() const { return m_methodCount; }
    const uint8_t* classMetadata() const { return m_classMetadata; }

    // The first level, from this one towards the root, that records
    // metadata for the index (while the index is within that level's count).
    Found slotMetadata(uint32_t index) const;
    Found methodMetadata(uint32_t id) const;

    void setSlotMetadata(uint32_t index, const uint8_t* position) { m_slots[index] = position; }
    void setMethodMetadata(uint32_t id, const uint8_t* position) { m_methods[id] = position; }

private:
    TraitsMetadata(TraitsMetadata* base, PoolObject* pool, uint32_t slotCount, uint32_t methodCount,
        const uint8_t* classMetadata);

    TraitsMetadata* m_base;
    PoolObject* m_pool;
    uint32_t m_slotCount;
    uint32_t m_methodCount;
    const uint8_t* m_classMetadata;
    const uint8_t** m_slots; // slotCount entries after the fields
    const uint8_t** m_methods; // methodCount entries after the slots
};

} // namespace tvmplus
