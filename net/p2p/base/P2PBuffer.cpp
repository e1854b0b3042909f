// net/p2p/base/P2PBuffer.cpp
#include "net/p2p/base/P2PBuffer.h"

#include "runtime/gc/FixedMalloc.h"

#include <cstdlib>
#include <cstring>

namespace p2p {

namespace {

// Stores a run of bytes in memory it owns or merely points at, and adds raw or hexadecimal data at
// its end. Each append goes through lengthenBy, which checks the 32-bit sum and reports the old
// length, and then through setLength, which decides whether the storage may grow, before any byte
// is written at the old end. Since growing can replace m_data, pointers taken from data() must not
// be kept across a lengthening.
constexpr char kHexDigits[] = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

P2PBuffer::P2PBuffer(const void* source, uint32_t length, uint32_t flags)
{
    if (!init(source, length, flags))
        abort();
}

P2PBuffer::~P2PBuffer()
{
    if (m_owns)
        VHgc::libraryFreeHook(m_data);
}

int P2PBuffer::init(const void* source, uint32_t length, uint32_t flags)
{
    // A non-null m_data marks the buffer as initialised, so a second call is refused before it
    // could lose the first storage.
    if (m_data || ((flags & kView) && !source))
        return 0;
    if ((flags & kView) && source) {
        m_data = static_cast<uint8_t*>(const_cast<void*>(source));
    } else {
        m_data = static_cast<uint8_t*>(VHgc::libraryCallocHook(length, 1));
        if (!m_data)
            return 0;
        m_owns = true;
        m_growable = true;
        if (source)
            std::memcpy(m_data, source, length);
    }
    m_length = length;
    // Growth never updates m_capacity, so a bounded buffer is measured against its first length
    // throughout.
    m_capacity = length;
    // Flags only add rights here: a private copy already owns its data and may grow without them.
    if (flags & kOwns)
        m_owns = true;
    if (flags & kGrowable)
        m_growable = true;
    if (flags & kBounded)
        m_bounded = true;
    return 1;
}

int P2PBuffer::setLength(uint32_t length)
{
    // An uninitialised buffer gets zero-filled storage of its own, which lets the append methods
    // work on a default-constructed one.
    if (!m_data)
        return init(nullptr, length, 0);
    if (m_bounded && m_capacity < length)
        return 0;
    if (length > m_length) {
        // Bytes beyond those it was given are not the buffer's to show.
        if (!m_growable && length > m_capacity)
            return 0;
    }
    if (length > m_length && m_growable) {
        uint8_t* grown;
        if (m_owns) {
            grown = static_cast<uint8_t*>(VHgc::libraryReallocHook(m_data, length));
        } else {
            // Storage someone else owns is never reallocated: the buffer
            // takes a copy of its own.
            grown = static_cast<uint8_t*>(VHgc::libraryMallocHook(length));
            if (grown)
                std::memcpy(grown, m_data, m_length);
        }
        if (!grown)
            return 0;
        // Neither allocation hook used above is relied on to clear the new tail. After a shrink
        // this also wipes old bytes that would otherwise show again.
        std::memset(grown + m_length, 0, length - m_length);
        m_data = grown;
        // Needed after copying a view: the destructor must free the copy, while the viewed memory
        // stays with its owner.
        m_owns = true;
    }
    m_length = length;
    return 1;
}

int P2PBuffer::lengthenBy(uint32_t count, uint32_t& oldLength)
{
    oldLength = m_length;
    // Summed in 64 bits: 0xfffffff0 + 0x20 gives 0x100000010 and is refused, where a 32-bit sum
    // would wrap to 0x10 and shorten the buffer.
    const uint64_t sum = uint64_t(m_length) + count;
    if (sum > UINT32_MAX)
        return 0;
    return setLength(uint32_t(sum));
}

int P2PBuffer::growBy(uint32_t count)
{
    uint32_t oldLength;
    return lengthenBy(count, oldLength);
}

int P2PBuffer::append(const void* bytes, uint32_t count)
{
    // The bytes may be this buffer's own, which growing can move.
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    const bool inside = source && m_data && source >= m_data && source < m_data + m_length;
    const size_t offset = inside ? size_t(source - m_data) : 0;
    uint32_t oldLength;
    if (!lengthenBy(count, oldLength))
        return 0;
    // The source is found again by its offset, as m_data may have changed. memmove allows a source
    // range that reaches into the new tail.
    if (source && count)
        std::memmove(m_data + oldLength, inside ? m_data + offset : source, count);
    return 1;
}

int P2PBuffer::append(const P2PBuffer* other)
{
    return other ? append(other->m_data, other->m_length) : 0;
}

int P2PBuffer::appendHexDecoded(const char* text)
{
    if (!text)
        return 1;
    const size_t characters = std::strlen(text);
    if (characters % 2 || characters / 2 > UINT32_MAX)
        return 0;
    uint32_t oldLength;
    if (!lengthenBy(uint32_t(characters / 2), oldLength))
        return 0;
    for (size_t i = 0; i < characters; i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            // Bytes decoded so far lie beyond the restored length, so a bad digit late in the text
            // appends nothing.
            m_length = oldLength;
            return 0;
        }
        // Two characters make one byte: "4F" gives high 4 and low 15, stored as 0x4f.
        m_data[oldLength + i / 2] = uint8_t(high << 4 | low);
    }
    return 1;
}

int P2PBuffer::appendHex(const void* bytes, uint32_t count)
{
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    const bool inside = source && m_data && source >= m_data && source < m_data + m_length;
    const size_t offset = inside ? size_t(source - m_data) : 0;
    // Checked in 64 bits because a count of 0x80000000 would double to 0 in 32.
    if (uint64_t(count) * 2 > UINT32_MAX)
        return 0;
    uint32_t oldLength;
    if (!lengthenBy(count * 2, oldLength))
        return 0;
    if (inside)
        source = m_data + offset;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t b = source ? source[i] : 0;
        m_data[oldLength + 2 * i] = uint8_t(kHexDigits[b >> 4]);
        m_data[oldLength + 2 * i + 1] = uint8_t(kHexDigits[b & 0x0f]);
    }
    return 1;
}

int P2PBuffer::appendHex(const P2PBuffer* other)
{
    return other ? appendHex(other->m_data, other->m_length) : 0;
}

uint32_t P2PBuffer::hashOf(const void* bytes, uint32_t count)
{
    if (!bytes || !count)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t h = 0;
    for (uint32_t i = 0; i < count; ++i)
        h = h * 65587u + uint32_t(int32_t(int8_t(p[i]))); // the byte taken as signed
    return h;
}

int P2PBuffer::compare(const void* bytes, uint32_t count) const
{
    if (!bytes && count)
        return 1;
    const uint32_t common = count < m_length ? count : m_length;
    // Skipping memcmp for an empty common part keeps null pointers of empty buffers away from it.
    if (common) {
        const int order = std::memcmp(m_data, bytes, common);
        if (order)
            return order < 0 ? -1 : 1;
    }
    if (count == m_length)
        return 0;
    return m_length < count ? -1 : 1;
}

int P2PBuffer::compare(const P2PBuffer* other) const
{
    // A null buffer gives -1, unlike a null pointer with a non-zero count, which gives 1. An
    // uninitialised buffer compares as an empty one.
    return other ? compare(other->m_data, other->m_length) : -1;
}

} // namespace p2p
