// player/core/base/CStringHash.cpp
#include "player/core/base/CStringHash.h"

#include <array>

namespace {

// T[b]: b run through a 32-bit finaliser (multiply-xorshift), so that bytes
// differing in one bit spread over the whole word. Made at compile time:
// the table is fixed for the life of the format that stores these hashes.
constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t x = b * 0x9E3779B9u + 0x7F4A7C15u;
        x ^= x >> 16;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        x *= 0xC2B2AE35u;
        x ^= x >> 16;
        table[b] = x;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

} // namespace

uint32_t hashCString(const char* text)
{
    uint32_t hash = 0;
    if (!text)
        return hash;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        hash = uint32_t(*p) ^ kTable[*p] ^ (hash << 4 | hash >> 28);
    return hash;
}

const uint32_t* cStringHashTable()
{
    return kTable.data();
}
