// net/mediaserver/tests/WireText.h
//
// The media-server wire forms as the tests and the in-tree servers write
// and log them: bytes as hex text, big-endian 16- and 32-bit lengths, and
// texts behind a 16-bit length.
#pragma once

#include <cstddef>
#include <string>

namespace mediaserver_wire {

inline std::string hexOf(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string u16(size_t value)
{
    return { char((value >> 8) & 0xFF), char(value & 0xFF) };
}

inline std::string u32(size_t value)
{
    return u16(value >> 16) + u16(value & 0xFFFF);
}

inline std::string text16(const std::string& value)
{
    return u16(value.size()) + value;
}

} // namespace mediaserver_wire
