// runtime/vm/core/StringBuffer.h
//
// StringBuffer: a growable byte buffer on the collected heap, the stream a
// TextWriter fills when the text is to become a String. It lives where its
// user does (on the stack, mostly) and gives its buffer back when destroyed.
//
// Invariants:
//  1. Once anything has been written, the buffer holds length() bytes
//     followed by a NUL; before that there is no buffer and c_str() is "".
//  2. length() stays below 2^31, the longest text a String can hold; a
//     write beyond that is the too-large allocation stop.
//  3. The buffer is pointer-free and referenced only from here: a buffer on
//     the stack is kept alive by the stack scan, one inside a collected
//     object by that object's scan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vm/core/TextWriter.h"

namespace VHgc {
class GC;
}

namespace tvmplus {

class StringBuffer : public TextOutputStream {
public:
    explicit StringBuffer(VHgc::GC* gc)
        : m_gc(gc)
    {
    }
    ~StringBuffer() override;
    StringBuffer(const StringBuffer&) = delete;
    StringBuffer& operator=(const StringBuffer&) = delete;

    void write(const char* bytes, size_t length) override;
    void writeCString(const char* text) override;

    const char* c_str() const { return m_buffer ? m_buffer : ""; }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(c_str()); }
    int32_t length() const { return int32_t(m_length); }

private:
    void grow(uint64_t needed);

    VHgc::GC* m_gc;
    char* m_buffer = nullptr;
    uint32_t m_length = 0;
};

} // namespace tvmplus
