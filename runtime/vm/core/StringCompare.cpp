// runtime/vm/core/StringCompare.cpp: comparison, search and parses of strings.
#include "runtime/vm/core/String.h"

#include <cstring>

#include "runtime/vm/core/ArrayIndexParse.h"
#include "runtime/vm/core/NumberParse.h"
#include "runtime/vm/core/TextLength.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// A negative length means NUL-terminated text, which is measured here; otherwise the length is
// taken as given, so the text may contain NULs.
TextView latin1View(const char* text, int32_t length)
{
    return TextView::latin1(text, length < 0 ? checkedStrlen(text) : length);
}

} // namespace

bool String::equalsLatin1(const char* text, int32_t length) const
{
    return textEquals(view(), latin1View(text, length));
}

bool String::equalsUTF16(const char16_t* units, int32_t count) const
{
    return textEquals(view(), TextView::utf16(units, count));
}

int32_t String::compareRegion(const String* other, int32_t start, int32_t limit) const
{
    // One and the same string answers 0 whatever start and limit are; otherwise other must not be
    // null.
    if (other == this)
        return 0;
    return textCompareRegion(view(), other->view(), start, limit);
}

bool String::matchesLatin1(const char* text, int32_t n, int32_t position) const
{
    // The null test has to come first, because latin1View measures the text when n is negative.
    return text && textMatchesAt(view(), latin1View(text, n), position, false);
}

bool String::matchesLatin1IgnoreCase(const char* text, int32_t n, int32_t position) const
{
    return text && textMatchesAt(view(), latin1View(text, n), position, true);
}

int32_t String::hashLatin1(const char* text, int32_t length)
{
    const TextView v = latin1View(text, length);
    // Text hashes like the String holding it, so it can be looked up without making one. For "ab",
    // h goes from 97 to (97 << 4) ^ 98 = 1650.
    return hashUnits(v.narrowUnits(), v.length);
}

int32_t String::indexOf(const String* needle, int32_t start) const
{
    return needle ? textIndexOf(view(), needle->view(), start) : -1;
}

int32_t String::lastIndexOf(const String* needle, int32_t start) const
{
    return needle ? textLastIndexOf(view(), needle->view(), start) : -1;
}

int32_t String::indexOfLatin1(const char* text, int32_t n, int32_t start, int32_t end) const
{
    return text ? textIndexOfLatin1(view(), latin1View(text, n), start, end) : -1;
}

int32_t String::indexOfCharCode(uint32_t code, int32_t start, int32_t end) const
{
    return textIndexOfCharCode(view(), code, start, end);
}

bool String::parseIndex(uint32_t maximum, uint32_t& value) const
{
    const TextView v = view();
    // The lambda is generic so that one parse serves 8-bit and 16-bit units alike.
    return withUnits(v, [&](const auto* u) { return parseCanonicalIndex(u, v.length, maximum, value); });
}

bool String::toArrayIndex(uint32_t& out)
{
    if (m_flags & kNotArrayIndexFlag)
        return false;
    // Either flag means m_second already holds the parsed value, so both caches serve here.
    if (m_flags & (kIntAtomCachedFlag | kArrayIndexCachedFlag)) {
        out = uint32_t(m_second);
        return true;
    }
    uint32_t value;
    if (!parseIndex(kMaxArrayIndex, value)) {
        // Text that is no array index is no int atom either, so one failed parse settles both
        // questions.
        m_flags |= kNotIntAtomFlag | kNotArrayIndexFlag;
        return false;
    }
    if (value >= kIntKeyLimit)
        m_flags |= kNotIntAtomFlag;
    if (!isDependent()) { // a dependent string's second word is its master
        m_flags |= kArrayIndexCachedFlag;
        m_second = value;
    }
    out = value;
    return true;
}

Atom String::toIntAtom()
{
    if (m_flags & kNotIntAtomFlag)
        return 0;
    if (m_flags & kIntAtomCachedFlag)
        return uintToAtom(uint32_t(m_second));
    uint32_t value;
    // Failure rules out only the int atom: a number from kIntKeyLimit up can still be an array
    // index, so kNotArrayIndexFlag stays clear.
    if (!parseIndex(kIntKeyLimit - 1, value)) {
        m_flags |= kNotIntAtomFlag;
        return 0;
    }
    // A dependent string is parsed again on every successful call, since its second word is taken;
    // only the negative flags stick.
    if (!isDependent()) {
        m_flags |= kIntAtomCachedFlag;
        m_second = value;
    }
    return uintToAtom(value);
}

double String::toNumber() const
{
    const uint32_t compatibility = core()->currentCompatibilityFlags();
    const TextView v = view();
    // The result is not cached: each call parses the text in its stored width, under the
    // compatibility flags current at that moment.
    if (v.wide)
        return convertStringToNumber(std::u16string_view(v.wideUnits(), size_t(v.length)), compatibility);
    return convertStringToNumber(
        std::string_view(static_cast<const char*>(v.chars), size_t(v.length)), compatibility);
}

} // namespace tvmplus
