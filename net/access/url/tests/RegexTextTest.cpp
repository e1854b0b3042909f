// net/access/url/tests/RegexTextTest.cpp: escaping a literal for a
// pattern, splitting and replacing, and a bad option letter.
#include "net/access/url/RegexText.h"

#include <gtest/gtest.h>

namespace {

TEST(RegexTextTest, EscapeKeepsWordBytesAndEscapesTheRest)
{
    EXPECT_EQ(RegexText::escape(std::string("a-b\x01", 4)), "a\\-b\\x01");
    EXPECT_EQ(RegexText::escape("A_z9 ."), "A_z9\\ \\.");
    EXPECT_EQ(RegexText::escape(std::string("\x7f\xff\0", 3)), "\\x7F\\xFF\\x00");
    EXPECT_EQ(RegexText::escape(""), "");
    // An escaped boundary matches only itself, in extended mode too.
    const std::string boundary = "--a b+(c)\x01";
    const std::string pattern = RegexText::withLiteral("^%s$", boundary);
    EXPECT_EQ(RegexText::match(pattern, "sx", boundary.data(), boundary.size()), 1);
    EXPECT_EQ(RegexText::match(pattern, "sx", "--ab+(c)\x01", 9), 0);
}

TEST(RegexTextTest, SplitReplaceAndABadOption)
{
    std::vector<std::string> pieces;
    EXPECT_EQ(RegexText::split(",", "", "a,,b", 4, pieces), 3);
    EXPECT_EQ(pieces, (std::vector<std::string> { "a", "", "b" }));
    std::string out;
    EXPECT_EQ(RegexText::replace(",", "", "a,,b", 4, "|", out), 2);
    EXPECT_EQ(out, "a||b");
    EXPECT_LT(RegexText::match("a", "q", "a", 1), 0);
}

} // namespace
