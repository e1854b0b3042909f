// player/core/StringHashTable.cpp
#include "player/core/StringHashTable.h"

#include "player/core/base/VexaString.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

uint32_t hashStringNoCase(const char* text)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        const uint32_t c = *p >= 'a' && *p <= 'z' ? uint32_t(*p - 0x20) : uint32_t(*p);
        h = c ^ ((h << 4) | (h >> 28));
    }
    return h;
}

StringHashTable::StringHashTable(int32_t bucketCount, uint32_t flags)
    : HashTable(bucketCount)
    , m_flags(flags)
{
}

StringHashTable::~StringHashTable()
{
    removeAll();
}

uint64_t StringHashTable::hash(const void* key) const
{
    return hashStringNoCase(static_cast<const char*>(key));
}

bool StringHashTable::equals(const void* a, const void* b) const
{
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    if (m_flags & kIgnoreCase)
        return VexaString::stringsEqualNoCase(x, y);
    return VexaString::stringsEqual(x, y, true);
}

void StringHashTable::onRemove(void* key, void*)
{
    if (m_flags & kOwnsKeys)
        VHgc::systemFree(key);
}

void StringHashTable::onReplace(void* oldKey, void* oldValue, void* newKey)
{
    if (oldKey != newKey)
        onRemove(oldKey, oldValue);
}
