// player/movie/StreamReader.cpp
#include "player/movie/StreamReader.h"

#include "player/display/DisplayGeometry.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cstring>

StreamReader::~StreamReader()
{
    SharedDataBuffer::release(m_buffer);
}

void StreamReader::init(const uint8_t* data, int32_t start, int32_t length)
{
    SharedDataBuffer* fresh = SharedDataBuffer::create(data, length, false, nullptr);
    SharedDataBuffer::release(m_buffer);
    m_buffer = fresh;
    m_position = start;
    m_end = length < 0 ? kNoEnd : length;
}

void StreamReader::attach(SharedDataBuffer* buffer, int32_t start, int32_t end)
{
    if (buffer)
        buffer->retain();
    SharedDataBuffer::release(m_buffer);
    m_buffer = buffer;
    m_position = start;
    m_end = end < 0 ? kNoEnd : end;
    if (m_buffer && m_buffer->length() != SharedDataBuffer::kUnaccounted)
        m_end = std::min(m_end, m_buffer->length());
}

void StreamReader::setBuffer(uint8_t* data, int32_t length)
{
    if (length < 0)
        return;
    VHgc::GC* gc = m_buffer ? m_buffer->collector() : nullptr;
    SharedDataBuffer* fresh = SharedDataBuffer::create(data, length, true, gc);
    SharedDataBuffer::release(m_buffer);
    m_buffer = fresh;
}

int32_t StreamReader::readTagHeader(int32_t limit, int32_t* length)
{
    // 1. A reader in error or outside its block reads no header.
    if (m_error || m_position < 0 || m_position > blockLength()) {
        m_error = true;
        return kTagCorrupt;
    }
    // 2. Remember where the tag starts.
    m_tagStart = m_position;
    // 3. The short header has not wholly arrived.
    if (int64_t(limit) - m_position < 2)
        return kTagIncomplete;
    uint32_t word = 0;
    int64_t tagLength = 0;
    if (!canRead(2)) {
        // 4. Arrived but not in the block: a corrupt tag of code 0, length 0.
        m_error = true;
    } else {
        // 5. The code and the short length; a long length follows a length of 0x3F.
        word = uint32_t(data()[m_position]) | uint32_t(data()[m_position + 1]) << 8;
        m_position += 2;
        tagLength = word & 0x3F;
        if (tagLength == 0x3F) {
            if (int64_t(limit) - m_position < 4) {
                m_position = m_tagStart;
                return kTagIncomplete;
            }
            if (!canRead(4)) {
                m_error = true;
                tagLength = 0;
            } else {
                const int32_t longLength = int32_t(readU32());
                if (longLength < 0)
                    return kTagCorrupt;
                tagLength = longLength;
            }
        }
    }
    // 6, 7. Both are int32, so a tag end within the limit fits in int32.
    const int64_t tagEnd = m_position + tagLength;
    if (tagEnd > limit) {
        m_position = m_tagStart;
        return kTagIncomplete;
    }
    m_end = int32_t(tagEnd);
    // 8, 9. Give the tag's length and code.
    if (length)
        *length = int32_t(tagLength);
    m_tagCode = uint16_t(word >> 6);
    return int32_t(word >> 6);
}

uint8_t StreamReader::readU8()
{
    if (!canRead(1)) {
        m_error = true;
        return 0;
    }
    return data()[m_position++];
}

uint16_t StreamReader::readU16()
{
    if (!canRead(2)) {
        m_error = true;
        return 0;
    }
    const uint8_t* p = data() + m_position;
    m_position += 2;
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t StreamReader::readU32()
{
    if (!canRead(4)) {
        m_error = true;
        return 0;
    }
    const uint8_t* p = data() + m_position;
    m_position += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t StreamReader::readBytes(void* dst, int32_t n)
{
    // Never past the tag's end; a position already past it reads nothing.
    const int64_t count = std::max<int64_t>(0, std::min<int64_t>(n, int64_t(m_end) - m_position));
    if (!canRead(count)) {
        m_error = true;
        return 0;
    }
    if (count > 0)
        std::memcpy(dst, data() + m_position, size_t(count));
    m_position += int32_t(count);
    return int32_t(count);
}

void StreamReader::skip(int32_t n, bool permissive)
{
    const int64_t to = int64_t(m_position) + n;
    // The permissive form takes a negative start; the target must still be
    // in the block.
    const bool startOk = m_position >= 0 || permissive;
    if (m_error || !m_buffer || !startOk || to < 0 || to > m_buffer->length()) {
        m_error = true;
        return;
    }
    m_position = int32_t(to);
}

const char* StreamReader::readString(bool)
{
    if (!canRead(0)) {
        m_error = true;
        return nullptr;
    }
    const auto* start = data() + m_position;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(start, 0, size_t(blockLength() - m_position)));
    if (!nul) {
        m_error = true;
        return nullptr;
    }
    m_position += int32_t(nul - start) + 1;
    return reinterpret_cast<const char*>(start);
}

char* StreamReader::readStringCopy(bool permissive)
{
    const char* text = readString(permissive);
    if (!text)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(VHgc::systemAlloc(size));
    std::memcpy(copy, text, size);
    return copy;
}

void StreamReader::skipString(bool permissive)
{
    readString(permissive);
}

uint32_t StreamReader::readColorARGB(bool withAlpha)
{
    const uint32_t red = readU8();
    const uint32_t green = readU8();
    const uint32_t blue = readU8();
    // After a missing byte the error flag is set and alpha reads as 0.
    const uint32_t alpha = withAlpha ? readU8() : 255;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

void StreamReader::readColorChannels(ColorChannels* out, bool withAlpha)
{
    out->red = readU8();
    out->green = readU8();
    out->blue = readU8();
    out->alpha = withAlpha ? readU8() : 255;
}
