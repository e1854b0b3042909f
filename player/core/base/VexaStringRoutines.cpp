// player/core/base/VexaStringRoutines.cpp: the C-string routines that go
// with the player's string. Null is accepted wherever a C string is taken.
#include "player/core/base/VexaString.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <cctype>
#include <cstring>

namespace {

// Duplications whose size with the terminator passes this abort.
constexpr uint64_t kLargestDuplicate = 4294967294u;

// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). Unlike tolower this does not depend on the
// locale, and bytes above 127 pass unchanged.
uint8_t lowerAscii(uint8_t c)
{
    return c >= 'A' && c <= 'Z' ? uint8_t(c | 0x20) : c;
}

char16_t lowerAscii16(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
}

// Callers pass the size with the terminator included and copy only the text: the zero fill
// supplies the final NUL. The limit is tested in 64 bits, before the size is narrowed to size_t.
char* newBlock(uint64_t bytes)
{
    if (bytes > kLargestDuplicate)
        VHgc::abortTooLargeAllocation();
    return static_cast<char*>(VHgc::systemAlloc(size_t(bytes), VHgc::kSystemAllocZero));
}

// Returns a position inside subject, not a copy. An empty prefix matches and gives subject itself.
// The subject needs no length check: its NUL differs from every prefix byte the loop looks at, so
// the walk stops there.
template <bool kIgnoreCase> const char* stripPrefixOf(const char* subject, const char* prefix)
{
    if (!subject || !prefix)
        return nullptr;
    for (; *prefix; ++prefix, ++subject) {
        const uint8_t s = uint8_t(*subject), p = uint8_t(*prefix);
        if (kIgnoreCase ? lowerAscii(s) != lowerAscii(p) : s != p)
            return nullptr; // also at the subject's end
    }
    return subject;
}

template <bool kIgnoreCase> const char16_t* stripPrefixOf16(const char16_t* subject, const char* prefix)
{
    if (!subject || !prefix)
        return nullptr;
    for (; *prefix; ++prefix, ++subject) {
        // The prefix byte is widened as unsigned, so 0xE9 matches the unit U+00E9 rather than a
        // sign-extended 0xFFE9.
        const char16_t s = *subject, p = char16_t(uint8_t(*prefix));
        if (kIgnoreCase ? lowerAscii16(s) != lowerAscii16(p) : s != p)
            return nullptr;
    }
    return subject;
}

template <bool kIgnoreCase> const char* findSubstringOf(const char* s, const char* needle)
{
    if (!s)
        return nullptr;
    // A null or empty needle is found at the start, even in an empty s; only a null s gives null
    // before the search.
    if (!needle || !*needle)
        return s;
    for (; *s; ++s)
        if (stripPrefixOf<kIgnoreCase>(s, needle))
            return s;
    return nullptr;
}

// Decimal digits after an optional '-', at most limit units, wrapping at 32
// bits.
template <class Char> int32_t decimalPrefixValue(const Char* s, uint64_t limit)
{
    if (!s || limit == 0)
        return 0;
    uint64_t i = 0;
    bool negative = false;
    // The '-' uses up one unit of the limit: "-123" with limit 3 gives -12. A lone '-' gives 0,
    // and a leading space or '+' ends the number before it starts.
    if (s[0] == '-') {
        negative = true;
        ++i;
    }
    // Unsigned arithmetic makes the wrap defined: "4294967297" ends as 1. The limit is tested
    // before each unit is read, so text cut off by the limit needs no terminator.
    uint32_t value = 0;
    for (; i < limit && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10 + uint32_t(s[i] - '0');
    return int32_t(negative ? 0 - value : value);
}

} // namespace

int VexaString::compareNoCase(const char* a, const char* b)
{
    // The largest limit leaves the end of the texts as the practical stop.
    return compareNoCaseN(a, b, ~uint32_t(0));
}

int VexaString::compareNoCaseN(const char* a, const char* b, uint32_t n)
{
    a = a ? a : "";
    b = b ? b : "";
    for (uint32_t i = 0; i < n; ++i) {
        // Both bytes are folded to lower case and compared as unsigned, which fixes the order: '_'
        // (95) sorts before 'A', which counts as 97.
        const int x = lowerAscii(uint8_t(a[i])), y = lowerAscii(uint8_t(b[i]));
        if (x != y)
            return x - y;
        // The bytes are equal here, so a zero means both texts ended together; going on would read
        // past them.
        if (x == 0)
            return 0;
    }
    return 0;
}

bool VexaString::stringsEqualNoCase(const char* a, const char* b)
{
    // Null equals nothing here, not even another null, whereas compareNoCase treats two nulls as
    // equal.
    return a && b && compareNoCase(a, b) == 0;
}

bool VexaString::stringsEqual(const char* a, const char* b, bool caseSensitive)
{
    if (!a || !b)
        return false;
    return caseSensitive ? std::strcmp(a, b) == 0 : compareNoCase(a, b) == 0;
}

const char* VexaString::stripPrefix(const char* subject, const char* prefix)
{
    return stripPrefixOf<false>(subject, prefix);
}

const char* VexaString::stripPrefixNoCase(const char* subject, const char* prefix)
{
    return stripPrefixOf<true>(subject, prefix);
}

const char* VexaString::matchPrefixAfterSpace(const char* subject, const char* prefix)
{
    // A null subject passes through skipLeadingSpace and comes back as null. Space is skipped in
    // the subject only, so a prefix that starts with a space cannot match.
    return stripPrefixNoCase(skipLeadingSpace(subject), prefix);
}

const char16_t* VexaString::stripPrefix16(const char16_t* subject, const char* prefix)
{
    return stripPrefixOf16<false>(subject, prefix);
}

const char16_t* VexaString::stripPrefixNoCase16(const char16_t* subject, const char* prefix)
{
    return stripPrefixOf16<true>(subject, prefix);
}

const char* VexaString::skipLeadingSpace(const char* s)
{
    if (!s)
        return nullptr;
    // isspace is defined only for unsigned char values and EOF, so a plain char above 127 must be
    // cast before the call.
    while (*s && std::isspace(uint8_t(*s)))
        ++s;
    return s;
}

const char* VexaString::skipLeadingSlashes(const char* s)
{
    if (!s)
        return nullptr;
    for (int i = 0; i < 2 && *s == '/'; ++i)
        ++s;
    return s;
}

const char* VexaString::findChar(const char* s, int c)
{
    // strchr would find the terminator for c 0, so that case is refused here, and indexOfChar then
    // gives -1 instead of the length.
    if (!s || c == 0)
        return nullptr;
    return std::strchr(s, c);
}

int32_t VexaString::indexOfChar(const char* s, int c)
{
    const char* found = findChar(s, c);
    return found ? int32_t(found - s) : -1;
}

const char* VexaString::findLastChar(const char* s, int c)
{
    if (!s || c == 0)
        return nullptr;
    return std::strrchr(s, c);
}

const char* VexaString::findSubstring(const char* s, const char* needle)
{
    return findSubstringOf<false>(s, needle);
}

const char* VexaString::findSubstringNoCase(const char* s, const char* needle)
{
    return findSubstringOf<true>(s, needle);
}

int32_t VexaString::toInteger(const char* s)
{
    return decimalPrefixValue(s, ~uint64_t(0));
}

int32_t VexaString::toIntegerN(const char* s, uint32_t n)
{
    return decimalPrefixValue(s, n);
}

int32_t VexaString::toInteger16(const char16_t* s)
{
    return decimalPrefixValue(s, ~uint64_t(0));
}

char* VexaString::duplicateCString(const char* s)
{
    if (!s)
        return nullptr;
    const uint64_t length = std::strlen(s);
    char* copy = newBlock(length + 1);
    std::memcpy(copy, s, length);
    return copy;
}

char* VexaString::duplicateCStringN(const char* s, int32_t n)
{
    if (!s)
        return nullptr;
    // A negative n aborts; it does not mean "no limit" as -1 does in setChars.
    if (n < 0)
        VHgc::abortTooLargeAllocation();
    char* copy = newBlock(uint64_t(n) + 1);
    // Never past the source's terminator; the block is zero-filled.
    std::memcpy(copy, s, strnlen(s, size_t(n)));
    return copy;
}

char* VexaString::concatToNewCString(const char* a, const char* b)
{
    // One null part makes the whole result null; the other part is not copied alone.
    if (!a || !b)
        return nullptr;
    const uint64_t lengthA = std::strlen(a), lengthB = std::strlen(b);
    char* joined = newBlock(lengthA + lengthB + 1);
    std::memcpy(joined, a, lengthA);
    std::memcpy(joined + lengthA, b, lengthB);
    return joined;
}

char VexaString::hexDigitUpper(uint32_t v)
{
    return "0123456789ABCDEF"[v & 15];
}

int VexaString::hexCharValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool VexaString::isHexDigit(int c)
{
    return hexCharValue(c) >= 0;
}

int VexaString::decodeHexPair(int c1, int c2, uint8_t* out)
{
    // The first digit is judged first, so two bad digits give 0, and out is written only when both
    // are good: 'f' and 'F' give 15 * 16 + 15 = 255.
    const int high = hexCharValue(c1);
    if (high < 0)
        return 0;
    const int low = hexCharValue(c2);
    if (low < 0)
        return 1;
    *out = uint8_t(high * 16 + low);
    return 2;
}
