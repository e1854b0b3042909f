// runtime/vm/core/StringDerive.cpp: substrings, concatenation, case mapping.
#include "runtime/vm/core/String.h"

#include <algorithm>

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/CaseMapping.h"
#include "runtime/vm/core/SliceBounds.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

String* String::substring(int32_t start, int32_t end)
{
    const SliceBounds b = substringBounds(start, end, m_length);
    if (b.start == 0 && b.end == m_length)
        return this;
    if (b.end - b.start <= 1) {
        if (b.start >= b.end)
            return core()->emptyString();
        if (charCodeAt(b.start) < 0x80)
            return core()->charString(charCodeAt(b.start));
    }
    // Cut from the root master (invariant 2). The cut is seven-bit when
    // this string is: the master may hold wider units past its own end.
    return cutOf(this, b.start, b.end - b.start);
}

String* String::substr(int32_t start, int32_t count)
{
    const SliceBounds b = substrBounds(start, count, m_length);
    return substring(b.start, b.end);
}

String* String::slice(int32_t start, int32_t end)
{
    const SliceBounds b = sliceBounds(start, end, m_length);
    return substring(b.start, b.end);
}

String* String::concatChars(
    String* left, const String* right, const void* chars, int32_t count, int32_t width)
{
    if (count <= 0)
        return left;
    if (right)
        chars = right->chars();
    if (left->m_length == 0 && count == 1) {
        const uint32_t unit
            = width ? *static_cast<const char16_t*>(chars) : *static_cast<const uint8_t*>(chars);
        if (unit < 0x80)
            return left->core()->charString(unit);
    }
    const int64_t newLength = int64_t(left->m_length) + count;
    if (newLength > kMaxLength)
        VHgc::abortTooLargeAllocation();

    // In place: the owner's buffer has room after left's end, and no string
    // can see that room. `used` counts the units that earlier in-place
    // appends put after the owner's own characters; left may grow only
    // when it ends exactly where those end.
    String* owner = left->isDependent() ? left->master() : left;
    if (left->width() >= width && !owner->isStatic()) {
        const int32_t ownerWidth = owner->width();
        const int64_t room = owner->spareCapacity();
        const int64_t used
            = (int64_t(VHgc::GC::size(reinterpret_cast<const void*>(owner->m_buffer))) >> ownerWidth) - room
            - owner->m_length;
        const int64_t leftStart = left->isDependent() ? int64_t(left->m_buffer >> ownerWidth) : 0;
        const bool atUsedEnd
            = left->isDependent() ? leftStart + left->m_length == owner->m_length + used : used == 0;
        if (atUsedEnd && room >= count) {
            auto* base = static_cast<uint8_t*>(const_cast<void*>(owner->chars()));
            copyUnits(chars, base + ((leftStart + left->m_length) << ownerWidth), count, width, ownerWidth);
            owner->setSpare(room - count);
            return makeDependent(owner, int32_t(leftStart), int32_t(newLength), false);
        }
    }

    // Copy, with room to grow: as much again (at least 32 units), capped so
    // that one append never reserves more than 4 M units.
    const int32_t resultWidth = std::max(left->width(), width);
    int64_t extra = newLength < 32 ? 32 - newLength : newLength;
    extra = std::min<int64_t>({ extra, kMaxAppendExtra, kMaxLength - newLength });
    String* s = createDynamic(
        VHgc::GC::getGC(left), nullptr, int32_t(newLength), resultWidth, false, int32_t(extra));
    void* out = const_cast<void*>(s->chars());
    out = copyUnits(left->chars(), out, left->m_length, left->width(), resultWidth);
    copyUnits(chars, out, count, width, resultWidth);
    return s;
}

String* String::concatStrings(String* left, String* right)
{
    if (!left || left->m_length == 0)
        return right;
    if (!right)
        return left;
    return concatChars(left, right, nullptr, right->m_length, right->width());
}

String* String::appendString(String* left, const String* right)
{
    if (!right || right->m_length == 0)
        return left;
    return concatChars(left, right, nullptr, right->m_length, right->width());
}

String* String::changeCase(bool upper)
{
    if (m_length == 0)
        return this;
    // U+00FF is the one 8-bit unit whose uppercase needs 16 bits.
    const bool wide = isWide() || indexOfCharCode(kLatin1WithWideUpper, 0, m_length) >= 0;
    String* result = createDynamic(VHgc::GC::getGC(this), nullptr, m_length, wide ? 1 : 0, false);
    void* out = const_cast<void*>(result->chars());
    const TextView in = view();
    bool changed = false;
    for (int32_t i = 0; i < m_length; ++i) {
        const uint32_t c = in.at(i);
        const uint32_t mapped = upper ? upperCaseCode(c) : lowerCaseCode(c);
        changed |= mapped != c;
        if (wide)
            static_cast<char16_t*>(out)[i] = char16_t(mapped);
        else
            static_cast<uint8_t*>(out)[i] = uint8_t(mapped);
    }
    return changed ? result : this;
}

} // namespace tvmplus
