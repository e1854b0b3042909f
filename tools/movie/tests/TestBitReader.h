// tools/movie/tests/TestBitReader.h
//
// The tests' own reader of what the writer makes: bytes little-endian, bit
// fields most significant bit first, records as the player reads them. It
// fails the running test (and reads 0) when the data runs out, so a record
// that is too short cannot pass unnoticed.
#pragma once

#include "tools/movie/Records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qmvwriter::testing {

// Walks a private copy of a byte buffer with one cursor that serves both whole-byte and bit-field
// reads. Byte reads go through u8, which first drops any half-used byte; bit reads go through
// bits, which loads a byte when the last is used up. The record readers build on these and align
// before and after, so byte reads can follow directly. The tag walk below uses the same reader to
// split a stream into tags.
class TestBitReader {
public:
    explicit TestBitReader(const std::vector<uint8_t>& bytes, size_t position = 0)
        : m_bytes(bytes)
        , m_position(position)
    {
    }

    // A byte that bits has begun counts as passed, even while some of its bits are unread.
    size_t position() const { return m_position; }
    size_t remaining() const { return m_bytes.size() - m_position; }
    // Unread bits in the last byte count as data left, so call align first when padding is
    // expected.
    bool atEnd() const { return m_position == m_bytes.size() && m_bitCount == 0; }

    uint32_t u8()
    {
        align();
        if (m_position >= m_bytes.size()) {
            ADD_FAILURE() << "read past the data at " << m_position;
            return 0;
        }
        return m_bytes[m_position++];
    }
    uint32_t u16() { return u8() | u8() << 8; }
    int32_t s16() { return int16_t(u16()); }
    uint32_t u32() { return u16() | u16() << 16; }
    std::string string()
    {
        std::string s;
        // The terminating zero is consumed but not kept; running out of data also reads as zero,
        // so the loop ends there too.
        while (uint32_t c = u8())
            s += char(c);
        return s;
    }
    uint32_t encodedU32()
    {
        uint32_t v = 0;
        // Seven bits a byte, lowest group first, at most five bytes; a clear top bit ends the
        // value. Bytes AC 02 give 0x2C | 2 << 7 = 300.
        for (int shift = 0; shift < 35; shift += 7) {
            const uint32_t b = u8();
            v |= (b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        return v;
    }
    std::vector<uint8_t> bytes(size_t n)
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(uint8_t(u8()));
        return out;
    }

    uint32_t bits(uint32_t n)
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (m_bitCount == 0) {
                if (m_position >= m_bytes.size()) {
                    ADD_FAILURE() << "bit read past the data at " << m_position;
                    return 0;
                }
                m_bitByte = m_bytes[m_position++];
                m_bitCount = 8;
            }
            // Earlier bits move up as each new one enters at the bottom: three bits from 0xB0
            // (10110000) give 101, or 5, and leave five for the next call.
            v = v << 1 | ((m_bitByte >> --m_bitCount) & 1);
        }
        return v;
    }
    int32_t sbits(uint32_t n)
    {
        const uint32_t v = bits(n);
        // Moves the field's top bit to bit 31 and shifts back to copy the sign down: with n = 5,
        // 11101 becomes -3. Width zero is answered apart because shifting 32 bits by 32 is
        // undefined.
        return n == 0 ? 0 : int32_t(v << (32 - n)) >> (32 - n);
    }
    void align() { m_bitCount = 0; }

    Rect rect()
    {
        align();
        const uint32_t n = bits(5);
        Rect r;
        r.xmin = sbits(n);
        r.xmax = sbits(n);
        r.ymin = sbits(n);
        r.ymax = sbits(n);
        align();
        return r;
    }
    Matrix matrix()
    {
        align();
        Matrix m;
        // Each of the first two pairs has a presence bit and its own width; an absent pair keeps
        // Matrix's defaults. The translation has no presence bit.
        if (bits(1)) {
            const uint32_t n = bits(5);
            m.a = sbits(n);
            m.d = sbits(n);
        }
        if (bits(1)) {
            const uint32_t n = bits(5);
            m.b = sbits(n);
            m.c = sbits(n);
        }
        const uint32_t n = bits(5);
        m.tx = sbits(n);
        m.ty = sbits(n);
        align();
        return m;
    }
    ColorTransform colorTransform(bool withAlpha)
    {
        align();
        // The add flag comes first, yet the multipliers precede the add terms in the data. Both
        // groups share the one width.
        const bool add = bits(1);
        const bool mult = bits(1);
        const uint32_t n = bits(4);
        ColorTransform cx;
        if (mult) {
            cx.redMult = sbits(n);
            cx.greenMult = sbits(n);
            cx.blueMult = sbits(n);
            if (withAlpha)
                cx.alphaMult = sbits(n);
        }
        if (add) {
            cx.redAdd = sbits(n);
            cx.greenAdd = sbits(n);
            cx.blueAdd = sbits(n);
            if (withAlpha)
                cx.alphaAdd = sbits(n);
        }
        align();
        return cx;
    }

private:
    std::vector<uint8_t> m_bytes; // a copy: readers are often made over temporaries
    size_t m_position;
    uint32_t m_bitByte = 0;
    // How many low bits of m_bitByte are still unread; zero makes bits load a new byte.
    uint32_t m_bitCount = 0;
};

// One tag as the player's tag walk sees it.
struct ReadTag {
    uint16_t code = 0;
    bool longForm = false;
    size_t bodyStart = 0;
    std::vector<uint8_t> body;
};

inline std::vector<ReadTag> readTags(const std::vector<uint8_t>& bytes, size_t position)
{
    std::vector<ReadTag> tags;
    TestBitReader r(bytes, position);
    while (r.remaining() >= 2) {
        ReadTag t;
        const uint32_t word = r.u16();
        t.code = uint16_t(word >> 6);
        // The low six bits hold the length and the rest the code: 0x0243 is code 9 with 3 bytes.
        // The value 63 announces a 32-bit length instead.
        uint32_t length = word & 0x3F;
        if (length == 63) {
            t.longForm = true;
            length = r.u32();
        }
        t.bodyStart = r.position();
        // Checked before reading the body, so a bad length gives one failure rather than one for
        // each absent byte.
        if (length > r.remaining()) {
            ADD_FAILURE() << "tag " << t.code << " runs past the data";
            break;
        }
        t.body = r.bytes(length);
        tags.push_back(std::move(t));
        // The tag with code 0 is kept in the result and ends the walk, even if bytes follow it.
        if (tags.back().code == 0)
            break;
    }
    return tags;
}

} // namespace qmvwriter::testing
