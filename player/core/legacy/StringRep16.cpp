// player/core/legacy/StringRep16.cpp
#include "player/core/legacy/StringRep16.h"

#include "player/core/CorePlayer.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/base/ConvertDoubleByteText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using VHgc::GC;

// Builds the immutable text behind legacy strings, converts it to and from bytes, and joins and
// compares it. Concatenation copies only the right part and links the left one, and flatten later
// merges such a chain into one buffer. The code-page flag, set for versions below 6, travels with
// the text and steers byte conversion, reads past the end and comparison. UTF-8 is made on first
// demand and kept with the string. Stored text ends in a zero unit, which the comparison loops
// rely on to stop.
StringRep16* StringRep16::fromChars(GC* gc, const char16_t* units, int32_t max, bool codePage)
{
    int32_t length = 0;
    while (length < max && units[length] != 0)
        ++length;
    // Sizes are checked in 64 bits; allocExtra aborts on what cannot exist.
    const uint64_t extra = (uint64_t(uint32_t(length)) + 1) * sizeof(char16_t);
    auto* string
        = new (gc, VHgc::AllocHasPointers | VHgc::AllocZero, size_t(extra)) StringRep16(length, codePage);
    std::memcpy(string->units(), units, size_t(length) * sizeof(char16_t));
    string->units()[length] = 0;
    return string;
}

namespace {

// Decodes UTF-8; a malformed sequence gives U+FFFD for its first byte.
// Code points above U+FFFF become surrogate pairs.
void decodeUtf8(const unsigned char* p, size_t n, std::vector<char16_t>& out)
{
    size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        // The lead byte's high bits tell how many bytes follow; 4 marks a byte that cannot start a
        // sequence. The test below also requires those bytes to lie inside the text, so the inner
        // loop cannot read past n.
        const unsigned need = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        bool good = need < 4 && n - i > need;
        // The mask drops the length bits of the lead byte. For E2 82 AC, need is 2 and the mask
        // 0x1F, leaving 2; the two following bytes add six bits each and give 0x20AC.
        uint32_t code = c & (0x7Fu >> need);
        for (unsigned k = 1; good && k <= need; ++k) {
            const unsigned b = p[i + k];
            good = (b & 0xC0) == 0x80;
            code = (code << 6) | (b & 0x3F);
        }
        if (!good || code > 0x10FFFF) {
            out.push_back(u'\uFFFD');
            // Only one byte is skipped, so a valid character right after a broken lead byte is
            // still decoded.
            ++i;
            continue;
        }
        if (code > 0xFFFF) {
            // The 20 bits left after the subtraction are split in halves: 0x1F600 leaves 0xF600,
            // which gives D83D and DE00.
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
        i += need + 1;
    }
}

} // namespace

// The version chooses the decoding: UTF-8 from 6 on, the code page below. Null and empty text
// share the player's one empty string.
StringRep16* StringRep16::fromCString(CorePlayer* player, const char* text, int version)
{
    if (!text || !*text)
        return player->emptyString16();
    const size_t n = std::strlen(text);
    std::vector<char16_t> units;
    // One unit per byte is enough room, since even a four-byte sequence gives only two units.
    units.reserve(n);
    if (version >= 6) {
        decodeUtf8(reinterpret_cast<const unsigned char*>(text), n, units);
        if (!units.empty() && units.back() == 0)
            units.pop_back();
    } else {
        if (n > size_t(std::numeric_limits<int32_t>::max()))
            VHgc::abortTooLargeAllocation();
        int32_t count = 0;
        char16_t* codes = convertDoubleByteText::multiByteToUtf16(text, int32_t(n), &count);
        units.assign(codes, codes + count);
        // The converter's buffer is released here, after its units have been copied into the
        // vector.
        VHgc::systemFree(codes);
    }
    if (units.size() > size_t(std::numeric_limits<int32_t>::max()) - 1)
        VHgc::abortTooLargeAllocation();
    return fromChars(player->gc(), units.data(), int32_t(units.size()), version < 6);
}

// Passing the largest count leaves the terminating zero as the only end, so units must have one.
StringRep16* StringRep16::fromUtf16(CorePlayer* player, const char16_t* units, int version)
{
    return fromUtf16N(player, units, std::numeric_limits<int32_t>::max(), version);
}

// Count is an upper bound; fromChars still stops at an earlier zero unit.
StringRep16* StringRep16::fromUtf16N(CorePlayer* player, const char16_t* units, int32_t count, int version)
{
    if (!units || count <= 0 || units[0] == 0)
        return player->emptyString16();
    return fromChars(player->gc(), units, count, version < 6);
}

// The caller gets its own malloc copy, terminator included, and must free it; an empty string
// gives null and not an empty text.
char* StringRep16::toUtf8() const
{
    if (m_length == 0)
        return nullptr;
    if (!m_utf8)
        const_cast<StringRep16*>(this)->cacheUtf8();
    char* copy = static_cast<char*>(std::malloc(size_t(m_utf8Length) + 1));
    std::memcpy(copy, m_utf8, size_t(m_utf8Length) + 1);
    return copy;
}

// No copy is made: the view points into the cached bytes, so it must not outlive this string.
std::string_view StringRep16::utf8() const
{
    if (m_length == 0)
        return {};
    if (!m_utf8)
        const_cast<StringRep16*>(this)->cacheUtf8();
    return { m_utf8, size_t(m_utf8Length) };
}

void StringRep16::cacheUtf8()
{
    std::string out;
    const char16_t* u = getChars();
    for (int32_t i = 0; i < m_length; ++i) {
        uint32_t c = u[i];
        // A high surrogate is joined only with a low one right after it, inside the length. D83D
        // DE00 gives 0x1F600 and the bytes F0 9F 98 80. An unpaired surrogate falls through to the
        // three-byte form.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < m_length && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    // At most three bytes a unit: the size fits the 32-bit length's range
    // times three, checked by the collector's allocation.
    GC* gc = GC::getGC(this);
    auto* cache = static_cast<char*>(gc->alloc(out.size() + 1));
    std::memcpy(cache, out.c_str(), out.size() + 1);
    m_utf8Length = int32_t(out.size());
    // The bytes and their length are in place before the pointer is set, since a non-null m_utf8
    // is what toUtf8 and utf8 take as a filled cache. The barrier tells the collector about the
    // new reference.
    gc->writeBarrier(this, &m_utf8, cache);
}

// Text without the code-page flag comes out as UTF-8. As in toUtf8, an empty string gives null.
char* StringRep16::toMultiByte() const
{
    if (m_length == 0)
        return nullptr;
    if (!m_codePage)
        return toUtf8();
    // Units below 256 as one byte, others as two, high byte first.
    char* bytes = convertDoubleByteText::utf16ToMultiByte(getChars(), m_length);
    const size_t n = std::strlen(bytes) + 1;
    // The converter's buffer needs systemFree, so it is copied into malloc memory; the caller can
    // then free the result the same way on both paths.
    char* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, bytes, n);
    VHgc::systemFree(bytes);
    return copy;
}

double StringRep16::charCodeAtIndex(int32_t index) const
{
    if (index < 0)
        return std::numeric_limits<double>::quiet_NaN();
    // Past the end, code-page text reads as 0 and other text as NaN; a negative index is NaN for
    // both.
    if (index >= m_length)
        return m_codePage ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    return double(getChars()[index]);
}

bool StringRep16::equalsUnits(const char16_t* units, int32_t count) const
{
    // The lengths are compared first, which keeps memcmp within both texts.
    return count == m_length && std::memcmp(getChars(), units, size_t(count) * sizeof(char16_t)) == 0;
}

bool StringRep16::equalsAscii(const char* text) const
{
    const size_t n = std::strlen(text);
    if (n != size_t(m_length))
        return false;
    // With equal lengths, a prefix match is a full match.
    return startsWithAscii(text);
}

bool StringRep16::startsWithAscii(const char* prefix) const
{
    const char16_t* u = getChars();
    int32_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= m_length || u[i] != char16_t(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Neither argument may be null. When one side is empty the other is returned itself, without a new
// node. A joined length beyond 32 bits gives a new empty string.
StringRep16* StringRep16::concat(CorePlayer* player, StringRep16* left, StringRep16* right)
{
    if (right->length() == 0)
        return left;
    if (left->length() == 0)
        return right;
    const int64_t length = int64_t(left->length()) + right->length();
    GC* gc = player->gc();
    if (length > std::numeric_limits<int32_t>::max())
        return new (gc, VHgc::AllocHasPointers | VHgc::AllocZero, sizeof(char16_t))
            StringRep16(0, left->m_codePage);
    // The node holds the right part's units inline and links the left part.
    const int32_t rightLength = right->length();
    const uint64_t extra = (uint64_t(uint32_t(rightLength)) + 1) * sizeof(char16_t);
    // The node's m_length covers the whole text while its inline units are only the right part;
    // their number is m_length minus the left part's length, which is how flatten finds it. The
    // flag comes from the left part.
    auto* node = new (gc, VHgc::AllocHasPointers | VHgc::AllocZero, size_t(extra))
        StringRep16(int32_t(length), left->m_codePage);
    std::memcpy(node->units(), right->getChars(), size_t(rightLength) * sizeof(char16_t));
    node->units()[rightLength] = 0;
    gc->writeBarrier(node, &node->m_left, left);
    return node;
}

// Handle is replaced, not modified, so other holders of the old string keep their text. A null or
// empty handle takes other itself, and these checks keep nulls away from concat.
void StringRep16::append(CorePlayer* player, StringRep16*& handle, StringRep16* other)
{
    if (!other || other->length() == 0)
        return;
    handle = handle && handle->length() ? concat(player, handle, other) : other;
}

// Walks the left links in a loop, so a long chain of appends needs no deep recursion. For "ab" +
// "cd" + "e", "e" goes to position 4, "cd" to 2, and the leaf "ab" to 0.
void StringRep16::flatten()
{
    if (!m_left)
        return;
    GC* gc = GC::getGC(this);
    const uint64_t bytes = (uint64_t(uint32_t(m_length)) + 1) * sizeof(char16_t);
    auto* buffer = static_cast<char16_t*>(gc->alloc(size_t(bytes)));
    buffer[m_length] = 0;
    // Each node's own units go right after its left part; the leftmost flat
    // string's units go to the start.
    const StringRep16* node = this;
    while (node->m_left) {
        const int32_t leftLength = node->m_left->m_length;
        std::memcpy(
            buffer + leftLength, node->m_chars, size_t(node->m_length - leftLength) * sizeof(char16_t));
        node = node->m_left;
    }
    std::memcpy(buffer, node->m_chars, size_t(node->m_length) * sizeof(char16_t));
    gc->writeBarrier(this, &m_chars, const_cast<const char16_t*>(buffer));
    // Clearing the link marks the string as flat, so a second call returns at once, and this
    // string no longer keeps its left part alive.
    gc->writeBarrier(this, &m_left, static_cast<StringRep16*>(nullptr));
}

int32_t StringRep16::compareWithChars(const char16_t* units, bool unitsCodePage) const
{
    if (!units)
        return -1;
    const char16_t* x = getChars();
    if (units == x)
        return 0;
    if (length() == 0)
        return *units ? 1 : 0;
    if (!*units)
        return -1;
    // Across the two forms only pure ASCII texts can be equal. A unit of 128 or more on either
    // side answers 1, which here means different and says nothing about order.
    if (m_codePage != unitsCodePage) {
        // Text above ASCII means different things in the two forms.
        for (int32_t i = 0; i < length(); ++i)
            if (x[i] >= 128)
                return 1;
        for (const char16_t* y = units; *y; ++y)
            if (*y >= 128)
                return 1;
    }
    // Equal units are passed until a difference or the common end. The shorter text's zero unit
    // differs from the other's next unit, so "ab" against "abc" stops there with 0 - 99 = -99.
    for (const char16_t* y = units;; ++x, ++y)
        if (*x != *y || *x == 0)
            return int32_t(*x) - int32_t(*y);
}

// Works like compareWithChars but takes the lengths and forms from both strings; the same pointer,
// two nulls included, is equal at once. Only b may be null on its own.
int32_t StringRep16::compare(const StringRep16* a, const StringRep16* b)
{
    if (a == b)
        return 0;
    if (!b)
        return a->length();
    if (a->length() == 0)
        return b->length() ? 1 : 0;
    if (b->length() == 0)
        return -1;
    const char16_t* x = a->getChars();
    const char16_t* y = b->getChars();
    if (a->m_codePage != b->m_codePage) {
        // Text above ASCII means different things in the two forms.
        for (int32_t i = 0; i < a->length(); ++i)
            if (x[i] >= 128)
                return 1;
        for (int32_t i = 0; i < b->length(); ++i)
            if (y[i] >= 128)
                return 1;
    }
    // Both texts are zero-terminated, so the loop needs no lengths and ends no later than the
    // shorter text's terminator.
    for (;; ++x, ++y)
        if (*x != *y || *x == 0)
            return int32_t(*x) - int32_t(*y);
}
