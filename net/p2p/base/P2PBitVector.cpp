// net/p2p/base/P2PBitVector.cpp
#include "net/p2p/base/P2PBitVector.h"

#include "runtime/gc/FixedMalloc.h"

#include <cstdlib>
#include <cstring>

namespace p2p {

namespace {

// Storage is sized in 32-bit byte counts, as the library's buffers are.
constexpr uint64_t kMaxBytes = UINT32_MAX;

} // namespace

P2PBitVector::P2PBitVector(uint64_t bitCount)
{
    if (!setBitCount(bitCount))
        abort();
}

P2PBitVector::P2PBitVector(const void* bytes, uint32_t count)
{
    if (!assignBytes(bytes, count))
        abort();
}

P2PBitVector::~P2PBitVector()
{
    VHgc::libraryFreeHook(m_bits);
}

int P2PBitVector::assignBytes(const void* bytes, uint32_t count)
{
    if (!bytes && count)
        return 0;
    // Widened before the multiplication: 0x20000000 bytes are 0x100000000 bits, which would wrap
    // to 0 in 32 bits.
    if (!setBitCount(uint64_t(count) * 8))
        return 0;
    if (count)
        std::memcpy(m_bits, bytes, count);
    return 1;
}

int P2PBitVector::setBitCount(uint64_t bitCount)
{
    // m_bits can still be null here, as a new vector set to 0 bits allocates nothing.
    if (bitCount == m_bitCount)
        return 1;
    const uint64_t oldBytes = bytesFor(m_bitCount);
    const uint64_t newBytes = bytesFor(bitCount);
    if (newBytes > kMaxBytes)
        return 0;
    if (newBytes != oldBytes || !m_bits) {
        void* resized = m_bits ? VHgc::libraryReallocHook(m_bits, size_t(newBytes))
                               : VHgc::libraryCallocHook(size_t(newBytes), 1);
        // The members change only once storage is had, so a failure keeps the old bits and count.
        if (!resized)
            return 0;
        m_bits = static_cast<uint8_t*>(resized);
    }
    if (newBytes > oldBytes) {
        // Reallocation leaves the added bytes undefined. The old last byte needs no work, since
        // its spare bits are already 0.
        std::memset(m_bits + oldBytes, 0, size_t(newBytes - oldBytes));
    } else if (bitCount > 0) {
        const unsigned used = unsigned(bitCount % 8);
        // Clears the bits above the new count, so that growing later shows zeros. Cutting 12 bits
        // to 10 gives used 2 and mask 0x03, which keeps bits 8 and 9 in byte 1.
        m_bits[newBytes - 1] &= used ? uint8_t((1u << used) - 1) : uint8_t(0xff);
    }
    m_bitCount = bitCount;
    return 1;
}

int P2PBitVector::setBit(bool value, uint64_t index)
{
    if (index >= m_bitCount)
        return 0;
    // Index 10 falls in byte 1 with mask 0x04.
    const uint8_t mask = uint8_t(1u << (index % 8));
    if (value)
        m_bits[index / 8] |= mask;
    else
        m_bits[index / 8] &= uint8_t(~mask);
    return 1;
}

bool P2PBitVector::testBit(uint64_t index) const
{
    return index < m_bitCount && (m_bits[index / 8] >> (index % 8)) & 1;
}

} // namespace p2p
