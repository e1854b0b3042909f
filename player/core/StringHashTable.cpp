// player/core/StringHashTable.cpp
#include "player/core/StringHashTable.h"

#include "player/core/base/VexaString.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

namespace {

inline uint32_t foldedByte(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? uint32_t(c - 0x20) : uint32_t(c);
}

inline uint32_t rotateLeft(uint32_t h, int n)
{
    return h << n | h >> (32 - n);
}

} // namespace

// Four bytes a step: rotating h by 4 four times is rotating it by 16, and the
// bytes' own shares do not depend on h, so the chain of dependent steps is a
// quarter as long as one byte at a time.
uint32_t hashStringNoCase(const char* text)
{
    uint32_t h = 0;
    if (!text)
        return h;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (p[0] && p[1] && p[2] && p[3]) {
        const uint32_t bytes = rotateLeft(foldedByte(p[0]), 12) ^ rotateLeft(foldedByte(p[1]), 8)
            ^ rotateLeft(foldedByte(p[2]), 4) ^ foldedByte(p[3]);
        h = bytes ^ rotateLeft(h, 16);
        p += 4;
    }
    for (; *p; ++p)
        h = foldedByte(*p) ^ rotateLeft(h, 4);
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

// hashStringNoCase puts a byte's bits four places from its neighbour's, so
// the low bits that pick a bucket depend on the last few bytes only (4,096
// paths "_level0/clipN:value" fell into 42 of 16,384 buckets, 50 compares a
// lookup). A finaliser spreads every bit of it over the low ones; it is one
// to one, so keys the plain hash tells apart stay apart.
uint64_t StringHashTable::hash(const void* key) const
{
    uint32_t h = hashStringNoCase(static_cast<const char*>(key));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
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
