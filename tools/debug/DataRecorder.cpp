// tools/debug/DataRecorder.cpp
#include "tools/debug/DataRecorder.h"

#include <cstring>

// Holds its bytes contiguously from the start of one block: append writes behind the current
// length and moves to a larger block when needed, while consume shifts the rest to the front.
DataRecorder::DataRecorder()
    : m_data(new uint8_t[kInitialCapacity]())
    , m_capacity(kInitialCapacity)
{
}

bool DataRecorder::append(const void* bytes, size_t count)
{
    if (count == 0)
        return true;
    const uint64_t needed = uint64_t(m_length) + uint64_t(count);
    // The count is also tested alone because a huge one could wrap the 64-bit sum.
    if (count > uint64_t(kMaxCapacity) || needed > uint64_t(kMaxCapacity))
        return false;
    if (needed > uint64_t(m_capacity)) {
        // With 1000 bytes held, appending 100 that do not fit asks for 100 + 2000 + 8192 = 10292.
        uint64_t grown = uint64_t(count) + 2 * uint64_t(m_length) + 8192;
        if (grown > uint64_t(kMaxCapacity))
            grown = uint64_t(kMaxCapacity);
        std::unique_ptr<uint8_t[]> storage(new uint8_t[grown]());
        std::memcpy(storage.get(), m_data.get(), size_t(m_capacity));
        m_data = std::move(storage);
        m_capacity = int32_t(grown);
    }
    std::memcpy(m_data.get() + m_length, bytes, count);
    m_length = int32_t(needed);
    return true;
}

void DataRecorder::clear()
{
    std::memset(m_data.get(), 0, size_t(m_capacity));
    m_length = 0;
}

void DataRecorder::consume(size_t count)
{
    if (count >= size_t(m_length)) {
        m_length = 0;
        return;
    }
    // The two areas may overlap, which memcpy does not allow.
    std::memmove(m_data.get(), m_data.get() + count, size_t(m_length) - count);
    m_length -= int32_t(count);
}
