// runtime/vm/core/TextView.h
//
// TextView: a borrowed run of code units of either width, the raw form of a
// String's characters. The comparisons, searches and hashes of strings work
// on views, so the intern table and callers holding raw text share them
// with String without making a String first.
//
// A view does not keep anything alive: a caller that takes one from a String
// keeps that String reachable until its last read.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/vm/core/StringHash.h"

namespace tvmplus {

struct TextView {
    const void* chars = nullptr;
    int32_t length = 0;
    bool wide = false; // false: 8-bit units, true: 16-bit units

    static TextView latin1(const uint8_t* units, int32_t count) { return { units, count, false }; }
    static TextView latin1(const char* text, int32_t count) { return { text, count, false }; }
    static TextView utf16(const char16_t* units, int32_t count) { return { units, count, true }; }

    const uint8_t* narrowUnits() const { return static_cast<const uint8_t*>(chars); }
    const char16_t* wideUnits() const { return static_cast<const char16_t*>(chars); }
    uint32_t at(int32_t i) const { return wide ? uint32_t(wideUnits()[i]) : uint32_t(narrowUnits()[i]); }
};

// Calls f(units) with the view's units typed by width; most loops over text
// are written once as a template and instantiated for both widths.
template <typename F> decltype(auto) withUnits(TextView v, F&& f)
{
    if (v.wide)
        return f(v.wideUnits());
    return f(v.narrowUnits());
}

inline int32_t textHash(TextView v)
{
    return withUnits(v, [&](const auto* u) { return hashUnits(u, v.length); });
}

// Same length and the same units, compared as unsigned codes across widths.
bool textEquals(TextView a, TextView b);

// Ordering of the region of `self` from `start` (negative: 0), at most
// `limit` units when 1 <= limit < the region's length, against all of
// `other`: the first differing pair gives self unit - other unit; without a
// difference the shorter is less (-1 / 1), equal lengths give 0. A start at
// or past the end gives -1, even against an empty `other`.
int32_t textCompareRegion(TextView self, TextView other, int32_t start, int32_t limit);

// First position >= start (clamped to [0, length]) where needle occurs; an
// empty needle is found at start.
int32_t textIndexOf(TextView hay, TextView needle, int32_t start);
// Last position <= start where needle occurs; -1 for a negative start. An
// empty needle is found at min(start, length).
int32_t textLastIndexOf(TextView hay, TextView needle, int32_t start);
// Appends to `out` the positions where needle (not empty) occurs, searched
// from 0 and each time again after the previous occurrence's end, until
// `out` holds limit positions. One pass: a split finds its delimiters
// without a call per piece.
void textOccurrences(TextView hay, TextView needle, uint32_t limit, std::vector<int32_t>& out);
// First position of `text` lying wholly in [start, min(end, length)),
// negative bounds counting as 0; -1 when start is at or past that end. An
// empty text is found at start.
int32_t textIndexOfLatin1(TextView hay, TextView text, int32_t start, int32_t end);
// First position in [max(start, 0), min(max(end, 0), length)) holding `code`.
int32_t textIndexOfCharCode(TextView hay, uint32_t code, int32_t start, int32_t end);

// Whether text's units are those of hay from position (negative: 0): false
// when position is at or past the end or the text would run past it.
// ignoreCase compares the uppercase of both sides.
bool textMatchesAt(TextView hay, TextView text, int32_t position, bool ignoreCase);

// Every unit is tab, line feed, carriage return or space (true when empty).
bool textIsWhitespace(TextView v);

// Copies count units between buffers of the given widths (1 = 16-bit),
// narrowing to the low byte or widening; returns the address after the last
// unit written.
void* copyUnits(const void* from, void* to, int32_t count, int32_t fromWidth, int32_t toWidth);

} // namespace tvmplus
