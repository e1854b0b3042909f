// runtime/vm/core/TextWriter.h
//
// TextWriter: the VM's text output, used for the console (verbose traces,
// cache reports) and later for messages and stack traces. It writes to a
// TextOutputStream the host supplies; without one, output is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvmplus {

class TextOutputStream {
public:
    virtual ~TextOutputStream() = default;
    virtual void write(const char* bytes, size_t length) = 0;
};

class TextWriter {
public:
    TextWriter() = default;
    explicit TextWriter(TextOutputStream* stream) : m_stream(stream) {}

    void setStream(TextOutputStream* stream) { m_stream = stream; }
    TextOutputStream* stream() const { return m_stream; }

    TextWriter& write(const char* text);
    TextWriter& write(const char* bytes, size_t length);
    TextWriter& writeChar(char c) { return write(&c, 1); }
    // The value as 16 upper-case hexadecimal digits.
    TextWriter& writeHex64(uint64_t value);

private:
    TextOutputStream* m_stream = nullptr;
};

} // namespace tvmplus
