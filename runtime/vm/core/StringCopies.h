// runtime/vm/core/StringCopies.h
//
// Temporary terminated copies of a String's text for code outside the VM
// (the platform, the regular-expression engine) that needs UTF-8 or UTF-16.
// They live on the native stack; each holds a collector allocation that
// only the stack refers to and frees it when it goes. An empty or null
// source uses a shared static empty text.
#pragma once

#include <cstdint>

namespace tvmplus {

class String;

// NUL-terminated UTF-8. Unpaired surrogates become U+FFFD.
class StringUtf8Copy {
public:
    explicit StringUtf8Copy(String* s);
    ~StringUtf8Copy();
    StringUtf8Copy(const StringUtf8Copy&) = delete;
    StringUtf8Copy& operator=(const StringUtf8Copy&) = delete;

    const char* c_str() const { return m_text; }
    int32_t length() const { return m_length; } // bytes, without the NUL

private:
    char* m_text;
    int32_t m_length = 0;
    void* m_buffer = nullptr;
};

// Zero-terminated UTF-16 units.
class StringUtf16Copy {
public:
    explicit StringUtf16Copy(const String* s);
    ~StringUtf16Copy();
    StringUtf16Copy(const StringUtf16Copy&) = delete;
    StringUtf16Copy& operator=(const StringUtf16Copy&) = delete;

    const char16_t* units() const { return m_units; }
    int32_t length() const { return m_length; }

private:
    char16_t* m_units;
    int32_t m_length = 0;
    void* m_buffer = nullptr;
};

// A UTF-8 copy with conversions between character indexes of the String
// (UTF-16 units: a four-byte sequence counts two) and byte offsets. Walks
// forward from the last position asked, so a forward scan costs one pass in
// total. The two conversions are inverse on character boundaries.
class Utf8PositionCache {
public:
    explicit Utf8PositionCache(String* s);
    // Over a UTF-8 form of s that the caller keeps alive and unchanged.
    Utf8PositionCache(String* s, const char* utf8, int32_t length);

    const char* bytes() const { return m_bytes; }
    int32_t length() const { return m_length; } // bytes, without the NUL
    int32_t toByteOffset(int32_t index);
    int32_t toCharIndex(int32_t offset);

private:
    StringUtf8Copy m_own; // empty when the text is borrowed
    const char* m_bytes;
    int32_t m_length;
    int32_t m_cachedIndex = 0;
    int32_t m_cachedOffset = 0;
    bool m_oneBytePerChar;
};

} // namespace tvmplus
