// platform/ios/tests/PathAndUtfTest.cpp: paths in their three forms, the
// UTF-8 and UTF-16 conversions with their replacement of malformed input,
// byte-order marks, the character-set names and the legacy code pages.
#include "platform/ios/CharacterSets.h"
#include "platform/ios/LegacyText.h"
#include "platform/ios/TextConversions.h"
#include "platform/ios/VexaFileString.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes ownership of a converter's buffer: the text is copied first and the buffer then goes back
// through systemFree. A null result becomes "(null)", so a comparison can tell it from an empty
// text.
std::string adopt(char* text)
{
    std::string value = text ? text : "(null)";
    VHgc::systemFree(text);
    return value;
}

std::u16string adopt(char16_t* text)
{
    std::u16string value = text ? text : u"(null)";
    VHgc::systemFree(text);
    return value;
}

TEST(VexaFileString, ComponentsJoinWithOneSlash)
{
    // A slash is added only where the path does not already end in one. The empty path gets one
    // too, so its result starts at the root.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = { { "/a", "/a/b" }, { "/a/", "/a/b" }, { "", "/b" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        VexaFileString path(c.path);
        path.appendComponent("b");
        EXPECT_STREQ(path.getUtf8(), c.expected);
    }
}

TEST(VexaFileString, SplitLastAtTheLastSlash)
{
    VexaFileString path("a");
    VexaFileString last("x");
    EXPECT_FALSE(path.splitLast(&last));
    EXPECT_STREQ(path.getUtf8(), "a");
    // With no slash there is nothing to cut: the path keeps its text, and the false result tells
    // the caller that both now hold the same name.
    EXPECT_STREQ(last.getUtf8(), "a") << "the out path only gets the copy";
    path.set("/a");
    EXPECT_TRUE(path.splitLast(&last));
    // The slash itself is removed with the last component, so "/a" leaves an empty path and not
    // "/".
    EXPECT_TRUE(path.isEmpty());
    EXPECT_STREQ(last.getUtf8(), "a");
    path.set("/d/e/f.txt");
    // The out path is optional; with null the component "f.txt" is simply dropped.
    EXPECT_TRUE(path.splitLast(nullptr));
    EXPECT_STREQ(path.getUtf8(), "/d/e");
}

TEST(VexaFileString, FormsConvertFromThePrimaryOne)
{
    VexaFileString path("/caf\xC3\xA9");
    EXPECT_EQ(std::u16string(path.getUtf16()), u"/caf\u00E9");
    // The same letter is C3 A9 in UTF-8, the single unit 00E9 in UTF-16 and the byte 8E in Mac
    // Roman.
    EXPECT_STREQ(path.getNative(), "/caf\x8E"); // Mac Roman
    VexaFileString native;
    native.setNative("/caf\x8E");
    // Setting a native text makes that form the primary one, and the UTF-8 read next is derived
    // from it. Equality compares across forms: native and path were set from different ones.
    EXPECT_FALSE(native.isUtf8Primary());
    EXPECT_STREQ(native.getUtf8(), "/caf\xC3\xA9");
    EXPECT_TRUE(native.equals(path));
    native.appendComponent("x");
    EXPECT_STREQ(native.getNative(), "/caf\x8E/x");
    VexaFileString wide;
    wide.setUtf16(u"/\u00E9");
    EXPECT_STREQ(wide.getUtf8(), "/\xC3\xA9");
    VexaFileString joined("/a");
    joined.append(VexaFileString("/b"));
    joined.prepend(VexaFileString("/r"));
    EXPECT_STREQ(joined.getUtf8(), "/r/a/b");
    // The result says whether a character was added. Zero adds nothing, the first slash is added,
    // and the second call finds it in place.
    EXPECT_FALSE(joined.ensureTrailing(0));
    EXPECT_TRUE(joined.ensureTrailing('/'));
    EXPECT_FALSE(joined.ensureTrailing('/'));
}

TEST(TextConversions, Utf16ToUtf8ReplacesLoneSurrogates)
{
    // Some literals are split before the A because a hex escape takes in every hex digit after it,
    // and A is one.
    const struct {
        std::u16string units;
        const char* expected;
    } cases[] = {
        { u"\xD83D\xDE00", "\xF0\x9F\x98\x80" },
        { u"\xD83D", "\xEF\xBF\xBD" }, // a lone high surrogate
        { u"\xD83D"
          u"A",
            "\xEF\xBF\xBD"
            "A" },
        { u"\xDE00"
          u"A",
            "\xEF\xBF\xBD"
            "A" }, // a lone low one
        { u"caf\u00E9\u20AC", "caf\xC3\xA9\xE2\x82\xAC" },
        { u"", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(adopt(fromUTF16(c.units.c_str(), false)), c.expected);
    }
    // These units hold their bytes swapped, as big-endian text looks on a little-endian host:
    // 0x4100 stands for 0x0041, and 0x3DD8 0x00DE for the pair D83D DE00.
    const char16_t bigEndian[] = { 0x4100, 0x3DD8, 0x00DE, 0 };
    EXPECT_EQ(adopt(fromUTF16(bigEndian, true)), "A\xF0\x9F\x98\x80");
    EXPECT_EQ(adopt(fromUTF16(nullptr, false)), "");
    char small[3];
    // The euro sign needs three bytes and the capacity given is two. Nothing partial is kept: the
    // count is zero and the buffer is ended at its start.
    EXPECT_EQ(utf16ToUtf8(u"\u20AC", 1, small, 2), 0u);
    EXPECT_EQ(small[0], 0);
    // Without a buffer the answer is an upper bound: 1 + 2 + 3 + 3 = 9, counting three for each
    // half of the pair, although the exact text takes 1 + 2 + 4 = 7 bytes.
    EXPECT_EQ(utf16ToUtf8(u"a\u00E9\xD83D\xDE00", 4, nullptr, 0), 9u) << "a bound: 1, 2, 3 a unit";
}

TEST(TextConversions, Utf8ToUtf16ReplacesEveryMalformedSequence)
{
    // How many replacements appear depends on where a sequence goes wrong. An overlong, surrogate
    // or out-of-range form gives one per byte, so C0 AF gives two. A valid beginning that is
    // broken or cut off gives one in total, so E2 82 before A gives one and the A survives.
    const struct {
        const char* bytes;
        std::u16string expected;
    } cases[] = {
        { "\x63\x61\x66\xC3\xA9", u"caf\u00E9" },
        { "\xF0\x9F\x98\x80", u"\xD83D\xDE00" },
        { "\x80", u"\xFFFD" }, // a stray continuation byte
        { "a\xBF"
          "b",
            u"a\xFFFD"
            u"b" },
        { "\xC0\xAF", u"\xFFFD\xFFFD" }, // overlong '/'
        { "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD" },
        { "\xF0\x80\x80\xAF", u"\xFFFD\xFFFD\xFFFD\xFFFD" },
        { "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD" }, // a surrogate's code point
        { "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD" }, // past U+10FFFF
        { "\xF8\x88\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD" }, // five bytes
        { "\xFC\x84\x80\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD" }, // six
        { "\xC3"
          "A",
            u"\xFFFD"
            u"A" }, // a broken continuation
        { "\xE2\x82"
          "A",
            u"\xFFFD"
            u"A" },
        { "ab\xE2\x82", u"ab\xFFFD" }, // cut off by the end
        { "", u"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(adopt(utf8ToUtf16Alloc(c.bytes)), c.expected);
        const auto length = uint32_t(std::char_traits<char>::length(c.bytes));
        // In this direction the count without a buffer is exact, with a supplementary character
        // counted as two units.
        EXPECT_EQ(utf8ToUtf16(c.bytes, length, nullptr, 0), c.expected.size());
    }
    // The room is filled with ones so that the zero checked below must have been written by the
    // call.
    char16_t room[2] = { 1, 1 };
    EXPECT_EQ(utf8ToUtf16("abc", 3, room, 2), 0u) << "no room for the third unit";
    EXPECT_EQ(room[0], 0);
    // A pair is never halved: with room for one unit the whole conversion reports zero.
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80", 4, room, 1), 0u) << "nor for the pair";
    // Null input gives a null result here, while fromUTF16 above turns it into an empty text.
    EXPECT_EQ(adopt(utf8ToUtf16Alloc(nullptr)), u"(null)");
}

TEST(TextConversions, ByteOrderMarksAndSequenceLengths)
{
    // A std::string built from a literal stops at the first zero byte, so the second case passes
    // only FE FF: the mark alone decides. An incomplete mark such as EF BB counts as none, which
    // is answer 6.
    const struct {
        std::string bytes;
        int encoding;
    } cases[] = { { "\xFF\xFE\x41\x00", 2 }, { "\xFE\xFF\x00\x41", 1 },
        { "\xEF\xBB\xBF"
          "a",
            0 },
        { "\xEF\xBB", 6 }, { "a", 6 }, { "ab", 6 } };
    for (const auto& c : cases)
        EXPECT_EQ(
            detectTextEncoding(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.encoding);
    EXPECT_EQ(detectTextEncoding(nullptr, 4), 6);
    // The values from 192 up are the lowest lead byte of each length. 191, the last continuation
    // byte, counts as a sequence of one.
    const int lengths[][2]
        = { { 0, 1 }, { 191, 1 }, { 192, 2 }, { 224, 3 }, { 240, 4 }, { 248, 5 }, { 252, 6 } };
    for (const auto& l : lengths)
        EXPECT_EQ(utf8SequenceLength(uint8_t(l[0])), l[1]);
    EXPECT_TRUE(isPlainAscii(nullptr));
    EXPECT_FALSE(isPlainAscii("a\x80"));
    // Code page 1201 is big-endian UTF-16, so the copy has its bytes swapped: 0102 becomes 0201.
    EXPECT_EQ(adopt(copyUtf16ForCodePage(u"\x0102", 1201)), u"\x0201");
    EXPECT_LT(wideStrCompare(u"ab", u"b"), 0);
    // The limit of two stops the comparison before the differing third unit.
    EXPECT_EQ(wideStrCompareN(u"abX", u"abY", 2), 0);
}

TEST(CharsetTable, NamesToCodePages)
{
    CharsetTable table;
    const struct {
        const char* name;
        int codePage;
    } cases[] = { { "latin1", 28591 }, { "Shift_JIS", 932 }, { "windows-31j", 932 }, { "utf-8", 65001 },
        { "us-ascii", 20127 }, { "ebcdic-cp-us", 37 }, { "ibm01147", 1147 }, { "cp1256", 1256 },
        { "x-mac-turkish", 10081 }, { "no-such-set", -1 }, { nullptr, -1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(table.codePageForName(c.name), c.codePage);
    }
    // A null name must stop the test here, because the next line passes the name back into the
    // table and would then be looking up null.
    ASSERT_NE(table.nameForCodePage(10000), nullptr);
    EXPECT_EQ(table.codePageForName(table.nameForCodePage(10000)), 10000);
    EXPECT_EQ(table.nameForCodePage(12345), nullptr);
}

TEST(LegacyText, WindowsLatin1AndMacRoman)
{
    // Kind 6 depends on the flag: with it the euro sign becomes the Windows byte 80, without it
    // the Mac Roman table is used. The two tables also treat a missing character differently:
    // Windows writes a question mark and Mac Roman leaves it out.
    const struct {
        const char* utf8;
        int kind;
        bool flag;
        const char* expected;
    } cases[] = {
        { "\xE2\x82\xAC", 3, false, "\x80" }, // the euro sign
        { "a\xC3\xA9\xC5\xBD", 5, false, "a\xE9\x8E" },
        { "\xE4\xB8\x80"
          "b",
            3, false, "?b" }, // a character the page lacks
        { "\xE2\x82\xAC", 6, true, "\x80" }, { "\xC3\xA9", 6, false, "\x8E" }, // Mac Roman
        { "\xE4\xB8\x80", 4, false, "" }, // Mac Roman lacks it: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(adopt(utf8ToLegacy(c.utf8, c.kind, c.flag)), c.expected);
    }
    EXPECT_EQ(adopt(codePageToUtf8("\x80\xE9", 3, false)), "\xE2\x82\xAC\xC3\xA9");
    EXPECT_EQ(adopt(codePageToUtf8("\x8E", 6, false)), "\xC3\xA9");
    // A kind that is not known gives an empty text, not null.
    EXPECT_EQ(adopt(codePageToUtf8("\x8E", 9, false)), "");
    EXPECT_EQ(adopt(toPlatformEncodingCopy("plain", false)), "plain");
    // Starting at 9 shows that the call itself writes the zero length for empty input.
    uint32_t length = 9;
    EXPECT_EQ(adopt(legacyToUtf16("", 3, false, &length)), u"");
    EXPECT_EQ(length, 0u);
}

TEST(LegacyText, CodePagesThroughTheSystemConverter)
{
    // "日本" in code page 932, and back.
    EXPECT_EQ(adopt(codePageToUtf16("\x93\xFA\x96\x7B", 932)), u"\u65E5\u672C");
    EXPECT_EQ(adopt(utf16ToCodePage(u"\u65E5\u672C", 932)), "\x93\xFA\x96\x7B");
    EXPECT_EQ(adopt(utf16ToCodePage(u"a\u20AC\u65E5", 1252)), "a\x80?");
    EXPECT_EQ(adopt(codePageToUtf16("\xE9", 28591)), u"\u00E9");
    EXPECT_EQ(adopt(codePageToUtf16("\x8E", 99999)), u"\u00E9") << "an unknown page reads as Mac Roman";
    // 0x81 opens a two-byte character in page 932, so alone it cannot be converted. The fallback
    // reads it as UTF-8, where it is a stray continuation byte and becomes U+FFFD.
    EXPECT_EQ(adopt(codePageToUtf16("\x81", 932)), u"\xFFFD") << "a cut pair decodes as UTF-8";
    EXPECT_EQ(systemCodePage(), 10000);
}

} // namespace
