// platform/api/globalization/AffixShape.h
//
// The shape of a number's prefix or suffix in the pattern letters of
// NumberPatternTable: parentheses and the negative symbol at the affix's
// edges, spaces beside them, and any other run of characters as the
// currency text "$". The formatter finds a locale's numbered format from
// the shapes of its affixes; the currency parser recognises an amount's
// layout and takes its currency text from the reported run.
#pragma once

#include <cstdint>

namespace globalization {

inline constexpr int kAffixShapeCapacity = 8;
inline constexpr int kAffixPatternCapacity = 64;

// Writes at most 7 shape characters and a terminator into shape; returns
// their count. runStart and runEnd receive the unit offsets of the last
// currency run (both -1 without one).
int32_t affixShape(const char16_t* affix, int32_t length, const char16_t* negativeSymbol,
    int32_t negativeLength, char shape[kAffixShapeCapacity], int32_t* runStart, int32_t* runEnd);

// Prefix shape, "#", suffix shape; empty when that does not fit.
void affixPattern(const char16_t* negativeSymbol, int32_t negativeLength, const char16_t* prefix,
    int32_t prefixLength, const char16_t* suffix, int32_t suffixLength, char pattern[kAffixPatternCapacity]);

} // namespace globalization
