// tools/telemetry/TlmBufferedOutput.h
//
// TlmBufferedOutput: the telemetry stream's encoder output. Bytes gather in
// a buffer that the stream hands to its transport; a write that does not
// fit sends what is pending first, and one larger than the whole buffer
// goes straight to the sink. Its flush ends a top-level value: object
// references never reach into the next one.
#pragma once

#include "tools/telemetry/TlmOutput.h"

#include <cstdint>
#include <vector>

class TlmSink {
public:
    virtual ~TlmSink() = default;
    virtual void send(const uint8_t* bytes, uint32_t length) = 0;
};

class TlmBufferedOutput final : public TlmOutput {
public:
    static constexpr uint32_t kMinLength = 256;
    static constexpr uint32_t kMaxLength = 0x100000;

    TlmBufferedOutput(TlmCodecContext* context, uint32_t length, TlmSink& sink);

    void write(const uint8_t* bytes, uint32_t length) override;
    void flush() override;
    void setBufferLength(uint32_t length);

    uint32_t capacity() const { return uint32_t(m_buffer.size()); }
    uint32_t requestedLength() const { return m_requested; }
    uint32_t pending() const { return uint32_t(m_cursor - m_buffer.data()); }
    const uint8_t* buffer() const { return m_buffer.data(); }
    // The stream sends the pending bytes itself and then empties them.
    void clearPending() { m_cursor = m_buffer.data(); }

private:
    void setWindow(uint32_t pending)
    {
        m_cursor = m_buffer.data() + pending;
        m_limit = m_buffer.data() + m_buffer.size();
    }

    std::vector<uint8_t> m_buffer;
    uint32_t m_requested;
    TlmSink& m_sink;
};
