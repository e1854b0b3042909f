// tools/movie/BitWriter.cpp
#include "tools/movie/BitWriter.h"

#include <bit>
#include <string>

namespace qmvwriter {

uint32_t unsignedBits(uint64_t v)
{
    return uint32_t(std::bit_width(v));
}

uint32_t signedBits(int64_t v)
{
    if (v == 0)
        return 0;
    // A negative value needs the bits of its complement plus the sign bit.
    const uint64_t magnitude = v < 0 ? ~uint64_t(v) : uint64_t(v);
    return uint32_t(std::bit_width(magnitude)) + 1;
}

void BitWriter::u8(uint32_t v)
{
    if (v > 0xFF)
        throw EncodeError("the value " + std::to_string(v) + " does not fit in 8 bits");
    flush();
    m_bytes.push_back(uint8_t(v));
}

void BitWriter::u16(uint32_t v)
{
    if (v > 0xFFFF)
        throw EncodeError("the value " + std::to_string(v) + " does not fit in 16 bits");
    flush();
    m_bytes.push_back(uint8_t(v));
    m_bytes.push_back(uint8_t(v >> 8));
}

void BitWriter::s16(int32_t v)
{
    if (v < INT16_MIN || v > INT16_MAX)
        throw EncodeError("the value " + std::to_string(v) + " does not fit in a signed 16-bit field");
    u16(uint32_t(v) & 0xFFFF);
}

void BitWriter::u32(uint64_t v)
{
    if (v > UINT32_MAX)
        throw EncodeError("the value " + std::to_string(v) + " does not fit in 32 bits");
    flush();
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(uint8_t(v >> (8 * i)));
}

void BitWriter::bytes(std::span<const uint8_t> data)
{
    flush();
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void BitWriter::bytes(std::string_view data)
{
    flush();
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void BitWriter::string(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        throw EncodeError("a NUL-terminated text cannot hold a NUL byte");
    bytes(text);
    m_bytes.push_back(0);
}

void BitWriter::encodedU32(uint32_t v)
{
    flush();
    do {
        const uint32_t group = v & 0x7F;
        v >>= 7;
        m_bytes.push_back(uint8_t(group | (v ? 0x80 : 0)));
    } while (v);
}

void BitWriter::bits(uint64_t value, uint32_t count)
{
    if (count > 32 || (count < 64 && (value >> count) != 0))
        throw EncodeError(
            "the value " + std::to_string(value) + " does not fit in " + std::to_string(count) + " bits");
    for (uint32_t i = count; i-- > 0;) {
        m_pending |= uint32_t((value >> i) & 1) << (7 - m_pendingCount);
        if (++m_pendingCount == 8) {
            m_bytes.push_back(uint8_t(m_pending));
            m_pending = 0;
            m_pendingCount = 0;
        }
    }
}

void BitWriter::signedBits(int64_t value, uint32_t count)
{
    if (count > 32 || (value != 0 && qmvwriter::signedBits(value) > count))
        throw EncodeError("the value " + std::to_string(value) + " does not fit in " + std::to_string(count)
            + " signed bits");
    bits(count ? uint64_t(value) & ((uint64_t(1) << count) - 1) : 0, count);
}

void BitWriter::flush()
{
    if (m_pendingCount == 0)
        return;
    m_bytes.push_back(uint8_t(m_pending));
    m_pending = 0;
    m_pendingCount = 0;
}

std::vector<uint8_t> BitWriter::take()
{
    flush();
    return std::move(m_bytes);
}

} // namespace qmvwriter
