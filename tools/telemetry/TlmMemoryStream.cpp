// tools/telemetry/TlmMemoryStream.cpp
#include "tools/telemetry/TlmMemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

TlmMemoryStream::TlmMemoryStream(TlmCodecContext* context)
    : TlmInput(context)
    , TlmOutput(context)
{
}

TlmMemoryStream::TlmMemoryStream(const uint8_t* bytes, uint32_t size)
    : TlmInput(nullptr)
    , TlmOutput(nullptr)
    , m_buffer(const_cast<uint8_t*>(bytes))
    , m_length(size)
    , m_capacity(size)
    , m_readPosition(size)
    , m_writePosition(size)
    , m_owned(false)
{
}

TlmMemoryStream::~TlmMemoryStream()
{
    if (m_owned)
        std::free(m_buffer);
}

void TlmMemoryStream::write(const uint8_t* bytes, uint32_t length)
{
    if (length == 0)
        return;
    const uint64_t needed = uint64_t(m_writePosition) + length;
    if (needed >= m_capacity && m_owned) {
        if (needed >= 0xFFFFFFFFu)
            throw std::bad_alloc();
        uint64_t grown = uint64_t(m_capacity) * 2 + 2;
        const uint32_t capacity = uint32_t(std::min<uint64_t>(std::max(needed, grown), 0xFFFFFFFEu));
        auto* buffer = static_cast<uint8_t*>(std::realloc(m_buffer, capacity));
        if (!buffer)
            throw std::bad_alloc();
        m_buffer = buffer;
        m_capacity = capacity;
    }
    if (needed > m_capacity)
        return;
    std::memcpy(m_buffer + m_writePosition, bytes, length);
    m_writePosition += length;
    if (m_writePosition > m_length)
        m_length = m_writePosition;
}

uint32_t TlmMemoryStream::read(uint8_t* bytes, uint32_t length)
{
    const uint32_t n = std::min(length, available());
    if (n)
        std::memcpy(bytes, m_buffer + m_readPosition, n);
    m_readPosition += n;
    return n;
}

void TlmMemoryStream::clear()
{
    m_length = m_readPosition = m_writePosition = 0;
    count = 0;
}

void TlmMemoryStream::setReadPosition(uint32_t position)
{
    m_readPosition = std::min(position, m_length);
    resetMarker();
}
