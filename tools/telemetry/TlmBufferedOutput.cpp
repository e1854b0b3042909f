// tools/telemetry/TlmBufferedOutput.cpp
#include "tools/telemetry/TlmBufferedOutput.h"

#include "tools/telemetry/TlmCodecContext.h"
#include "tools/telemetry/TlmWriteRefs.h"

#include <algorithm>
#include <cstring>

TlmBufferedOutput::TlmBufferedOutput(TlmCodecContext* context, uint32_t length, TlmSink& sink)
    : TlmOutput(context)
    , m_buffer(std::clamp(length, kMinLength, kMaxLength))
    , m_requested(length)
    , m_sink(sink)
{
}

void TlmBufferedOutput::write(const uint8_t* bytes, uint32_t length)
{
    if (capacity() - m_pending >= length) {
        std::memcpy(m_buffer.data() + m_pending, bytes, length);
        m_pending += length;
        return;
    }
    if (m_pending) {
        m_sink.send(m_buffer.data(), m_pending);
        m_pending = 0;
    }
    if (length > capacity()) {
        m_sink.send(bytes, length);
        return;
    }
    std::memcpy(m_buffer.data(), bytes, length);
    m_pending = length;
}

void TlmBufferedOutput::flush()
{
    if (TlmCodecContext* c = context(); c && c->writeRefs)
        c->writeRefs->clearObjects();
}

void TlmBufferedOutput::setBufferLength(uint32_t length)
{
    m_requested = length;
    const uint32_t wanted = std::clamp(length, kMinLength, kMaxLength);
    if (wanted == capacity())
        return;
    if (m_pending && m_pending >= wanted) {
        m_sink.send(m_buffer.data(), m_pending);
        m_pending = 0;
    }
    std::vector<uint8_t> buffer(wanted);
    std::memcpy(buffer.data(), m_buffer.data(), m_pending);
    m_buffer.swap(buffer);
}
