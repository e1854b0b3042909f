// tools/telemetry/TlmRingInput.cpp
#include "tools/telemetry/TlmRingInput.h"

#include "tools/telemetry/TlmCodecContext.h"
#include "tools/telemetry/TlmObject.h"
#include "tools/telemetry/TlmReadRefs.h"

#include <algorithm>
#include <cstring>

TlmRingInput::TlmRingInput(TlmCodecContext* context, uint32_t capacity, TlmRingOwner* owner)
    : TlmInput(context)
    , m_buffer(std::max<uint32_t>(capacity, 16))
    , m_owner(owner)
{
}

uint32_t TlmRingInput::read(uint8_t* bytes, uint32_t length)
{
    if (m_unread < length)
        return 0;
    const uint32_t cap = capacity();
    const uint32_t first = std::min(length, cap - m_readPosition);
    std::memcpy(bytes, m_buffer.data() + m_readPosition, first);
    std::memcpy(bytes + first, m_buffer.data(), length - first);
    m_readPosition = (m_readPosition + length) % cap;
    m_unread -= length;
    return length;
}

void TlmRingInput::append(const uint8_t* bytes, uint32_t length)
{
    while (length > 0 && !m_broken) {
        const uint32_t cap = capacity();
        const uint32_t room = cap - m_unread;
        const uint32_t n = std::min(length, room);
        const uint32_t first = std::min(n, cap - m_writePosition);
        std::memcpy(m_buffer.data() + m_writePosition, bytes, first);
        std::memcpy(m_buffer.data(), bytes + first, n - first);
        m_writePosition = (m_writePosition + n) % cap;
        m_unread += n;
        bytes += n;
        length -= n;
        if (length == 0)
            return;
        if (m_owner)
            m_owner->ringFull();
        if (m_unread == capacity())
            m_broken = true;
    }
}

bool TlmRingInput::readMessage(TlmObject*& object)
{
    object = nullptr;
    TlmReadRefs* refs = inputContext() ? inputContext()->readRefs : nullptr;
    if (refs)
        refs->mark();
    m_savedReadPosition = m_readPosition;
    m_savedUnread = m_unread;
    bool committed = false;
    while (!object && !m_broken && m_unread > 0) {
        const uint8_t marker = peekMarker();
        TlmObject* read = nullptr;
        if (marker == 10) {
            read = readObject();
            if (read)
                read->retain();
        } else {
            skipValue();
        }
        if (error() == kMalformed || error() == kOutOfMemory)
            m_broken = true;
        if (!error()) {
            if (refs)
                refs->mark();
            m_savedReadPosition = m_readPosition;
            m_savedUnread = m_unread;
            committed = true;
            object = read;
        } else {
            if (read)
                read->release();
            if (refs)
                refs->rollback();
            m_readPosition = m_savedReadPosition;
            m_unread = m_savedUnread;
            resetMarker();
            forgetOpenContainers();
            if (refs)
                refs->clearObjects();
            break;
        }
        if (refs)
            refs->clearObjects();
    }
    if (!committed && !m_broken && m_unread == capacity())
        grow();
    if (!m_broken)
        clearError();
    return object != nullptr;
}

void TlmRingInput::grow()
{
    std::vector<uint8_t> buffer(size_t(capacity()) * 2);
    const uint32_t cap = capacity();
    for (uint32_t i = 0; i < m_unread; ++i)
        buffer[i] = m_buffer[(m_readPosition + i) % cap];
    m_buffer.swap(buffer);
    m_readPosition = 0;
    m_writePosition = m_unread;
}
