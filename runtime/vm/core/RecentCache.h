// runtime/vm/core/RecentCache.h
//
// RecentCache: keeps the most recently built derived structures (traits
// bindings, metadata, method signatures) alive; everything else about them
// is held weakly and rebuilt on demand. A capacity of 0 means unbounded.
//
// This is the cache's sizing part; the entries arrive with traits.
#pragma once

#include <cstdint>

namespace tvmplus {

class RecentCache {
public:
    explicit RecentCache(uint32_t capacity) : m_capacity(capacity) {}

    uint32_t capacity() const { return m_capacity; }
    uint32_t count() const { return m_count; }
    bool isUnbounded() const { return m_capacity == 0; }

    // Forgets every entry (they stay alive only through other references).
    void flush() { m_count = 0; }
    // Empties the cache and sets a new capacity.
    void resize(uint32_t capacity)
    {
        flush();
        m_capacity = capacity;
    }

private:
    uint32_t m_capacity;
    uint32_t m_count = 0;
};

} // namespace tvmplus
