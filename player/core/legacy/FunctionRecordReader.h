// player/core/legacy/FunctionRecordReader.h
//
// FunctionRecordReader: reads a legacy function record (little-endian
// integers and NUL-terminated names). It never reads past the record: a read
// beyond the end marks the reader exhausted and yields zeros or an empty
// name.
#pragma once

#include <cstdint>
#include <string>

class FunctionRecordReader {
public:
    FunctionRecordReader(const uint8_t* bytes, int32_t length)
        : m_bytes(bytes)
        , m_length(bytes && length > 0 ? length : 0)
    {
    }

    uint8_t u8()
    {
        if (m_position >= m_length) {
            m_exhausted = true;
            return 0;
        }
        return m_bytes[m_position++];
    }
    uint16_t u16()
    {
        const uint16_t low = u8();
        return uint16_t(low | (uint16_t(u8()) << 8));
    }
    // The name up to its NUL; a name running past the end is exhausted.
    std::string name()
    {
        std::string text;
        while (m_position < m_length && m_bytes[m_position])
            text += char(m_bytes[m_position++]);
        if (m_position >= m_length)
            m_exhausted = true;
        else
            ++m_position;
        return text;
    }
    int32_t position() const { return m_position; }
    int32_t remaining() const { return m_length - m_position; }
    bool exhausted() const { return m_exhausted; }

private:
    const uint8_t* m_bytes;
    int32_t m_length;
    int32_t m_position = 0;
    bool m_exhausted = false;
};
