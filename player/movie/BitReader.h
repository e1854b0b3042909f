// player/movie/BitReader.h
//
// BitReader: a StreamReader that also reads the movie's bit-packed records
// (rectangles, matrices, colour transforms, shape records), most significant
// bit first.
//
// bitBuffer holds the bits not yet consumed, left-aligned (the next bit is
// bit 31); bitCount says how many are valid (0..32). A refill loads the four
// bytes at the position, most significant byte first, and moves the
// position by 4 even when fewer remain (missing bytes read as 0), so during
// bit reads the position runs up to four bytes ahead: byte reads may only
// follow syncToByte, which gives the whole unread bytes back.
#pragma once

#include "player/movie/StreamReader.h"

struct ColorTransform;
struct MATRIX;
struct SRECT;

class BitReader : public StreamReader {
public:
    void reset()
    {
        m_bitBuffer = 0;
        m_bitCount = 0;
    }
    uint32_t bitBuffer() const { return m_bitBuffer; }
    int32_t bitCount() const { return m_bitCount; }

    // The next n bits (0..32; n <= 0 reads nothing and gives 0).
    uint32_t getBits(int32_t n)
    {
        if (n <= 0)
            return 0;
        if (n > 32)
            n = 32;
        if (m_bitCount >= n) [[likely]]
            return take(n);
        return getBitsRefilling(n);
    }
    // The same bits sign-extended from bit n - 1.
    int32_t getSBits(int32_t n)
    {
        const uint32_t bits = getBits(n);
        if (n <= 0)
            return 0;
        if (n >= 32)
            return int32_t(bits);
        const int unused = 32 - n;
        return int32_t(bits << unused) >> unused;
    }
    uint32_t getBit() { return getBits(1); }
    // Ends a run of bit fields: whole unread bytes go back to the stream.
    void syncToByte()
    {
        m_position -= m_bitCount / 8;
        m_bitCount %= 8;
    }

    void readRect(SRECT* out);
    // A fixed-form matrix; error is set when it ran past the block.
    void readMatrix(MATRIX* out);
    // readMatrix only from a position inside the block, with error set when
    // the record ran past the tag's end.
    void readMatrixInTag(MATRIX* out);
    void readColorTransform(ColorTransform* out, bool withAlpha);
    void readColorTransformInTag(ColorTransform* out, bool withAlpha);

private:
    // 1 <= n <= bitCount.
    uint32_t take(int32_t n)
    {
        const uint32_t bits = m_bitBuffer >> (32 - n);
        m_bitBuffer = n == 32 ? 0 : m_bitBuffer << n;
        m_bitCount -= n;
        return bits;
    }
    uint32_t getBitsRefilling(int32_t n);
    void refill();

    uint32_t m_bitBuffer = 0;
    int32_t m_bitCount = 0;
};
