// runtime/vm/core/tests/CaseMappingTest.cpp
#include <gtest/gtest.h>

#include "runtime/vm/core/CaseMapping.h"

namespace tvmplus {
namespace {

// Checks upperCaseCode and lowerCaseCode in two ways. A table gives each chosen code unit with its
// expected result in both directions, and one test walks all of it. A second test sweeps the whole
// Latin-1 range for the property that one unit alone uppercases to a value above 0xFF.
struct CaseRow {
    const char* name;
    // The two results are independent and need not undo each other: 0x17F uppercases to 'S' but
    // lowercases to itself, and 0x130 keeps its uppercase but lowercases to 'i'.
    uint32_t unit;
    uint32_t upper;
    uint32_t lower;
};

// One row per rule of the mapping, its exceptions and its edges.
const CaseRow kRows[] = {
    { "ascii letter", 'a', 'A', 'a' },
    { "ascii capital", 'Z', 'Z', 'z' },
    { "digit", '7', '7', '7' },
    { "division sign is no letter", 0xF7, 0xF7, 0xF7 },
    { "multiplication sign is no letter", 0xD7, 0xD7, 0xD7 },
    { "micro sign has no uppercase", 0xB5, 0xB5, 0xB5 },
    { "y diaeresis needs 16 bits", 0xFF, 0x178, 0xFF },
    { "Y diaeresis", 0x178, 0x178, 0xFF },
    { "sharp s unchanged", 0xDF, 0xDF, 0xDF },
    { "alternating Latin Extended-A", 0x101, 0x100, 0x101 },
    { "alternating, even-small stretch", 0x13A, 0x139, 0x13A },
    { "dotless i", 0x131, 'I', 0x131 },
    { "capital I with dot", 0x130, 0x130, 'i' },
    { "long s", 0x17F, 'S', 0x17F },
    { "hole in Latin Extended-B", 0x220, 0x220, 0x220 },
    { "hole in Latin Extended-B, odd", 0x221, 0x221, 0x221 },
    { "final sigma", 0x3C2, 0x3A3, 0x3C2 },
    { "unassigned Greek capital slot", 0x3A2, 0x3A2, 0x3A2 },
    { "Greek alpha", 0x3B1, 0x391, 0x3B1 },
    { "lunate sigma", 0x3F2, 0x3A3, 0x3F2 },
    { "Cyrillic io", 0x451, 0x401, 0x451 },
    { "Cyrillic combining marks excluded", 0x483, 0x483, 0x483 },
    { "Armenian", 0x561, 0x531, 0x561 },
    { "Georgian capitals lower one way", 0x10A0, 0x10A0, 0x10D0 },
    { "Georgian small has no capital", 0x10D0, 0x10D0, 0x10D0 },
    { "Latin Extended Additional end", 0x1E95, 0x1E94, 0x1E95 },
    { "Greek Extended shift", 0x1F00, 0x1F08, 0x1F00 },
    { "Greek Extended iota subscript", 0x1F80, 0x1F88, 0x1F80 },
    { "Kelvin sign", 0x212A, 0x212A, 'k' },
    { "roman numeral", 0x2170, 0x2160, 0x2170 },
    { "circled letter", 0x24D0, 0x24B6, 0x24D0 },
    { "fullwidth", 0xFF41, 0xFF21, 0xFF41 },
    { "fullwidth capital", 0xFF3A, 0xFF3A, 0xFF5A },
    { "surrogate", 0xD800, 0xD800, 0xD800 },
    { "last unit", 0xFFFF, 0xFFFF, 0xFFFF },
};

TEST(CaseMappingTest, RulesExceptionsAndEdges)
{
    for (const CaseRow& row : kRows) {
        // The row's name goes into a failure's message, and the EXPECT checks let the remaining
        // rows run after a mismatch.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(upperCaseCode(row.unit), row.upper);
        EXPECT_EQ(lowerCaseCode(row.unit), row.lower);
    }
}

TEST(CaseMappingTest, OnlyYDiaeresisLeavesLatin1WhenUppercased)
{
    for (uint32_t u = 0; u <= 0xFF; ++u) {
        SCOPED_TRACE(u);
        // Comparing two truth values tests both directions: the one exception has to leave
        // Latin-1, and each other unit has to stay inside it.
        EXPECT_EQ(upperCaseCode(u) > 0xFF, u == kLatin1WithWideUpper);
        EXPECT_LE(lowerCaseCode(u), 0xFFu);
    }
}

} // namespace
} // namespace tvmplus
