// tools/debug/DebuggerCommandReader.h
//
// DebuggerCommandReader: the read cursor over one command of the debugger
// host (its code, then its fields in order). The cursor never passes the
// end: a field read past it yields 0, or an absent string, and sets the
// error flag; the command still runs with those values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class DebuggerCommandReader {
public:
    DebuggerCommandReader(const uint8_t* bytes, size_t length)
        : m_bytes(bytes)
        , m_length(length)
    {
    }

    uint8_t readByte() { return uint8_t(readLittleEndian(1)); }
    uint16_t readUInt16() { return uint16_t(readLittleEndian(2)); }
    uint32_t readUInt32() { return uint32_t(readLittleEndian(4)); }
    uint64_t readUInt64() { return readLittleEndian(8); }
    // The bytes up to the next 0 byte (consumed with it); false, with an
    // empty text, for an absent string (no bytes left). A string without
    // its 0 byte runs to the end and sets the error flag.
    bool readString(std::string& text);

    bool hasError() const { return m_error; }
    size_t remaining() const { return m_length - m_position; }

private:
    uint64_t readLittleEndian(int bytes);

    const uint8_t* m_bytes;
    size_t m_length;
    size_t m_position = 0;
    bool m_error = false;
};
