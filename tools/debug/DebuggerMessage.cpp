// tools/debug/DebuggerMessage.cpp
#include "tools/debug/DebuggerMessage.h"

#include <cstdlib>
#include <cstring>

#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

// Serializes fields into the payload, with each append passing through appendBytes, where a
// failure is recorded. Shifting makes the byte order independent of the machine: 0x1234 is written
// as 34 12.
void DebuggerMessage::appendLittleEndian(uint64_t value, int bytes)
{
    uint8_t buffer[8];
    for (int i = 0; i < bytes; ++i)
        buffer[i] = uint8_t(value >> (8 * i));
    appendBytes(buffer, size_t(bytes));
}

void DebuggerMessage::appendByte(uint8_t value)
{
    appendBytes(&value, 1);
}

void DebuggerMessage::appendUInt16(uint16_t value)
{
    appendLittleEndian(value, 2);
}

void DebuggerMessage::appendUInt32(uint32_t value)
{
    appendLittleEndian(value, 4);
}

void DebuggerMessage::appendUInt64(uint64_t value)
{
    appendLittleEndian(value, 8);
}

void DebuggerMessage::appendBytes(const void* bytes, size_t count)
{
    // The flag is never set back to true, so a later, smaller append that fits cannot hide the
    // gap.
    if (!m_payload.append(bytes, count))
        m_complete = false;
}

void DebuggerMessage::appendString(const char* text)
{
    if (text)
        appendBytes(text, std::strlen(text));
    appendByte(0);
}

void DebuggerMessage::appendValueText(ScriptAtom value)
{
    if (!value.isText()) {
        appendByte(0);
        return;
    }
    // The copy belongs to this method and is released with free once its bytes are in the payload.
    char* text = value.copyUTF8Text();
    appendString(text);
    std::free(text);
}

void DebuggerMessage::appendVMString(tvmplus::String* text)
{
    if (!text || text->isEmpty()) {
        appendByte(0);
        return;
    }
    // The UTF-8 copy must outlive the append, which reads from its buffer.
    tvmplus::StringUtf8Copy utf8(text);
    appendString(utf8.c_str());
}
