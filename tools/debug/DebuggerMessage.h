// tools/debug/DebuggerMessage.h
//
// DebuggerMessage: one message of the player to the debugger host, built
// field by field: its type and its payload. Integers are little-endian;
// strings end with one 0 byte, and an absent string is that 0 byte alone.
// The session writes the frame (payload length, type, payload) when it
// sends the message, so the length is known before the payload is written.
//
// A text is written up to its first NUL character: the host reads a string
// up to its 0 byte, and the fields after it must stay where it expects them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/objects/ScriptAtom.h"
#include "tools/debug/DataRecorder.h"

namespace tvmplus {
class String;
}

class DebuggerMessage {
public:
    explicit DebuggerMessage(uint32_t type)
        : m_type(type)
    {
    }

    void appendByte(uint8_t value);
    void appendUInt16(uint16_t value);
    void appendUInt32(uint32_t value);
    void appendUInt64(uint64_t value);
    void appendBytes(const void* bytes, size_t count);
    // Null: the single 0 byte.
    void appendString(const char* text);
    // The text as UTF-8; null or empty: the single 0 byte.
    // A legacy string or name as its UTF-8 text; any other value a single
    // 0 byte.
    void appendValueText(ScriptAtom value);
    void appendVMString(tvmplus::String* text);

    uint32_t type() const { return m_type; }
    const DataRecorder& payload() const { return m_payload; }
    // False once an append did not fit (the message is then not sent).
    bool isComplete() const { return m_complete; }

private:
    void appendLittleEndian(uint64_t value, int bytes);

    uint32_t m_type;
    DataRecorder m_payload;
    bool m_complete = true;
};
