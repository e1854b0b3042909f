// platform/api/globalization/NumberPatternTable.h
//
// NumberPatternTable: the numbered layouts of a formatted number. In a
// pattern "#" stands for the number, "$" for the currency text, "-" for the
// negative symbol; "(", ")" and " " stand for themselves. The formatter
// turns a numbered format property into affixes through it, and finds the
// number of a locale's own affixes by their shape; the currency parser
// checks a text's shape against the configured format by the rows' masks
// (layouts that differ only in spacing share a mask bit).
#pragma once

#include <cstdint>

namespace globalization {

enum NumberPatternKind : int32_t {
    kNegativeCurrencyPattern = 1,
    kPositiveCurrencyPattern = 2,
    kNegativeNumberPattern = 3,
    kPlainNumberPattern = 4,
};

struct NumberPatternRow {
    const char* pattern;
    int32_t number;
    int32_t kind;
    uint32_t mask;
};

inline constexpr int kNumberPatternRowCount = 28;

// The first row of that kind and number, or of that pattern text; a failed
// lookup gives number -1 and an empty pattern.
NumberPatternRow findPatternRow(int32_t kind, int32_t number);
NumberPatternRow findPatternRow(const char* pattern);

} // namespace globalization
