// tools/debug/DebuggerCommandReader.cpp
#include "tools/debug/DebuggerCommandReader.h"

#include <cstring>

// Decodes a command's fields from a borrowed byte array, with the integer reads all passing
// through one bounds check. The bytes 34 12 read as 0x1234. A short read moves the cursor to the
// end, so later integer reads fail as well instead of picking up misaligned leftovers.
uint64_t DebuggerCommandReader::readLittleEndian(int bytes)
{
    if (remaining() < size_t(bytes)) {
        m_position = m_length;
        m_error = true;
        return 0;
    }
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t(m_bytes[m_position + size_t(i)]) << (8 * i);
    m_position += size_t(bytes);
    return value;
}

bool DebuggerCommandReader::readString(std::string& text)
{
    text.clear();
    if (remaining() == 0) {
        m_error = true;
        return false;
    }
    const uint8_t* start = m_bytes + m_position;
    const void* end = std::memchr(start, 0, remaining());
    // An unterminated string still counts as present, hence true with the error flag set.
    if (!end) {
        text.assign(reinterpret_cast<const char*>(start), remaining());
        m_position = m_length;
        m_error = true;
        return true;
    }
    const size_t count = size_t(static_cast<const uint8_t*>(end) - start);
    text.assign(reinterpret_cast<const char*>(start), count);
    m_position += count + 1;
    return true;
}
