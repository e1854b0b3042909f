// player/movie/natives/URLStreamBuffer.cpp
#include "player/movie/natives/URLStreamBuffer.h"

#include <cstring>
#include <limits>
#include <new>

namespace tvmplus {

namespace {

// Read bytes are dropped from the front once they are this many and half
// of the store.
constexpr size_t kCompactAfter = 64 * 1024;

} // namespace

void URLStreamBuffer::read(void* dst, uint32_t count)
{
    checkAvailable(count);
    std::memcpy(dst, m_bytes.data() + m_read, count);
    m_read += count;
    if (m_read == m_bytes.size()) {
        m_bytes.clear();
        m_read = 0;
    } else if (m_read >= kCompactAfter && m_read * 2 >= m_bytes.size()) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(m_read));
        m_read = 0;
    }
}

bool URLStreamBuffer::append(const uint8_t* bytes, uint32_t count)
{
    if (uint64_t(storedCount()) + count > std::numeric_limits<uint32_t>::max())
        return false;
    try {
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void URLStreamBuffer::discard()
{
    m_bytes.clear();
    m_read = 0;
}

} // namespace tvmplus
