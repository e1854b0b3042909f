// platform/api/globalization/NumberPatternTable.cpp
#include "platform/api/globalization/NumberPatternTable.h"

#include <cstring>

namespace globalization {
namespace {

// Order matters: lookups take the first match, so the first written form of
// negative number format 0 is the one a format produces.
constexpr NumberPatternRow kNumberPatternRows[kNumberPatternRowCount] = {
    { "($#)", 0, 1, 0x1 },
    { "-$#", 1, 1, 0x20 },
    { "$-#", 2, 1, 0x40 },
    { "$#-", 3, 1, 0x4 },
    { "(#$)", 4, 1, 0x2 },
    { "-#$", 5, 1, 0x80 },
    { "#-$", 6, 1, 0x10 },
    { "#$-", 7, 1, 0x8 },
    { "-# $", 8, 1, 0x80 },
    { "-$ #", 9, 1, 0x20 },
    { "# $-", 10, 1, 0x8 },
    { "$ #-", 11, 1, 0x4 },
    { "$ -#", 12, 1, 0x40 },
    { "#- $", 13, 1, 0x10 },
    { "($ #)", 14, 1, 0x1 },
    { "(# $)", 15, 1, 0x2 },
    { "$#", 0, 2, 0x100 },
    { "#$", 1, 2, 0x200 },
    { "$ #", 2, 2, 0x100 },
    { "# $", 3, 2, 0x200 },
    { "#", 0, 4, 0x300 },
    { "(#)", 0, 3, 0x3 },
    { "(# )", 0, 3, 0x3 },
    { "( #)", 0, 3, 0x3 },
    { "-#", 1, 3, 0xE0 },
    { "- #", 2, 3, 0xE0 },
    { "#-", 3, 3, 0x1C },
    { "# -", 4, 3, 0x1C },
};

// No row has number -1, so callers can tell a miss by the number, or by finding no "#" in the
// empty pattern.
constexpr NumberPatternRow kNoPatternRow = { "", -1, 0, 0 };

} // namespace

// Kind 3 with number 0 fits "(#)", "(# )" and "( #)"; the scan stops at "(#)". The row is a copy,
// but its pattern points to a literal that outlives the call.
NumberPatternRow findPatternRow(int32_t kind, int32_t number)
{
    for (const NumberPatternRow& row : kNumberPatternRows) {
        if (row.kind == kind && row.number == number)
            return row;
    }
    return kNoPatternRow;
}

// The match is exact, spaces included: "$#" gives number 0 and "$ #" number 2, both of kind 2.
// Pattern texts must stay unique, or the later row could not be found here.
NumberPatternRow findPatternRow(const char* pattern)
{
    // strcmp may not be given null, so null counts as a failed lookup.
    if (!pattern)
        return kNoPatternRow;
    for (const NumberPatternRow& row : kNumberPatternRows) {
        if (std::strcmp(row.pattern, pattern) == 0)
            return row;
    }
    return kNoPatternRow;
}

} // namespace globalization
