// runtime/vm/core/TextView.cpp
#include "runtime/vm/core/TextView.h"

#include <algorithm>
#include <cstring>

#include "runtime/vm/core/CaseMapping.h"

namespace tvmplus {

namespace {

template <typename A, typename B> bool unitsEqual(const A* a, const B* b, int32_t n)
{
    // An empty run is equal to any other, and returning here keeps a negative n from becoming a
    // huge size_t below.
    if (n <= 0)
        return true;
    // Equal widths can compare raw bytes because the result is only equal or not equal; memcmp's
    // ordering of 16-bit units would depend on byte order.
    if constexpr (sizeof(A) == sizeof(B)) {
        return std::memcmp(a, b, size_t(n) * sizeof(A)) == 0;
    } else {
        for (int32_t i = 0; i < n; ++i)
            if (uint32_t(a[i]) != uint32_t(b[i]))
                return false;
        return true;
    }
}

// Both views typed by width: one template body serves all four pairs.
template <typename F> decltype(auto) withBothUnits(TextView a, TextView b, F&& f)
{
    return withUnits(
        a, [&](const auto* ua) { return withUnits(b, [&](const auto* ub) { return f(ua, ub); }); });
}

bool regionEquals(TextView hay, int32_t at, TextView needle)
{
    return withBothUnits(
        hay, needle, [&](const auto* h, const auto* n) { return unitsEqual(h + at, n, needle.length); });
}

} // namespace

bool textEquals(TextView a, TextView b)
{
    if (a.length != b.length)
        return false;
    return regionEquals(a, 0, b);
}

int32_t textCompareRegion(TextView self, TextView other, int32_t start, int32_t limit)
{
    start = std::max(start, 0);
    if (start >= self.length)
        return -1;
    int32_t regionLength = self.length - start;
    // A limit of 0 or less leaves the region running to the end of self. With self "abcdef", start
    // 2 and limit 2 the region is "cd"; against "cde" the two shared units match and the shorter
    // region gives -1.
    if (limit >= 1 && limit < regionLength)
        regionLength = limit;
    const int32_t n = std::min(regionLength, other.length);
    const int32_t difference = withBothUnits(self, other, [&](const auto* a, const auto* b) {
        for (int32_t i = 0; i < n; ++i) {
            // Units are at most 0xFFFF, so the subtraction cannot overflow and its sign is the
            // order.
            const int32_t d = int32_t(a[start + i]) - int32_t(b[i]);
            if (d != 0)
                return d;
        }
        return 0;
    });
    if (difference != 0)
        return difference;
    if (regionLength < other.length)
        return -1;
    return regionLength > other.length ? 1 : 0;
}

int32_t textIndexOf(TextView hay, TextView needle, int32_t start)
{
    start = std::clamp(start, 0, hay.length);
    if (needle.length == 0)
        return start;
    if (needle.length > hay.length)
        return -1;
    // The last position where the needle still fits: 7 for a text of 10 units and a needle of 3. A
    // start beyond it runs neither loop and gives -1.
    const int32_t last = hay.length - needle.length;
    const uint32_t first = needle.at(0);
    // The scan for the first unit, typed by the text's width: 8-bit text
    // through memchr, whose word-wide search the loop cannot match.
    if (!hay.wide) {
        // memchr looks at the low byte of its argument only, so without this test a needle
        // starting with 0x141 would stop at every 0x41.
        if (first > 0xFF)
            return -1;
        const uint8_t* units = hay.narrowUnits();
        for (int32_t i = start; i <= last;) {
            // The window covers possible starting positions, not the whole rest of the text. With
            // last 7 and i 2 it is 6 units, positions 2 to 7, so any hit leaves room for the full
            // needle.
            const void* found = std::memchr(units + i, int(first), size_t(last - i + 1));
            if (!found)
                return -1;
            i = int32_t(static_cast<const uint8_t*>(found) - units);
            // For a one-unit needle the memchr hit is already the whole match.
            if (needle.length == 1 || regionEquals(hay, i, needle))
                return i;
            ++i;
        }
        return -1;
    }
    const char16_t* units = hay.wideUnits();
    for (int32_t i = start; i <= last; ++i)
        if (units[i] == first && regionEquals(hay, i, needle))
            return i;
    return -1;
}

int32_t textLastIndexOf(TextView hay, TextView needle, int32_t start)
{
    if (start < 0)
        return -1;
    start = std::min(start, hay.length);
    if (needle.length == 0)
        return start;
    if (needle.length > hay.length)
        return -1;
    // Starting no later than the last fitting position keeps regionEquals in bounds: for 10 units,
    // a needle of 3 and start 9, the search begins at 7.
    for (int32_t i = std::min(hay.length - needle.length, start); i >= 0; --i)
        if (regionEquals(hay, i, needle))
            return i;
    return -1;
}

int32_t textIndexOfLatin1(TextView hay, TextView text, int32_t start, int32_t end)
{
    start = std::max(start, 0);
    end = std::min(std::max(end, 0), hay.length);
    if (start >= end)
        return -1;
    if (text.length == 0)
        return start;
    // The sum is taken in 64 bits because i + text.length can pass the int32_t range when both are
    // large.
    for (int32_t i = start; int64_t(i) + text.length <= end; ++i)
        if (regionEquals(hay, i, text))
            return i;
    return -1;
}

void textOccurrences(TextView hay, TextView needle, uint32_t limit, std::vector<int32_t>& out)
{
    if (needle.length == 0)
        return;
    // A one-unit needle in 8-bit text, the common delimiter: memchr from
    // one occurrence to the next.
    if (needle.length == 1 && !hay.wide) {
        const uint32_t unit = needle.at(0);
        if (unit > 0xFF)
            return;
        const uint8_t* units = hay.narrowUnits();
        const uint8_t* end = units + hay.length;
        // The step moves past the unit just found. If that was the last unit, at equals end,
        // memchr gets a size of 0 and returns null, and the scan ends. Entries already in out
        // count towards limit.
        for (const uint8_t* at = units; out.size() < limit; ++at) {
            at = static_cast<const uint8_t*>(std::memchr(at, int(unit), size_t(end - at)));
            if (!at)
                return;
            out.push_back(int32_t(at - units));
        }
        return;
    }
    // Resuming at the end of the previous match keeps occurrences from overlapping: "aa" in "aaaa"
    // is found at 0 and 2, not at 1.
    for (int32_t at = textIndexOf(hay, needle, 0); at >= 0 && out.size() < limit;
         at = textIndexOf(hay, needle, at + needle.length))
        out.push_back(at);
}

int32_t textIndexOfCharCode(TextView hay, uint32_t code, int32_t start, int32_t end)
{
    start = std::max(start, 0);
    end = std::min(std::max(end, 0), hay.length);
    return withUnits(hay, [&](const auto* u) {
        for (int32_t i = start; i < end; ++i)
            if (uint32_t(u[i]) == code)
                return i;
        // The cast keeps both return types of the lambda int32_t, which its deduced return type
        // needs.
        return int32_t(-1);
    });
}

bool textMatchesAt(TextView hay, TextView text, int32_t position, bool ignoreCase)
{
    position = std::max(position, 0);
    // An empty text is refused too when position is at the end. The 64-bit sum keeps a long text
    // from wrapping to a negative value and passing the test.
    if (position >= hay.length || int64_t(position) + text.length > hay.length)
        return false;
    if (!ignoreCase)
        return regionEquals(hay, position, text);
    // Case is folded one unit at a time through at(), so the two sides may differ in width while
    // the compared length stays text.length.
    for (int32_t i = 0; i < text.length; ++i)
        if (upperCaseCode(hay.at(position + i)) != upperCaseCode(text.at(i)))
            return false;
    return true;
}

bool textIsWhitespace(TextView v)
{
    return withUnits(v, [&](const auto* u) {
        for (int32_t i = 0; i < v.length; ++i) {
            const uint32_t c = u[i];
            if (c != 9 && c != 10 && c != 13 && c != 32)
                return false;
        }
        return true;
    });
}

void* copyUnits(const void* from, void* to, int32_t count, int32_t fromWidth, int32_t toWidth)
{
    if (count <= 0)
        return static_cast<uint8_t*>(to);
    if (fromWidth == toWidth) {
        // The width doubles as a shift: 5 units are 5 bytes at width 0 and 10 bytes at width 1.
        const size_t bytes = size_t(count) << fromWidth;
        // memmove allows the two ranges to overlap, as when units shift within one buffer. The
        // converting loops below run upward and give no such guarantee.
        std::memmove(to, from, bytes);
        return static_cast<uint8_t*>(to) + bytes;
    }
    if (toWidth == 1) {
        const auto* in = static_cast<const uint8_t*>(from);
        auto* out = static_cast<char16_t*>(to);
        for (int32_t i = 0; i < count; ++i)
            out[i] = in[i];
        return out + count;
    }
    const auto* in = static_cast<const char16_t*>(from);
    auto* out = static_cast<uint8_t*>(to);
    for (int32_t i = 0; i < count; ++i)
        out[i] = uint8_t(in[i]);
    return out + count;
}

} // namespace tvmplus
