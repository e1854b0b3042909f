// player/movie/ContentMovieWriter.cpp
#include "player/movie/ContentMovieWriter.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Builds tagged movie data in one growable byte buffer. Whole-byte writes flush pending bits, ask
// reserve for room and only then copy, while bit fields collect in m_pending until eight bits are
// there. beginTag leaves space for a header whose length is not yet known, and endTag patches it
// in once the body is written. A failed reserve sticks until clear, so a caller can write
// everything and test failed() once at the end.
const uint8_t kContentBitmapFillMatrix[7] = { 0xD9, 0x40, 0x00, 0x05, 0x00, 0x00, 0x00 };

namespace {

uint32_t magnitude(int32_t value)
{
    // Subtracting in unsigned arithmetic keeps INT32_MIN defined: it gives 0x80000000, where
    // negating the int would overflow.
    return value < 0 ? 0u - uint32_t(value) : uint32_t(value);
}

} // namespace

int ContentMovieWriter::bitLength(uint32_t value)
{
    int n = 0;
    while (value) {
        ++n;
        value >>= 1;
    }
    return n;
}

size_t ContentMovieWriter::grownCapacity(size_t capacity, size_t length, size_t n)
{
    // With 256 bytes held and 250 used, 10 more give 512; 1000 more need 1250, so the result is
    // 2274.
    size_t grown = capacity < 65537 ? capacity * 2 : capacity + 65536;
    if (grown < 256)
        grown = 256;
    if (grown < length + n)
        grown = length + n + 1024;
    return grown;
}

bool ContentMovieWriter::reserve(size_t n)
{
    if (m_failed)
        return false;
    if (uint64_t(m_length) + uint64_t(n) > uint64_t(INT32_MAX)) {
        m_failed = true;
        return false;
    }
    // Resizing may move the storage, so pointers from data() or mutableData() must not be kept
    // across a write. m_length is left for the caller to advance.
    if (m_length + n > m_bytes.size())
        m_bytes.resize(grownCapacity(m_bytes.size(), m_length, n));
    return true;
}

void ContentMovieWriter::writeBytes(const uint8_t* bytes, size_t count)
{
    // Comes before reserve because the flushed partial byte takes a place of its own; a count of
    // zero still aligns to a byte.
    flushBits();
    if (!count || !reserve(count))
        return;
    std::memcpy(m_bytes.data() + m_length, bytes, count);
    m_length += count;
}

void ContentMovieWriter::writeZeros(size_t count)
{
    flushBits();
    if (!count || !reserve(count))
        return;
    // Needed although resize zero-fills new space: after clear() the buffer still holds old bytes.
    std::memset(m_bytes.data() + m_length, 0, count);
    m_length += count;
}

void ContentMovieWriter::write8(uint8_t value)
{
    writeBytes(&value, 1);
}

void ContentMovieWriter::write16(uint16_t value)
{
    const uint8_t bytes[2] = { uint8_t(value), uint8_t(value >> 8) };
    writeBytes(bytes, 2);
}

void ContentMovieWriter::write32(uint32_t value)
{
    const uint8_t bytes[4]
        = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    writeBytes(bytes, 4);
}

void ContentMovieWriter::writeBits(uint32_t value, int width)
{
    for (int bit = width - 1; bit >= 0; --bit) {
        if (m_bitPosition == 8) {
            m_pending = 0;
            m_bitPosition = 0;
        }
        // Bits fill from the top: writing 5 in 3 bits leaves 0xA0 pending, and a flush stores it
        // with the low five bits zero.
        if ((value >> bit) & 1)
            m_pending |= uint8_t(0x80 >> m_bitPosition);
        if (++m_bitPosition == 8) {
            // The byte is complete; 8 again means none pending.
            const uint8_t byte = m_pending;
            m_pending = 0;
            if (reserve(1))
                m_bytes[m_length++] = byte;
        }
    }
}

void ContentMovieWriter::flushBits()
{
    if (m_bitPosition == 8)
        return;
    const uint8_t byte = m_pending;
    // Reset before reserve, so that a refused byte is dropped and does not stay pending.
    m_bitPosition = 8;
    m_pending = 0;
    if (reserve(1))
        m_bytes[m_length++] = byte;
}

void ContentMovieWriter::writeRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    uint32_t largest = 0;
    for (int32_t value : { xmin, xmax, ymin, ymax })
        if (magnitude(value) > largest)
            largest = magnitude(value);
    // The extra bit is the sign. A largest magnitude of 20000 has 15 bits, so the fields take 16:
    // 5 + 4 * 16 = 69 bits, flushed to 9 bytes.
    int bits = 1 + bitLength(largest);
    if (bits < 15)
        bits = 15;
    writeBits(uint32_t(bits), 5);
    for (int32_t value : { xmin, xmax, ymin, ymax })
        writeBits(uint32_t(value), bits);
    flushBits();
}

void ContentMovieWriter::writeStraightEdge(int32_t delta, bool vertical)
{
    int64_t left = delta;
    do {
        // A delta of 40000 becomes steps of 32767 and 7233, with n 16 and 14. The cap keeps n - 2
        // at 14 or less, which fits its four bits.
        int64_t step = left;
        if (step > 0x7FFF)
            step = 0x7FFF;
        else if (step < -0x7FFF)
            step = -0x7FFF;
        left -= step;
        const int n = bitLength(magnitude(int32_t(step))) + 1;
        writeBits(1, 1); // edge
        writeBits(1, 1); // straight
        writeBits(uint32_t(n - 2), 4);
        writeBits(0, 1); // not a general line
        writeBits(vertical ? 1 : 0, 1);
        writeBits(uint32_t(int32_t(step)), n);
    } while (left != 0);
}

void ContentMovieWriter::beginTag(uint16_t code, bool longForm)
{
    flushBits();
    m_tagCode = code;
    // Taken after the flush, so it marks the header and not a pending byte. There is one set of
    // tag fields, so tags cannot nest.
    m_tagStart = m_length;
    m_tagLong = longForm;
    const uint8_t zeros[6] = {};
    writeBytes(zeros, longForm ? 6 : 2);
}

void ContentMovieWriter::endTag()
{
    flushBits();
    // After a failure the header space may not have been written, so nothing is patched.
    if (m_failed)
        return;
    const size_t header = m_tagLong ? 6 : 2;
    // Counts the body only. In short form, code 9 with a 3-byte body gives (9 << 6) | 3 = 0x0243,
    // stored as 43 02.
    const uint32_t length = uint32_t(m_length - m_tagStart - header);
    if (m_tagLong) {
        patch16(m_tagStart, uint16_t((m_tagCode << 6) | 63));
        patch32(m_tagStart + 2, length);
    } else {
        // A short header holds at most 62 bytes; callers write short tags
        // only for records that fit.
        patch16(m_tagStart, uint16_t((m_tagCode << 6) | (length & 63)));
    }
}

void ContentMovieWriter::patch32(size_t offset, uint32_t value)
{
    // Checked against m_length, not the capacity: a patch changes bytes already written and never
    // extends the data.
    if (offset + 4 > m_length)
        return;
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

void ContentMovieWriter::patch16(size_t offset, uint16_t value)
{
    if (offset + 2 > m_length)
        return;
    m_bytes[offset] = uint8_t(value);
    m_bytes[offset + 1] = uint8_t(value >> 8);
}

void ContentMovieWriter::clear()
{
    m_length = 0;
    m_pending = 0;
    m_bitPosition = 8;
    m_failed = false;
}
