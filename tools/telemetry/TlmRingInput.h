// tools/telemetry/TlmRingInput.h
//
// TlmRingInput: the stream's receive buffer, a ring of bytes from the
// profiling host read one top-level object at a time. A value that has
// not arrived whole is rolled back (bytes and table numbering) and read
// again when more bytes come; the ring doubles when one such value fills
// it. Malformed input breaks the ring for good: later bytes are never read.
#pragma once

#include "tools/telemetry/TlmInput.h"

#include <cstdint>
#include <vector>

class TlmObject;

class TlmRingOwner {
public:
    virtual ~TlmRingOwner() = default;
    // The ring is full: read what it holds.
    virtual void ringFull() = 0;
};

class TlmRingInput final : public TlmInput {
public:
    TlmRingInput(TlmCodecContext* context, uint32_t capacity, TlmRingOwner* owner);

    uint32_t read(uint8_t* bytes, uint32_t length) override;
    uint32_t available() override { return m_unread; }
    void append(const uint8_t* bytes, uint32_t length);
    // The next top-level object, retained once for the caller; false when
    // none is complete (other top-level values are skipped).
    bool readMessage(TlmObject*& object);
    void grow();

    bool isBroken() const { return m_broken; }
    uint32_t capacity() const { return uint32_t(m_buffer.size()); }

private:
    std::vector<uint8_t> m_buffer;
    uint32_t m_readPosition = 0;
    uint32_t m_writePosition = 0;
    uint32_t m_unread = 0;
    TlmRingOwner* m_owner;
    uint32_t m_savedReadPosition = 0;
    uint32_t m_savedUnread = 0;
    bool m_broken = false;
};
