// net/p2p/base/P2PVarint.cpp
#include "net/p2p/base/P2PVarint.h"

#include "net/p2p/base/P2PBuffer.h"

namespace p2p {

// Converts numbers to varints and back and builds option fields from them. The encoder and decoder
// work on plain bytes; p2pVarintDecodeLength adds a check against the bytes that remain, and the
// append functions encode into a local array before the buffer sees anything.
size_t p2pVarintEncode(uint64_t value, uint8_t* destination)
{
    // Starting at 1 gives zero its one byte. The limit is tested before the shift, which therefore
    // never exceeds 63 bits.
    size_t count = 1;
    while (count < kP2PVarintMaxBytes && (value >> (7 * count)))
        ++count;
    if (destination) {
        for (size_t i = 0; i < count; ++i) {
            // 300 takes two bytes: 300 >> 7 is 2, stored as 0x82, then the low group 0x2c without
            // the high bit.
            const uint8_t group = uint8_t((value >> (7 * (count - 1 - i))) & 0x7f);
            destination[i] = i + 1 < count ? uint8_t(group | 0x80) : group;
        }
    }
    return count;
}

size_t p2pVarintDecode(const uint8_t* bytes, uint64_t* value, const uint8_t* end)
{
    if (!bytes || (end && bytes >= end))
        return 0;
    uint64_t accumulated = 0;
    bool overflow = false;
    for (const uint8_t* p = bytes; !end || p < end; ++p) {
        // Tested before the multiplication, as 2^57 times 128 is already 2^64. The loop still runs
        // to the last byte, so the answer covers the whole varint even when the value saturates.
        if (accumulated >= (uint64_t(1) << 57))
            overflow = true;
        accumulated = accumulated * 128 + (*p & 0x7f);
        if (!(*p & 0x80)) {
            if (value)
                *value = overflow ? UINT64_MAX : accumulated;
            return size_t(p - bytes) + 1;
        }
    }
    return 0;
}

size_t p2pVarintDecodeLength(const uint8_t* bytes, uint32_t* length, const uint8_t* end)
{
    if (!end || !bytes || end < bytes)
        return 0;
    uint64_t value = 0;
    const size_t used = p2pVarintDecode(bytes, &value, end);
    if (!used)
        return 0;
    const uint32_t remaining = uint32_t(size_t(end - bytes) - used);
    if (value > remaining)
        return 0;
    if (length)
        *length = uint32_t(value);
    return used;
}

int p2pVarintAppend(uint64_t value, P2PBuffer* buffer)
{
    if (!buffer)
        return 0;
    uint8_t bytes[kP2PVarintMaxBytes];
    return buffer->append(bytes, uint32_t(p2pVarintEncode(value, bytes)));
}

int p2pOptionAppend(uint64_t type, const void* value, uint32_t valueLength, P2PBuffer* buffer)
{
    if (!buffer)
        return 0;
    const uint32_t remembered = buffer->length();
    uint8_t typeBytes[kP2PVarintMaxBytes];
    const size_t typeLength = p2pVarintEncode(type, typeBytes);
    // Type 5 with three value bytes writes 0x04, 0x05, then the value.
    if (p2pVarintAppend(uint64_t(typeLength) + valueLength, buffer)
        && buffer->append(typeBytes, uint32_t(typeLength)) && buffer->append(value, valueLength))
        return 1;
    // An earlier append may have succeeded before a later one failed; this drops such a partial
    // field.
    buffer->setLength(remembered);
    return 0;
}

} // namespace p2p
