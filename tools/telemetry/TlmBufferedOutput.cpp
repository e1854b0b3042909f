// tools/telemetry/TlmBufferedOutput.cpp
#include "tools/telemetry/TlmBufferedOutput.h"

#include "tools/telemetry/TlmCodecContext.h"
#include "tools/telemetry/TlmWriteRefs.h"

#include <algorithm>
#include <cstring>

// Gathers encoded bytes in a buffer of 256 to 1048576 bytes and passes them to the sink in the
// order written, with setWindow() marking how far the buffer is filled.
TlmBufferedOutput::TlmBufferedOutput(TlmCodecContext* context, uint32_t length, TlmSink& sink)
    : TlmOutput(context)
    , m_buffer(std::clamp(length, kMinLength, kMaxLength))
    , m_requested(length)
    , m_sink(sink)
{
    setWindow(0);
}

void TlmBufferedOutput::write(const uint8_t* bytes, uint32_t length)
{
    uint32_t pending = this->pending();
    if (capacity() - pending >= length) {
        std::memcpy(m_buffer.data() + pending, bytes, length);
        setWindow(pending + length);
        return;
    }
    if (pending) {
        m_sink.send(m_buffer.data(), pending);
        pending = 0;
    }
    // With a capacity of 256, a write of 256 still goes into the emptied buffer and 257 are sent
    // directly; the pending bytes went first, so order holds.
    if (length > capacity()) {
        setWindow(0);
        m_sink.send(bytes, length);
        return;
    }
    std::memcpy(m_buffer.data(), bytes, length);
    setWindow(length);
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
    uint32_t pending = this->pending();
    // Shrinking from 1024 to 256 with 300 pending sends them; 100 would move to the new buffer.
    if (pending && pending >= wanted) {
        m_sink.send(m_buffer.data(), pending);
        pending = 0;
    }
    std::vector<uint8_t> buffer(wanted);
    std::memcpy(buffer.data(), m_buffer.data(), pending);
    m_buffer.swap(buffer);
    // Until this call the cursor and limit still point into the old storage.
    setWindow(pending);
}
