// runtime/vm/core/StringCopies.cpp
#include "runtime/vm/core/StringCopies.h"

#include <algorithm>
#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Utf8Codec.h"

namespace tvmplus {

namespace {

char g_emptyText[1] = { 0 };
char16_t g_emptyUnits[1] = { 0 };

// The byte length of the UTF-8 sequence its lead byte announces.
int32_t sequenceLength(uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 1; // a stray continuation byte: never in text we encoded
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

// The UTF-16 units a sequence of n bytes stands for: a four-byte sequence
// is a character beyond the 16-bit range, a surrogate pair in the String.
int32_t unitsOfSequence(int32_t n)
{
    return n == 4 ? 2 : 1;
}

} // namespace

StringUtf8Copy::StringUtf8Copy(String* s)
    : m_text(g_emptyText)
{
    if (!s || s->isEmpty())
        return;
    VHgc::GC* gc = VHgc::GC::getGC(s);
    const TextView v = s->view();
    if (v.wide) {
        // Up to three bytes per unit: the size is counted in 64 bits, and one
        // past the length limit is the too-large abort, as below.
        const int64_t n = utf16ToUtf8Length(v.wideUnits(), v.length);
        if (n >= INT32_MAX)
            VHgc::abortTooLargeAllocation();
        m_buffer = gc->alloc(size_t(n) + 1, 0);
        m_text = static_cast<char*>(m_buffer);
        // The units are read from s after the allocation, which may reap:
        // s stays in use across it, so a caller's last reference to a new
        // string (on the stack only) keeps it, and a collection may not
        // move text.
        const TextView after = s->view();
        utf16ToUtf8(after.wideUnits(), after.length, reinterpret_cast<uint8_t*>(m_text), int32_t(n));
        m_text[n] = 0;
        m_length = int32_t(n);
        return;
    }
    // 8-bit: every unit from 0x80 takes two bytes.
    int64_t extra = 0;
    if (!s->isSevenBit()) {
        for (int32_t i = 0; i < v.length; ++i)
            extra += v.narrowUnits()[i] >= 0x80;
        if (extra == 0)
            s->setSevenBit(); // the one place the bit is learnt after creation
    }
    const int64_t n = v.length + extra;
    if (n >= INT32_MAX)
        VHgc::abortTooLargeAllocation();
    m_buffer = gc->alloc(size_t(n) + 1, 0);
    m_text = static_cast<char*>(m_buffer);
    // Read from s after the allocation, as above: a pointer into the text
    // alone would not keep a string the allocation's reap finds unreferenced.
    const uint8_t* in = s->view().narrowUnits();
    if (extra == 0) {
        std::memcpy(m_text, in, size_t(v.length));
    } else {
        auto* out = reinterpret_cast<uint8_t*>(m_text);
        for (int32_t i = 0; i < v.length; ++i) {
            const uint8_t b = in[i];
            if (b < 0x80) {
                *out++ = b;
            } else {
                *out++ = uint8_t(0xC0 | (b >> 6));
                *out++ = uint8_t(0x80 | (b & 0x3F));
            }
        }
    }
    m_text[n] = 0;
    m_length = int32_t(n);
}

StringUtf8Copy::~StringUtf8Copy()
{
    if (m_buffer)
        VHgc::GC::getGC(m_buffer)->freeObject(m_buffer);
}

StringUtf16Copy::StringUtf16Copy(const String* s)
    : m_units(g_emptyUnits)
{
    if (!s || s->isEmpty())
        return;
    const int32_t n = s->length();
    m_buffer = VHgc::GC::getGC(s)->alloc((size_t(n) + 1) * sizeof(char16_t), 0);
    m_units = static_cast<char16_t*>(m_buffer);
    copyUnits(s->chars(), m_units, n, s->width(), 1);
    m_units[n] = 0;
    m_length = n;
}

StringUtf16Copy::~StringUtf16Copy()
{
    if (m_buffer)
        VHgc::GC::getGC(m_buffer)->freeObject(m_buffer);
}

Utf8PositionCache::Utf8PositionCache(String* s)
    : m_own(s)
    , m_bytes(m_own.c_str())
    , m_length(m_own.length())
    , m_oneBytePerChar(m_length == (s ? s->length() : 0))
{
}

Utf8PositionCache::Utf8PositionCache(String* s, const char* utf8, int32_t length)
    : m_own(nullptr)
    , m_bytes(utf8)
    , m_length(length)
    , m_oneBytePerChar(m_length == (s ? s->length() : 0))
{
}

int32_t Utf8PositionCache::toByteOffset(int32_t index)
{
    if (index <= 0 || index >= m_length || m_oneBytePerChar)
        return index;
    if (index < m_cachedIndex) {
        m_cachedIndex = 0;
        m_cachedOffset = 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_bytes);
    int32_t units = m_cachedIndex;
    int32_t offset = m_cachedOffset;
    while (units < index && offset < m_length) {
        const int32_t n = sequenceLength(bytes[offset]);
        units += unitsOfSequence(n);
        offset += n;
    }
    // An index between the halves of a surrogate pair ends after the pair.
    offset = std::min(offset, m_length);
    m_cachedIndex = units;
    m_cachedOffset = offset;
    return offset;
}

int32_t Utf8PositionCache::toCharIndex(int32_t offset)
{
    if (offset <= 0 || m_oneBytePerChar)
        return offset;
    if (offset < m_cachedOffset) {
        m_cachedIndex = 0;
        m_cachedOffset = 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_bytes);
    int32_t position = m_cachedOffset;
    int32_t units = m_cachedIndex;
    while (position < offset && position < m_length) {
        const int32_t n = sequenceLength(bytes[position]);
        position += n;
        units += unitsOfSequence(n);
    }
    // Cache the sequence boundary reached, not `offset`: an offset inside a
    // sequence would make the next walk start mid-sequence.
    m_cachedIndex = units;
    m_cachedOffset = position;
    return units;
}

} // namespace tvmplus
