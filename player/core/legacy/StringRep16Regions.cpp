// player/core/legacy/StringRep16Regions.cpp
//
// Parts of 16-bit strings: substrings, region comparison, scanning, case
// copies, and the copy of a script String.
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CaseMapping.h"
#include "runtime/vm/core/StringCopies.h"

#include <cstring>

// Makes new strings out of parts of existing ones, and compares or scans ranges in place where it
// can. The copies come from copyUnits, directly or through substringOf, and have their units right
// behind the object. Source text is read through getChars, so a concatenation is flattened by its
// first use here. The case copies change letters in the fresh copy's own units, which leaves the
// source untouched.
StringRep16* StringRep16::fromString(CorePlayer* player, const tvmplus::String* string)
{
    if (!string)
        return player->emptyString16();
    tvmplus::StringUtf16Copy copy(string);
    if (copy.length() == 0)
        return player->emptyString16();
    // Every unit, a 0 unit of the String's text included (fromChars would
    // stop there).
    return copyUnits(player->gc(), copy.units(), copy.length(), false);
}

StringRep16* StringRep16::copyUnits(VHgc::GC* gc, const char16_t* units, int32_t count, bool codePage)
{
    // The count is widened to 64 bits before the terminator is added and the sum doubled, so a
    // large count cannot wrap into a small allocation. Three units take (3 + 1) * 2 = 8 bytes.
    const uint64_t extra = (uint64_t(uint32_t(count)) + 1) * sizeof(char16_t);
    auto* string
        = new (gc, VHgc::AllocHasPointers | VHgc::AllocZero, size_t(extra)) StringRep16(count, codePage);
    std::memcpy(string->units(), units, size_t(count) * sizeof(char16_t));
    string->units()[count] = 0;
    return string;
}

StringRep16* StringRep16::substringOf(const StringRep16* source, int32_t index, int32_t count)
{
    // The collector is found from the source object, so no player is needed. The range is not
    // checked here; callers must do that first.
    return copyUnits(VHgc::GC::getGC(source), source->getChars() + index, count, source->m_codePage);
}

StringRep16* StringRep16::substring(CorePlayer* player, const StringRep16* string, int32_t start, int32_t end)
{
    const int32_t length = string->length();
    // For "hello", start 1 and end 9 become 1 and 5, giving "ello". A negative end other than -1
    // stays as it is and yields the empty string below.
    if (end == -1 || end > length)
        end = length;
    if (start < 0 || start >= length || start == end || end - start <= 0)
        return player->emptyString16();
    return substringOf(string, start, end - start);
}

bool StringRep16::regionEquals(
    const StringRep16* string, int32_t start, int32_t end, const StringRep16* other)
{
    const int32_t length = string->length();
    if (end == -1)
        end = length;
    if (start >= length || start == end || length == 0)
        return other->length() == 0;
    // Taken in 64 bits because a negative start with a large end would overflow 32.
    const int64_t regionLength = int64_t(end) - start;
    if (start < 0 || end > length || regionLength != other->length())
        return false;
    if (string->m_codePage || other->m_codePage) {
        if (regionLength <= 0)
            return start == end;
        // A plain memory comparison would miss differing code-page flags, so the range is copied
        // into a string that carries its flag.
        return compare(substringOf(string, start, int32_t(regionLength)), other) == 0;
    }
    return std::memcmp(string->getChars() + start, other->getChars(), size_t(regionLength) * sizeof(char16_t))
        == 0;
}

int32_t StringRep16::indexOfCharAfter(const StringRep16* string, char16_t unit, int32_t start)
{
    // In "a:b", last is 2 and ':' from 0 is found at 1. An empty text makes last -1 and the loop
    // never runs.
    const int32_t last = string->length() - 1;
    if (start < 0)
        return -1;
    const char16_t* units = string->getChars();
    for (int32_t i = start; i < last; ++i)
        if (units[i] == unit)
            return i - start;
    return -1;
}

namespace {

// ASCII letters by table up to the first unit of 128 or more; from there
// every unit through the Unicode mapping.
template <uint32_t (*mapUnit)(uint32_t)> void mapCase(char16_t* units, int32_t length, bool toUpper)
{
    int32_t i = 0;
    for (; i < length && units[i] < 128; ++i) {
        const char16_t c = units[i];
        if (toUpper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z'))
            units[i] = char16_t(c ^ 0x20);
    }
    // ASCII letters after the first wide unit take this path too. Each result is cut to 16 bits,
    // so the length never changes.
    for (; i < length; ++i)
        units[i] = char16_t(mapUnit(units[i]));
}

} // namespace

StringRep16* StringRep16::toLowerCaseCopy() const
{
    StringRep16* copy = substringOf(this, 0, m_length);
    mapCase<tvmplus::lowerCaseCode>(copy->units(), m_length, false);
    return copy;
}

StringRep16* StringRep16::toUpperCaseCopy() const
{
    StringRep16* copy = substringOf(this, 0, m_length);
    mapCase<tvmplus::upperCaseCode>(copy->units(), m_length, true);
    return copy;
}
