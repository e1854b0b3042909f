// net/p2p/base/P2PBuffer.h
//
// P2PBuffer: the library's one byte string (packets, keys, digests,
// identifiers, option values, hexadecimal texts). It holds a private copy,
// adopts memory from the library's allocation hooks, or views bytes that
// belong to someone else.
//
// Initialisation flags: kView keeps the caller's pointer (a source is
// required), kOwns frees the data with the destructor, kGrowable lets a
// longer length reallocate the data, kBounded refuses any length above the
// initial one. Without kView the buffer copies into zero-filled storage of
// its own, which it owns and may grow. Callers use 0 (private copy), kView,
// kView | kOwns (adopt, fixed size) and kView | kOwns | kGrowable (adopt).
//
// Invariants:
//  1. data is null exactly until the buffer is initialised.
//  2. A buffer that is not growable never shows more than the capacity
//     bytes it was given: a longer length is refused.
//  3. Lengths are 32-bit; every lengthening refuses a sum that wraps.
//  4. A failed operation answers 0 and leaves the buffer as it was.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PBuffer : public P2PObject {
public:
    enum InitFlags : uint32_t { kView = 1, kOwns = 2, kGrowable = 4, kBounded = 8 };

    P2PBuffer() = default;
    // Aborts the process when init fails (callers pass sizes they computed).
    P2PBuffer(const void* source, uint32_t length, uint32_t flags);
    ~P2PBuffer() override;

    // 0 when already initialised, or for kView without a source.
    virtual int init(const void* source, uint32_t length, uint32_t flags);

    uint8_t* data() const { return m_data; }
    uint32_t length() const { return m_length; }
    bool owns() const { return m_owns; }
    bool growable() const { return m_growable; }
    bool bounded() const { return m_bounded; }

    int setLength(uint32_t length);
    int growBy(uint32_t count);
    // A null pointer only lengthens (by zero bytes).
    int append(const void* bytes, uint32_t count);
    int append(const P2PBuffer* other);
    // Pairs of hexadecimal digits, either case; a null text appends nothing.
    // An odd count or any other character fails with nothing appended.
    int appendHexDecoded(const char* text);
    // Two lower-case digits a byte, high digit first, no terminating zero;
    // a null pointer appends 2 x count characters "0".
    int appendHex(const void* bytes, uint32_t count);
    int appendHex(const P2PBuffer* other);

    uint32_t hash() const { return hashOf(m_data, m_length); }
    static uint32_t hashOf(const void* bytes, uint32_t count);
    // The buffer against the bytes: -1, 0 or 1, byte by byte unsigned, a
    // shorter equal prefix ordered first; a null pointer with a non-zero
    // count orders below every buffer (1).
    int compare(const void* bytes, uint32_t count) const;
    int compare(const P2PBuffer* other) const;
    bool equals(const P2PBuffer* other) const { return other && compare(other) == 0; }
    bool equals(const void* bytes, uint32_t count) const { return compare(bytes, count) == 0; }

private:
    int lengthenBy(uint32_t count, uint32_t& oldLength);

    uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
    bool m_owns = false;
    bool m_growable = false;
    bool m_bounded = false;
};

} // namespace p2p
