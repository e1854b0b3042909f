// media/jpegxr/JxrByteStream.h
//
// JxrByteStream: the codec's memory stream. A reader works over memory the
// caller owns (JxrInputStream); a writer owns a buffer that grows as bytes
// arrive (JxrOutputStream, and the container's output). Both have byte
// access at a movable position and bit access, most significant bit first.
//
// Reads never fail: past the end they yield 0xFF bytes (so 1-bits), and a
// caller that must know compares a seek's result with what it asked for.
// A writer's capacity is always greater than its size.
#pragma once

#include <cstdint>

namespace jpegxr {

class JxrByteStream {
public:
    JxrByteStream() = default;
    virtual ~JxrByteStream();
    JxrByteStream(const JxrByteStream&) = delete;
    JxrByteStream& operator=(const JxrByteStream&) = delete;

    enum Whence { kFromStart = 0, kFromPosition = 1, kFromEnd = 2 };

    // Byte access.
    int32_t seek(int64_t offset, int whence);
    void reserve(int32_t n);
    int32_t write(const uint8_t* bytes, int32_t count);
    uint8_t readByte()
    {
        const uint8_t* source = m_data ? m_data : m_buffer;
        if (m_position < m_size && source)
            return source[m_position++];
        return 0xFF;
    }

    // Bit writing.
    void putBit(uint32_t bit);
    void putBits2(uint32_t value) { putBitsN(value, 2); }
    void putBits3(uint32_t value) { putBitsN(value, 3); }
    void putBits4(uint32_t value) { putBitsN(value, 4); }
    void putBits6(uint32_t value) { putBitsN(value, 6); }
    void putBits12(uint32_t value) { putBitsN(value, 12); }
    void putBits15(uint32_t value) { putBitsN(value, 15); }
    void putBitsN(uint32_t value, int n);
    void putByte(uint8_t byte);
    void putUInt16(uint32_t value);
    void putUInt32(uint32_t value);
    void putVlwEsc(uint64_t value);
    void padByte();
    void flushBits();
    void finishBits();
    void resetWriter();

    // Bit reading.
    uint32_t getBit();
    uint32_t getBits(int n); // n from 0 to 32
    void resetBits();
    void alignReader();
    void markByteBoundary();
    void seekFromMark(int64_t offset);

    const uint8_t* bytes() const { return m_data ? m_data : m_buffer; }
    int32_t size() const { return m_size; }
    int32_t position() const { return m_position; }
    int32_t capacity() const { return m_capacity; }
    uint8_t bitBuffer() const { return m_bitBuffer; }
    int32_t bitCount() const { return m_bitCount; }
    int64_t mark() const { return m_mark; }

protected:
    // Appends one byte at the position, growing the owned buffer; false when
    // it cannot grow.
    bool appendByte(uint8_t byte);

    const uint8_t* m_data = nullptr;
    uint8_t* m_buffer = nullptr;
    int32_t m_size = 0;
    int32_t m_position = 0;
    int32_t m_capacity = 0;
    uint8_t m_bitBuffer = 0;
    int32_t m_bitCount = 0;
    int64_t m_mark = 0;
};

class JxrInputStream : public JxrByteStream {
public:
    JxrInputStream(const uint8_t* data, int32_t length)
    {
        m_data = data;
        m_size = length < 0 ? 0 : length;
    }
};

class JxrOutputStream : public JxrByteStream { };

} // namespace jpegxr
