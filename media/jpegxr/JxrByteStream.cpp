// media/jpegxr/JxrByteStream.cpp
#include "media/jpegxr/JxrByteStream.h"

#include "media/jpegxr/JxrMemory.h"

#include <cstring>

namespace jpegxr {

namespace {
// Reads and writes bytes and bits over one position in memory. Bits pass through a one-byte buffer
// that reading and writing share, so a stream should finish one before starting the other. While
// writing, a full byte waits in that buffer until the next bit, a flush or a finish sends it to
// appendByte, which grows the owned memory through reserve. The mark counts bytes sent by the bit
// writer, but holds a stream position when reading.
constexpr int32_t kFirstBuffer = 65536;
constexpr int32_t kLargestStream = INT32_MAX / 2;
} // namespace

// Only the owned buffer is freed; memory behind a reader belongs to the caller.
JxrByteStream::~JxrByteStream()
{
    jxrFree(m_buffer);
    m_data = nullptr;
    m_buffer = nullptr;
    m_size = m_position = m_capacity = 0;
}

// An offset from the end counts backwards, so 1 means the last byte. A negative target becomes 0.
int32_t JxrByteStream::seek(int64_t offset, int whence)
{
    int64_t target = whence == kFromPosition ? m_position + offset
        : whence == kFromEnd                 ? m_size - offset
                                             : offset;
    if (target < 0)
        target = 0;
    if (target < m_size) {
        m_position = int32_t(target);
        return m_position;
    }
    // An owned buffer is extended until the target is its last byte: seeking to 20 in a 10-byte
    // stream makes the size 21. A target equal to the size also adds a byte.
    if (m_buffer && target < kLargestStream) {
        reserve(int32_t(target + 1));
        if (m_capacity > target + 1) {
            m_size = int32_t(target + 1);
            m_position = int32_t(target);
            return m_position;
        }
    }
    // The last byte, or the start of an empty stream: a position of -1
    // would make the next read take the byte before the data.
    m_position = m_size > 0 ? m_size - 1 : 0;
    return m_position;
}

// Capacity has to end up above n, not equal to it, so asking for 65536 with 65536 in hand doubles
// to 131072. The sum runs in 64 bits so that doubling past INT32_MAX is noticed and leaves the
// buffer as it was.
void JxrByteStream::reserve(int32_t n)
{
    if (m_capacity > n)
        return;
    int64_t capacity = m_capacity > 0 ? m_capacity : kFirstBuffer;
    while (capacity <= n)
        capacity *= 2;
    if (capacity > INT32_MAX)
        return;
    auto* grown = static_cast<uint8_t*>(jxrAlloc(uint64_t(capacity)));
    if (!grown)
        return; // the caller sees the capacity unchanged
    if (m_buffer) {
        std::memcpy(grown, m_buffer, size_t(m_size));
        jxrFree(m_buffer);
    }
    m_buffer = grown;
    m_capacity = int32_t(capacity);
}

bool JxrByteStream::appendByte(uint8_t byte)
{
    if (!m_buffer) {
        m_buffer = static_cast<uint8_t*>(jxrAlloc(kFirstBuffer));
        if (!m_buffer)
            return false;
        m_capacity = kFirstBuffer;
    }
    if (m_position >= kLargestStream)
        return false;
    reserve(m_position + 1);
    if (m_capacity <= m_position + 1)
        return false;
    // Writing before the end overwrites in place and leaves the size alone.
    if (m_position >= m_size)
        m_size = m_position + 1;
    m_buffer[m_position++] = byte;
    return true;
}

// Bytes go straight to the buffer and pass by any waiting bits, so flush those first to keep the
// order. A short count means the buffer could not grow.
int32_t JxrByteStream::write(const uint8_t* bytes, int32_t count)
{
    if (m_data || count <= 0)
        return 0;
    int32_t written = 0;
    while (written < count && appendByte(bytes[written]))
        ++written;
    return written;
}

// A count of 8 means a full byte still waiting, so the last byte of a run is not in the stream
// until flushBits or finishBits.
void JxrByteStream::putBit(uint32_t bit)
{
    if (m_bitCount == 8) {
        appendByte(m_bitBuffer);
        m_bitBuffer = 0;
        m_bitCount = 0;
        ++m_mark;
    }
    if (bit)
        m_bitBuffer |= uint8_t(1u << (7 - m_bitCount));
    ++m_bitCount;
}

void JxrByteStream::putBitsN(uint32_t value, int n)
{
    if (n < 1 || n > 32)
        return;
    for (int i = n - 1; i >= 0; --i)
        putBit((value >> i) & 1);
}

// On a byte boundary the whole byte is swapped in and left waiting; otherwise it is split bit by
// bit across two bytes.
void JxrByteStream::putByte(uint8_t byte)
{
    if (m_bitCount == 8) {
        appendByte(m_bitBuffer);
        ++m_mark;
        m_bitBuffer = byte;
    } else if (m_bitCount == 0) {
        m_bitBuffer = byte;
        m_bitCount = 8;
    } else {
        putBitsN(byte, 8);
    }
}

void JxrByteStream::putUInt16(uint32_t value)
{
    putByte(uint8_t(value >> 8));
    putByte(uint8_t(value));
}

void JxrByteStream::putUInt32(uint32_t value)
{
    putUInt16(value >> 16);
    putUInt16(value & 0xFFFF);
}

// Two-byte values stay below 0xFB00, so a first byte of 0xFB or more marks an escape. 0x12345 is
// written as FB 00 01 23 45.
void JxrByteStream::putVlwEsc(uint64_t value)
{
    if (value == 0) {
        putByte(0xFE);
    } else if (value < 0xFB00) {
        putUInt16(uint32_t(value));
    } else if (value < (uint64_t(1) << 32)) {
        putByte(0xFB);
        putUInt32(uint32_t(value));
    } else {
        putByte(0xFC);
        putUInt32(uint32_t(value >> 32));
        putUInt32(uint32_t(value));
    }
}

// Declares the partial byte full; its unused low bits are already 0.
void JxrByteStream::padByte()
{
    if (m_bitCount > 0)
        m_bitCount = 8;
}

void JxrByteStream::flushBits()
{
    if (m_bitCount == 0)
        return;
    appendByte(m_bitBuffer);
    m_bitBuffer = 0;
    m_bitCount = 0;
    ++m_mark;
}

// Sends only a full byte, so call padByte first if a partial one has to go out.
void JxrByteStream::finishBits()
{
    if (m_bitCount == 8) {
        appendByte(m_bitBuffer);
        m_bitBuffer = 0;
        m_bitCount = 0;
    }
    m_mark = 0;
}

void JxrByteStream::resetWriter()
{
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_mark = 0;
}

uint32_t JxrByteStream::getBit()
{
    if (m_bitCount == 0) {
        m_bitBuffer = readByte();
        m_bitCount = 8;
    }
    uint32_t bit = m_bitBuffer >> 7;
    m_bitBuffer = uint8_t(m_bitBuffer << 1);
    --m_bitCount;
    return bit;
}

uint32_t JxrByteStream::getBits(int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 1) | getBit();
    return value;
}

void JxrByteStream::resetBits()
{
    m_bitBuffer = 0;
    m_bitCount = 0;
}

// Drops the rest of a partly read byte, while an untouched one (count 8) stays available.
void JxrByteStream::alignReader()
{
    m_bitBuffer = uint8_t(m_bitBuffer << (m_bitCount % 8));
    m_bitCount -= m_bitCount % 8;
}

void JxrByteStream::markByteBoundary()
{
    // Our reader never holds more than the current byte, so only a whole
    // untouched byte (count 8) is stepped back over.
    m_mark = m_position;
    int32_t whole = m_bitCount / 8;
    if (whole) {
        seek(-whole, kFromPosition);
        m_mark -= whole;
    }
    resetBits();
}

void JxrByteStream::seekFromMark(int64_t offset)
{
    // Bits left from the old position would otherwise be read before the new byte.
    resetBits();
    seek(m_mark + offset, kFromStart);
}

} // namespace jpegxr
