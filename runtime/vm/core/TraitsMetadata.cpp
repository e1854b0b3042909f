// runtime/vm/core/TraitsMetadata.cpp
#include "runtime/vm/core/TraitsMetadata.h"

#include <new>

#include "runtime/gc/GC.h"

namespace tvmplus {

TraitsMetadata::TraitsMetadata(TraitsMetadata* base, PoolObject* pool, uint32_t slotCount,
    uint32_t methodCount, const uint8_t* classMetadata)
    : m_base(base)
    , m_pool(pool)
    , m_slotCount(slotCount)
    , m_methodCount(methodCount)
    , m_classMetadata(classMetadata)
{
    // Both arrays live in the extra bytes that create allocates behind the object, slots first.
    // With 3 slots, m_methods starts at m_slots + 3.
    m_slots = reinterpret_cast<const uint8_t**>(this + 1);
    m_methods = m_slots + slotCount;
}

TraitsMetadata* TraitsMetadata::create(VHgc::GC* gc, TraitsMetadata* base, PoolObject* pool,
    uint32_t slotCount, uint32_t methodCount, const uint8_t* classMetadata)
{
    static_assert(sizeof(TraitsMetadata) % 8 == 0);
    // Widening before the addition keeps two large counts from wrapping. With 8-byte pointers, 3
    // slots and 2 methods need 40 bytes.
    const uint64_t extra = (uint64_t(slotCount) + methodCount) * sizeof(const uint8_t*);
    // Zeroed memory matters here: a null entry is how the lookups recognise that a level records
    // nothing.
    return new (gc, VHgc::AllocZero | VHgc::AllocHasPointers, size_t(extra))
        TraitsMetadata(base, pool, slotCount, methodCount, classMetadata);
}

TraitsMetadata::Found TraitsMetadata::slotMetadata(uint32_t index) const
{
    // The pool returned is that of the level that matched, since the position points into that
    // pool's bytes.
    for (const TraitsMetadata* level = this; level && index < level->m_slotCount; level = level->m_base)
        if (level->m_slots[index])
            return { level->m_slots[index], level->m_pool };
    return { nullptr, nullptr };
}

TraitsMetadata::Found TraitsMetadata::methodMetadata(uint32_t id) const
{
    for (const TraitsMetadata* level = this; level && id < level->m_methodCount; level = level->m_base)
        if (level->m_methods[id])
            return { level->m_methods[id], level->m_pool };
    return { nullptr, nullptr };
}

} // namespace tvmplus
