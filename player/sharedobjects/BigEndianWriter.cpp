// player/sharedobjects/BigEndianWriter.cpp
#include "player/sharedobjects/BigEndianWriter.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace tvmplus {

// The const_cast lets one pointer member serve both forms. With m_owns false, reserve() refuses
// every write and the destructor frees nothing, so the borrowed bytes stay unchanged. A negative
// length counts as 0.
BigEndianWriter::BigEndianWriter(const uint8_t* bytes, int32_t length)
    : m_owns(false)
    , m_data(const_cast<uint8_t*>(bytes))
    , m_limit(length > 0 ? length : 0)
{
}

// m_data and m_limit stay empty; reads go through followed() instead. The source is held by
// address and must outlive this object.
BigEndianWriter::BigEndianWriter(BigEndianSource& source, int64_t position)
    : m_source(&source)
    , m_owns(false)
    , m_position(position)
{
}

// Call only when m_source is set. Null bytes or a negative length give a limit of 0, so a read of
// one byte or more then fails in take().
BigEndianWriter::Followed BigEndianWriter::followed() const
{
    int32_t length = 0;
    const uint8_t* bytes = m_source->bytes(length);
    return { bytes, bytes && length > 0 ? length : 0 };
}

BigEndianWriter::~BigEndianWriter()
{
    if (m_owns)
        std::free(m_data);
}

// Every write passes through here. Capacity doubles up to 65536 bytes and then grows by 65536 at a
// time, with at least 256. If that is still too small it becomes the need plus 1024: at a limit of
// 256, a need of 5000 gives 6024.
bool BigEndianWriter::reserve(int64_t n)
{
    if (!m_owns || n < 0) {
        m_error = true;
        return false;
    }
    const int64_t needed = m_position + n;
    if (needed <= m_limit)
        return true;
    if (needed > kMaxCapacity) {
        m_error = true;
        return false;
    }
    int64_t capacity = m_limit < 65537 ? int64_t(m_limit) * 2 : int64_t(m_limit) + 65536;
    if (capacity < 256)
        capacity = 256;
    if (capacity < needed)
        capacity = needed + 1024;
    if (capacity > kMaxCapacity)
        capacity = kMaxCapacity;
    // On failure realloc leaves the old block valid, so m_data is replaced only after the check
    // and the bytes already written survive.
    auto* grown = static_cast<uint8_t*>(std::realloc(m_data, size_t(capacity)));
    if (!grown) {
        m_error = true;
        return false;
    }
    m_data = grown;
    m_limit = int32_t(capacity);
    return true;
}

uint8_t* BigEndianWriter::room(int64_t count)
{
    if (!reserve(count))
        return nullptr;
    uint8_t* at = m_data + m_position;
    m_position += count;
    // Only ever raises the size, so endRecord() can step back and patch a header without cutting
    // off the bytes behind it.
    if (m_position > m_size)
        m_size = int32_t(m_position);
    return at;
}

bool BigEndianWriter::writeU8(uint32_t value)
{
    uint8_t* at = room(1);
    if (at)
        at[0] = uint8_t(value);
    return at != nullptr;
}

bool BigEndianWriter::writeU16(uint32_t value)
{
    uint8_t* at = room(2);
    if (at) {
        at[0] = uint8_t(value >> 8);
        at[1] = uint8_t(value);
    }
    return at != nullptr;
}

bool BigEndianWriter::writeU32(uint32_t value)
{
    uint8_t* at = room(4);
    if (at) {
        at[0] = uint8_t(value >> 24);
        at[1] = uint8_t(value >> 16);
        at[2] = uint8_t(value >> 8);
        at[3] = uint8_t(value);
    }
    return at != nullptr;
}

bool BigEndianWriter::writeDouble(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return writeU32(uint32_t(bits >> 32)) && writeU32(uint32_t(bits));
}

bool BigEndianWriter::writeBytes(const void* bytes, int64_t count)
{
    uint8_t* at = room(count);
    if (at && count)
        std::memcpy(at, bytes, size_t(count));
    return at != nullptr;
}

bool BigEndianWriter::writeString(std::string_view text, int32_t form)
{
    if (form == kShortString) {
        // Tested before the length is written, so a text over 65535 bytes leaves no stray length
        // in the buffer.
        if (text.size() > 0xFFFF) {
            m_error = true;
            return false;
        }
        return writeU16(uint32_t(text.size())) && writeBytes(text.data(), int64_t(text.size()));
    }
    if (form == kLongString) {
        if (text.size() > uint64_t(kMaxCapacity)) {
            m_error = true;
            return false;
        }
        return writeU32(uint32_t(text.size())) && writeBytes(text.data(), int64_t(text.size()));
    }
    return false;
}

// Reserves the header as zeros, 2 bytes or 6 in the long form, since the length is not yet known.
// There is one set of record fields, so a record must be ended before the next begins.
void BigEndianWriter::beginRecord(int32_t tag, bool longForm)
{
    m_recordTag = tag;
    m_recordStart = m_position;
    m_longForm = longForm;
    writeU16(0);
    if (longForm)
        writeU32(0);
}

bool BigEndianWriter::endRecord()
{
    if (m_error)
        return false;
    const int64_t end = m_position;
    const int64_t length = end - m_recordStart - (m_longForm ? 6 : 2);
    // 63 in the low six bits marks the long form, so a short record holds at most 62 bytes.
    if (!m_longForm && length >= 63) {
        m_error = true;
        return false;
    }
    m_position = m_recordStart;
    bool ok;
    if (m_longForm)
        ok = writeU16(uint32_t(m_recordTag) * 64 + 63) && writeU32(uint32_t(length));
    else
        ok = writeU16(uint32_t(m_recordTag) * 64 | uint32_t(length));
    m_position = end;
    return ok;
}

const uint8_t* BigEndianWriter::take(int64_t count)
{
    const uint8_t* at = nullptr;
    // Pointer and limit come from a single call to the source, so they belong to the same buffer.
    // The pointer returned holds only until the source is next asked.
    const Followed now = m_source ? followed() : Followed { m_data, m_limit };
    // Subtracting from the limit, rather than adding count to the position, keeps a huge count
    // from overflowing.
    if (!m_error && count >= 0 && m_position <= now.limit && count <= now.limit - m_position)
        at = now.data + m_position;
    else
        m_error = true;
    m_position += count;
    return at;
}

uint32_t BigEndianWriter::readU8()
{
    const uint8_t* at = take(1);
    return at ? at[0] : 0;
}

uint32_t BigEndianWriter::readU16()
{
    const uint8_t* at = take(2);
    return at ? uint32_t(at[0]) << 8 | at[1] : 0;
}

uint32_t BigEndianWriter::readU32()
{
    const uint8_t* at = take(4);
    return at ? uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3] : 0;
}

double BigEndianWriter::readDouble()
{
    // Two statements fix the order of the reads; inside one expression the low word could be read
    // first.
    const uint64_t high = readU32();
    const uint64_t low = readU32();
    return std::bit_cast<double>(high << 32 | low);
}

std::string BigEndianWriter::readString(int32_t form)
{
    const int64_t length = form == kShortString ? int64_t(readU16()) : int64_t(readU32());
    // If reading the length failed, the length is 0 and the flag is set, so take() answers null
    // and the result is empty.
    const uint8_t* at = take(length);
    if (!at)
        return std::string();
    return std::string(reinterpret_cast<const char*>(at), size_t(length));
}

int32_t BigEndianWriter::readRecordHeader(int64_t& length)
{
    if (m_error)
        return -1;
    const uint32_t header = readU16();
    length = header & 0x3F;
    if (length == 0x3F)
        length = readU32();
    return m_error ? -1 : int32_t(header >> 6);
}

} // namespace tvmplus
