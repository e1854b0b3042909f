// runtime/builtins/classes/StringNatives.cpp: the String class's instance natives,
// members of the VM's String. Every result shares the receiver's
// characters where it can (a dependent string, the receiver itself, or a
// canonical empty or one-character string).
#include <algorithm>
#include <cmath>

#include "runtime/vm/core/MathUtils.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// With this compatibility bit clear, localeCompare with null or undefined
// answers whether the receiver is non-empty instead of comparing with the
// text "undefined" or "null".
constexpr uint32_t kCompatLocaleCompareConvertsNull = uint32_t(1) << 13;

// A position as a search start: -1 for anything at or below -1, the length
// for anything at or above it, NaN as nanValue, else truncated.
int32_t searchPosition(double i, int32_t length, int32_t nanValue)
{
    if (std::isnan(i))
        return nanValue;
    if (i <= -1)
        return -1;
    if (i >= length)
        return length;
    return int32_t(i);
}

// A position counted from the end when negative, clamped to [0, length].
int32_t fromEnd(double p, int32_t length)
{
    if (p < 0)
        return int32_t(std::max(p + length, 0.0));
    return int32_t(std::min(p, double(length)));
}

int32_t clampToLength(double p, int32_t length)
{
    return int32_t(std::clamp(p, 0.0, double(length)));
}

} // namespace

int32_t String::indexOf(String* s, double i) const
{
    return indexOf(s, searchPosition(i, m_length, 0));
}

int32_t String::lastIndexOf(String* s, double i) const
{
    const int32_t start = searchPosition(i, m_length, m_length);
    return start < 0 ? -1 : lastIndexOf(s, start);
}

String* String::charAt(double i)
{
    const int32_t index = searchPosition(i, m_length, 0);
    TvmCore* core = this->core();
    if (index < 0 || index >= m_length)
        return core->emptyString();
    const uint32_t unit = charCodeAt(index);
    if (unit < 0x80)
        return core->charString(unit);
    const char16_t wide = char16_t(unit);
    return core->newStringUTF16(&wide, 1);
}

// The position is truncated first (NaN reads as 0) and then checked, so
// that no position reaches past the last unit, even on an empty string.
double String::charCodeAt(double i) const
{
    const double position = math::toInteger(i);
    if (!(position >= 0 && position < m_length))
        return std::nan("");
    return charCodeAt(int32_t(position));
}

// Code-unit comparison: the difference of the first differing units, else
// -1, 0 or 1 by length. No locale data is used.
int32_t String::localeCompare(Atom other)
{
    TvmCore* core = this->core();
    if (atomIsString(other))
        return compareRegion(fromAtom(other), 0, 0);
    if (atomIsNullOrUndefined(other)
        && !(core->currentCompatibilityFlags() & kCompatLocaleCompareConvertsNull))
        return isEmpty() ? 1 : 0;
    return compareRegion(core->atomToString(other), 0, 0);
}

String* String::slice(double start, double end)
{
    const int32_t from = fromEnd(math::toInteger(start), m_length);
    const int32_t to = fromEnd(math::toInteger(end), m_length);
    return substring(from, std::max(from, to));
}

String* String::_substring(int32_t start, int32_t end)
{
    int32_t from = std::clamp(start, 0, m_length);
    int32_t to = std::clamp(end, 0, m_length);
    if (to < from)
        std::swap(from, to);
    return substring(from, to);
}

String* String::substring(double start, double end)
{
    int32_t from = clampToLength(math::toInteger(start), m_length);
    int32_t to = clampToLength(math::toInteger(end), m_length);
    if (to < from)
        std::swap(from, to);
    return substring(from, to);
}

// The default length (2147483647) reaches the end; otherwise the end is
// start + length, counted from the end when negative.
String* String::_substr(int32_t start, int32_t length)
{
    const int32_t from = fromEnd(start, m_length);
    const int32_t to = length == INT32_MAX ? m_length : fromEnd(double(from) + double(length), m_length);
    return substring(from, std::max(from, to));
}

String* String::substr(double start, double length)
{
    const int32_t from = fromEnd(math::toInteger(start), m_length);
    const int32_t to = fromEnd(math::toInteger(length) + from, m_length);
    return substring(from, std::max(from, to));
}

} // namespace tvmplus
