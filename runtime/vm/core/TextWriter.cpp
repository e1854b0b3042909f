// runtime/vm/core/TextWriter.cpp
#include "runtime/vm/core/TextWriter.h"

#include <cstring>

namespace tvmplus {

TextWriter& TextWriter::write(const char* text) { return write(text, std::strlen(text)); }

TextWriter& TextWriter::write(const char* bytes, size_t length)
{
    if (m_stream && length)
        m_stream->write(bytes, length);
    return *this;
}

TextWriter& TextWriter::writeHex64(uint64_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[16];
    for (int i = 15; i >= 0; --i) {
        text[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    return write(text, sizeof text);
}

} // namespace tvmplus
