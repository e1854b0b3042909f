// tools/telemetry/TlmMemoryStream.h
//
// TlmMemoryStream: a byte buffer that is at once a byte-array value, an
// input and an output. Over caller-owned bytes it is borrowed: it never
// grows, drops writes that do not fit, and is written as a byte array
// without being kept (the owner's bytes, typically around a local object).
#pragma once

#include "tools/telemetry/TlmInput.h"
#include "tools/telemetry/TlmOutput.h"
#include "tools/telemetry/TlmValue.h"

#include <cstdint>

class TlmMemoryStream final : public TlmValue, public TlmInput, public TlmOutput {
public:
    explicit TlmMemoryStream(TlmCodecContext* context);
    TlmMemoryStream(const uint8_t* bytes, uint32_t size);
    ~TlmMemoryStream() override;

    void write(const uint8_t* bytes, uint32_t length) override;
    void flush() override { }
    uint32_t read(uint8_t* bytes, uint32_t length) override;
    uint32_t available() override { return m_length - m_readPosition; }
    bool isBorrowed() const { return !m_owned; }

    const uint8_t* data() const { return m_buffer; }
    uint32_t length() const { return m_length; }
    void clear();
    void setReadPosition(uint32_t position);

private:
    uint8_t* m_buffer = nullptr;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
    uint32_t m_readPosition = 0;
    uint32_t m_writePosition = 0;
    bool m_owned = true;
};
