// player/core/base/tests/CStringRoutinesTest.cpp: the C-string routines
// that go with VexaString.
#include "player/core/base/VexaString.h"

#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pins down the results of VexaString's static C-string routines, above all at their edges: null,
// empty text, limits and bytes above 127. Search and prefix results are mostly compared as
// pointers, since the routines return positions inside the text they were given. Blocks returned
// by the duplicating routines belong to the test and are freed with systemFree.
TEST(CStringRoutinesTest, ComparisonsIgnoreAsciiCaseOnly)
{
    EXPECT_EQ(VexaString::compareNoCase("HeLLo", "hello"), 0);
    EXPECT_LT(VexaString::compareNoCase("abc", "ABD"), 0);
    // These two bytes differ only in bit 0x20, as an ASCII letter pair does, so folding without a
    // range check would make them equal.
    EXPECT_NE(VexaString::compareNoCase("\xc9", "\xe9"), 0);
    EXPECT_EQ(VexaString::compareNoCaseN("abcX", "ABCy", 3), 0);
    EXPECT_EQ(VexaString::compareNoCaseN("a", "b", 0), 0);
    // Null stands for the empty text in ordering, yet the next line shows that it never counts as
    // equal.
    EXPECT_GT(VexaString::compareNoCase("a", nullptr), 0);
    EXPECT_FALSE(VexaString::stringsEqualNoCase("a", nullptr));
    EXPECT_TRUE(VexaString::stringsEqual("Ab", "aB", false));
    EXPECT_FALSE(VexaString::stringsEqual("Ab", "aB", true));
}

TEST(CStringRoutinesTest, PrefixesAndSearches)
{
    const char* file = "FILE:x";
    EXPECT_EQ(VexaString::stripPrefixNoCase(file, "file:"), file + 5);
    // The subject ends before the prefix does, which must be a mismatch and not a read past the
    // end.
    EXPECT_EQ(VexaString::stripPrefix("uv", "uvw"), nullptr);
    EXPECT_EQ(VexaString::stripPrefix(file, "file:"), nullptr);
    EXPECT_EQ(VexaString::stripPrefix(nullptr, "a"), nullptr);
    const char* spaced = " \t Http:rest";
    EXPECT_STREQ(VexaString::matchPrefixAfterSpace(spaced, "http:"), "rest");
    const char16_t* wide = u"File:y";
    EXPECT_EQ(VexaString::stripPrefixNoCase16(wide, "fILE:"), wide + 5);
    EXPECT_EQ(VexaString::stripPrefix16(wide, "file:"), nullptr);
    // At most two slashes are skipped, so the third one stays.
    EXPECT_STREQ(VexaString::skipLeadingSlashes("///a"), "/a");

    const char* subject = "abcabc";
    EXPECT_EQ(VexaString::findSubstring(subject, ""), subject);
    EXPECT_EQ(VexaString::findSubstring(subject, "ca"), subject + 2);
    EXPECT_EQ(VexaString::findSubstring(subject, "cb"), nullptr);
    EXPECT_EQ(VexaString::findSubstringNoCase(subject, "CA"), subject + 2);
    EXPECT_EQ(VexaString::findLastChar("", 'a'), nullptr);
    EXPECT_EQ(VexaString::findLastChar(subject, 'a'), subject + 3);
    // The terminator is not a findable character, unlike with strchr.
    EXPECT_EQ(VexaString::findChar(subject, 0), nullptr);
    EXPECT_EQ(VexaString::indexOfChar(subject, 'c'), 2);
    EXPECT_EQ(VexaString::indexOfChar(subject, 'z'), -1);
}

TEST(CStringRoutinesTest, DecimalPrefixes)
{
    EXPECT_EQ(VexaString::toInteger("-12x"), -12);
    EXPECT_EQ(VexaString::toInteger("x"), 0);
    EXPECT_EQ(VexaString::toInteger(nullptr), 0);
    EXPECT_EQ(VexaString::toInteger("4294967297"), 1); // wraps at 32 bits
    EXPECT_EQ(VexaString::toIntegerN("-123", 3), -12); // the sign counts
    EXPECT_EQ(VexaString::toIntegerN("123", 0), 0);
    EXPECT_EQ(VexaString::toInteger16(u"-42a"), -42);
}

TEST(CStringRoutinesTest, DuplicatesStopAtTheSourceEnd)
{
    char* copy = VexaString::duplicateCStringN("ab", 5);
    // The length is given on both sides because a C-string comparison would stop at the first NUL
    // and miss the zero fill up to n + 1 = 6 bytes.
    EXPECT_EQ(std::string(copy, 6), std::string("ab\0\0\0\0", 6));
    VHgc::systemFree(copy);
    char* joined = VexaString::concatToNewCString("ab", "cd");
    EXPECT_STREQ(joined, "abcd");
    VHgc::systemFree(joined);
    EXPECT_EQ(VexaString::concatToNewCString("a", nullptr), nullptr);
    EXPECT_EQ(VexaString::duplicateCString(nullptr), nullptr);
}

TEST(CStringRoutinesTest, HexDigits)
{
    uint8_t byte = 0;
    EXPECT_EQ(VexaString::decodeHexPair('G', '0', &byte), 0);
    EXPECT_EQ(VexaString::decodeHexPair('a', 'z', &byte), 1);
    EXPECT_EQ(VexaString::decodeHexPair('f', 'F', &byte), 2);
    EXPECT_EQ(byte, 255);
    // Only the low four bits count: 0x1b & 15 is 11, the digit 'B'.
    EXPECT_EQ(VexaString::hexDigitUpper(0x1b), 'B');
    EXPECT_FALSE(VexaString::isHexDigit('g'));
}

} // namespace
