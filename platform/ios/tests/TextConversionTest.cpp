// platform/ios/tests/TextConversionTest.cpp: one character to UTF-8, and
// whole texts of each encoding to UTF-8.
#include "platform/ios/ConvertToUtf8.h"
#include "platform/ios/EncodeUtf8Char.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EncodeUtf8Char, CharactersAndSurrogates)
{
    struct Case {
        char16_t unit, following;
        const char* expected;
        int units;
    };
    const Case cases[] = {
        { u'A', 0, "A", 1 }, { 0xE9, 0, "\xC3\xA9", 1 }, { 0x7FF, 0, "\xDF\xBF", 1 },
        { 0x20AC, 0, "\xE2\x82\xAC", 1 },
        { 0xD83D, 0xDE00, "\xF0\x9F\x98\x80", 2 }, // a pair is one character
        { 0xD800, 0, "\xEF\xBF\xBD", 1 }, // a lone high surrogate
        { 0xD800, u'A', "\xEF\xBF\xBD", 1 }, { 0xDC00, 0, "\xEF\xBF\xBD", 1 }, // and a lone low one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char out[8] = {};
        const int length = encodeUtf8Char(c.unit, c.following, out, out + sizeof out);
        EXPECT_EQ(std::string(out, size_t(length)), c.expected);
        // The unit count tells a caller how far to advance. It is 2 for a real pair and 1 for a
        // lone surrogate, so in D800 followed by A the A is still to be read.
        EXPECT_EQ(utf16UnitsOfChar(c.unit, c.following), c.units);
    }
    char small[2];
    EXPECT_EQ(encodeUtf8Char(0x20AC, 0, small, small + 2), 0); // does not fit
}

// Copies the converted text and frees the original. The null check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value; the copy then falls back to an empty string.
std::string converted(const void* text, int encoding, bool flag = false)
{
    char* utf8 = convertToUtf8(text, encoding, flag);
    EXPECT_NE(utf8, nullptr);
    std::string result = utf8 ? utf8 : "";
    VHgc::systemFree(utf8);
    return result;
}

TEST(ConvertToUtf8, EachEncoding)
{
    // No length is passed, so two zero bytes end each text. U+0100 tests that search: in the
    // little-endian array its zero byte follows that of A, and those two neighbours belong to
    // different units and must not end the text.
    const unsigned char bigEndian[] = { 0x00, 'A', 0x01, 0x00, 0xD8, 0x3D, 0xDE, 0x00, 0xD8, 0x00, 0, 0 };
    const unsigned char littleEndian[] = { 'A', 0x00, 0x00, 0x01, 0xAC, 0x20, 0, 0 };
    const char* const codePage = "a\x80\x8E\x9F\xA9\xDB\xF0";
    EXPECT_EQ(converted("caf\xC3\xA9", kTextUtf8), "caf\xC3\xA9");
    EXPECT_EQ(converted(bigEndian, kTextUtf16BigEndian), "A\xC4\x80\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_EQ(converted(littleEndian, kTextUtf16LittleEndian), "A\xC4\x80\xE2\x82\xAC");
    const char* const macRoman = "a\xC3\x84\xC3\xA9\xC3\xBC\xC2\xA9\xE2\x82\xAC\xEF\xA3\xBF";
    const char* const cp1252 = "a\xE2\x82\xAC\xC5\xBD\xC5\xB8\xC2\xA9\xC3\x9B\xC3\xB0";
    EXPECT_EQ(converted(codePage, kTextMacRoman), macRoman);
    EXPECT_EQ(converted(codePage, kTextSystemCodePage), macRoman);
    // The flag moves the system code page from Mac Roman to 1252.
    EXPECT_EQ(converted(codePage, kTextSystemCodePage, true), cp1252);
    EXPECT_EQ(converted(codePage, kTextCodePage1252), cp1252);
    // The Latin-1 setting is read as 1252 too: 80 becomes the euro sign, not the control character
    // U+0080.
    EXPECT_EQ(converted(codePage, kTextLatin1System), cp1252);
    EXPECT_EQ(converted("\x81", kTextCodePage1252), "\xC2\x81"); // unassigned: its own value
}

TEST(ConvertToUtf8, NothingToConvertGivesAnEmptyText)
{
    EXPECT_EQ(converted(nullptr, kTextUtf8), "");
    EXPECT_EQ(converted("", kTextSystemCodePage), "");
    // An unknown encoding still returns an allocated empty text; the helper would report a null.
    EXPECT_EQ(converted("abc", 99), "");
    const unsigned char emptyUtf16[] = { 0, 0 };
    EXPECT_EQ(converted(emptyUtf16, kTextUtf16LittleEndian), "");
}

} // namespace
