// runtime/vm/core/tests/Utf8CodecTest.cpp
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vm/core/StringWidthScan.h"
#include "runtime/vm/core/Utf8Codec.h"
#include "runtime/vm/core/tests/MirroredUnits.h"

namespace tvmplus {
namespace {

// Checks conversion between UTF-8 and UTF-16, the single-sequence coder beneath it and the scans
// that choose between 8-bit and 16-bit strings. The decode and encode helpers call the codec
// twice, first with a null buffer to count and then with a buffer of exactly that size, so every
// case also checks that both passes agree. Lenient decoding turns the bytes of a bad sequence into
// units of their own, where strict decoding answers -1. The scans must count by the same rules,
// since their counts size the strings that are then filled.
std::u16string decode(const std::string& bytes, bool strict, int32_t* result = nullptr)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t n = int32_t(bytes.size());
    const int32_t needed = utf8ToUtf16(p, n, nullptr, 0, strict);
    if (result)
        *result = needed;
    // A refusal has no length to allocate. The marker text makes the comparison fail where a table
    // expected real units.
    if (needed < 0)
        return u"<refused>";
    std::u16string out(size_t(needed), u'\0');
    EXPECT_EQ(utf8ToUtf16(p, n, out.data(), needed, strict), needed) << "count and decode agree";
    return out;
}

std::string encode(const std::u16string& units)
{
    const int32_t n = int32_t(units.size());
    // There is no refusal branch as in decode: lone surrogates are replaced, not refused.
    const int32_t needed = utf16ToUtf8(units.data(), n, nullptr, 0);
    std::string out(size_t(needed), '\0');
    EXPECT_EQ(utf16ToUtf8(units.data(), n, reinterpret_cast<uint8_t*>(out.data()), needed), needed);
    return out;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string lenient;
    // Where this is false, strict decoding must give the same units as lenient decoding.
    bool strictRefuses;
};

// The F8 lead adds nothing from its low three bits, and 0x90 gives 0x10 << 12, hence U+10000. F7
// BF BF BF is 0x1FFFFF; less 0x10000 and cut to 20 bits it is 0xEFFFF, which splits into DBBF and
// DFFF. The literal after a\x80 is split because the b would otherwise be read as another hex
// digit.
const DecodeCase kDecodeCases[] = {
    { "ascii", "abc", u"abc", false },
    { "two-byte", "\xC3\xA9", u"\u00E9", false },
    { "three-byte", "\xE2\x82\xAC", u"\u20AC", false },
    { "surrogate code point passes", "\xED\xA0\x80", u"\xD800", false },
    { "four-byte pair", "\xF0\x9F\x98\x80", u"\U0001F600", false },
    { "overlong two-byte", std::string("\xC0\x80", 2), u"\u00C0\u0080", true },
    { "overlong three-byte", "\xE0\x80\xAF", u"\u00E0\u0080\u00AF", true },
    { "stray continuation",
        "a\x80"
        "b",
        u"a\u0080b", true },
    { "truncated three-byte", "\xE2\x82", u"\u00E2\u0082", true },
    { "four-byte lead near the end", "\xF0\x9F\x98", u"\u00F0\u009F\u0098", true },
    { "F8 lead read by its low bits", "\xF8\x90\x80\x80", u"\U00010000", true },
    { "above 10FFFF keeps 20 bits", "\xF7\xBF\xBF\xBF", u"\xDBBF\xDFFF", false },
};

TEST(Utf8CodecTest, DecodesStrictAndLenient)
{
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes, false), c.lenient);
        int32_t strictResult = 0;
        const std::u16string strict = decode(c.bytes, true, &strictResult);
        if (c.strictRefuses) {
            EXPECT_EQ(strictResult, -1);
        } else
            EXPECT_EQ(strict, c.lenient);
    }
}

TEST(Utf8CodecTest, DecoderStopsAtCapacity)
{
    const uint8_t bytes[] = { 'a', 0xF0, 0x9F, 0x98, 0x80 };
    char16_t out[2] = {};
    // One unit is left after 'a' and the pair needs two, so the call fails instead of storing half
    // a pair.
    EXPECT_EQ(utf8ToUtf16(bytes, 5, out, 2, false), -1) << "the pair does not fit after 'a'";
    EXPECT_EQ(utf8ToUtf16(bytes, 1, out, 1, false), 1);
    EXPECT_EQ(out[0], u'a');
}

TEST(Utf8CodecTest, EncodesEveryLengthAndReplacesLoneSurrogates)
{
    EXPECT_EQ(encode(u"a\u00E9\u20AC"), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(encode(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // Each lone surrogate becomes U+FFFD, three bytes, so a reversed pair gives two replacements.
    EXPECT_EQ(encode(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD") << "lone high";
    EXPECT_EQ(encode(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD") << "lone low";
    EXPECT_EQ(encode(std::u16string(u"\xDC00\xD800")), "\xEF\xBF\xBD\xEF\xBF\xBD") << "reversed pair";
    EXPECT_EQ(utf16ToUtf8(u"x", 0, nullptr, 0), 0);
    // A negative count is treated like an empty text, and the null buffer is not a problem for
    // either.
    EXPECT_EQ(utf16ToUtf8(u"x", -3, nullptr, 0), 0);
}

TEST(Utf8CodecTest, EncoderRefusesWhatDoesNotFit)
{
    uint8_t out[3] = {};
    // The pair needs four bytes and there are three. In the next case a and b leave one byte free
    // for a character of two.
    EXPECT_EQ(utf16ToUtf8(u"\U0001F600", 2, out, 3), -1);
    EXPECT_EQ(utf16ToUtf8(u"ab\u00E9", 3, out, 3), -1) << "the two-byte sequence does not fit";
}

// 715,827,883 units of U+0800 take 0x80000001 bytes: past int32_t, so the
// size is counted in 64 bits (the 32-bit count answers -1 from it).
TEST(Utf8CodecTest, CountsSizesPastTheInt32Limit)
{
    const MirroredUnits text(715827883, u'\u0800');
    // The literal is unsigned, so widening keeps it positive: 715,827,883 * 3 = 2,147,483,649, two
    // more than an int32_t holds.
    EXPECT_EQ(utf16ToUtf8Length(text.units(), text.count()), int64_t(0x80000001));
}

TEST(Utf8CodecTest, RoundTripsEveryBmpUnitAndSomePairs)
{
    std::u16string all;
    // Surrogates are left out because a lone one would come back as U+FFFD. The two pairs added
    // below are the first and last code points beyond 16 bits.
    for (uint32_t u = 1; u < 0x10000; ++u)
        if (u < 0xD800 || u > 0xDFFF)
            all.push_back(char16_t(u));
    all += u"\U00010000\U0010FFFF";
    EXPECT_EQ(decode(encode(all), true), all);
}

TEST(Utf8CodecTest, SingleSequences)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool longForms;
        // Zero means the sequence was rejected, and then the value is not looked at.
        int32_t length;
        uint32_t value;
    };
    // `longForms` admits sequences of four to six bytes. F8 88 80 80 80 is 8 << 18 = 0x200000, the
    // smallest value that needs five bytes; F8 87 BF BF BF is 0x1FFFFF, which fits in four and so
    // is overlong.
    const Case cases[] = {
        { { 0x41 }, false, 1, 0x41 },
        { { 0x80 }, true, 0, 0 },
        { { 0xC3, 0xA9 }, false, 2, 0xE9 },
        { { 0xC1, 0xBF }, false, 0, 0 }, // overlong
        { { 0xE2, 0x82 }, false, 0, 0 }, // does not fit
        { { 0xF0, 0x9F, 0x98, 0x80 }, false, 0, 0 }, // four bytes need long forms
        { { 0xF0, 0x9F, 0x98, 0x80 }, true, 4, 0x1F600 },
        { { 0xF8, 0x88, 0x80, 0x80, 0x80 }, true, 5, 0x200000 },
        { { 0xF8, 0x87, 0xBF, 0xBF, 0xBF }, true, 0, 0 }, // overlong five-byte
        { { 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 }, true, 6, 0x4000000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        uint32_t value = 0;
        EXPECT_EQ(decodeUtf8Sequence(c.bytes.data(), int32_t(c.bytes.size()), value, c.longForms), c.length);
        if (c.length) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(Utf8CodecTest, EncodeCodePointRoundTripsThroughDecodeSequence)
{
    // These are the values on both sides of each change in length, for instance 0x7FF with two
    // bytes and 0x800 with three, up to the 31 bits that six bytes can carry.
    for (uint32_t cp : { 0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x1FFFFFu, 0x200000u,
             0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu }) {
        SCOPED_TRACE(cp);
        uint8_t out[6];
        const int32_t n = encodeUtf8CodePoint(cp, out);
        uint32_t value = 0;
        EXPECT_EQ(decodeUtf8Sequence(out, n, value, true), n);
        EXPECT_EQ(value, cp);
    }
    uint8_t out[6];
    // A value of 32 bits has no encoding, which is reported as length 0.
    EXPECT_EQ(encodeUtf8CodePoint(0x80000000u, out), 0);
}

TEST(Utf8CodecTest, Latin1DecodingZeroesUnitsItLeavesUnwritten)
{
    // One five-byte long form that the scan counts as five invalid bytes
    // (five narrow units) but that decodes as one character.
    const uint8_t bytes[] = { 0xF8, 0x88, 0x80, 0x80, 0x80 };
    const Utf8Census census = scanUtf8(bytes, 5, false);
    ASSERT_FALSE(census.needsWide());
    ASSERT_EQ(census.narrow, 5);
    // Filled with a value that is not zero, so that a unit the decoder skips would show.
    uint8_t out[5] = { 0xAA, 0xAA, 0xAA, 0xAA, 0xAA };
    utf8ToLatin1(bytes, 5, out, 5, true);
    // U+200000 is cut to its low byte, 0x00, and fills one unit. The scan promised five, so the
    // other four must be cleared or the string would end in stale bytes.
    EXPECT_EQ(out[0], 0x00) << "low byte of U+200000";
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(out[i], 0) << "unit " << i;
    // Without long forms every byte is its own unit.
    utf8ToLatin1(bytes, 5, out, 5, false);
    EXPECT_EQ(out[0], 0xF8);
    EXPECT_EQ(out[4], 0x80);
}

TEST(Utf8CodecTest, WidthScanOfUtf8)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool strict;
        bool refused;
        bool needsWide;
        // `narrow` counts characters that fit 8 bits, while `wideUnits` is the length the whole
        // text would have in 16-bit units, two for a pair.
        int64_t narrow;
        int64_t wideUnits;
    };
    const Case cases[] = {
        { "ascii", "abc", true, false, false, 3, 3 },
        { "U+00FE fits 8 bits", "\xC3\xBE", true, false, false, 1, 1 },
        { "U+00FF counts as wide", "\xC3\xBF", true, false, true, 0, 1 },
        { "three-byte is wide", "\xE2\x82\xAC", true, false, true, 0, 1 },
        { "pair is two wide units", "\xF0\x9F\x98\x80", true, false, true, 0, 2 },
        { "lenient overlong", std::string("\xC0\x80", 2), false, false, false, 2, 2 },
        { "strict overlong", std::string("\xC0\x80", 2), true, true, false, 0, 0 },
        { "strict F8 lead", "\xF8\x90\x80\x80", true, true, false, 0, 0 },
        { "strict short four-byte", "\xF0\x9F", true, true, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Utf8Census census
            = scanUtf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), int32_t(c.bytes.size()), c.strict);
        EXPECT_EQ(census.refused, c.refused);
        // The counts of a refused text mean nothing, so the rest of the row is not compared.
        if (c.refused)
            continue;
        EXPECT_EQ(census.needsWide(), c.needsWide);
        EXPECT_EQ(census.narrow, c.narrow);
        EXPECT_EQ(census.wideUnits(), c.wideUnits);
        // The 16-bit form decodes to exactly the counted units.
        EXPECT_EQ(utf8ToUtf16(reinterpret_cast<const uint8_t*>(c.bytes.data()), int32_t(c.bytes.size()),
                      nullptr, 0, c.strict),
            c.wideUnits);
    }
}

TEST(Utf8CodecTest, WidthScanOfUtf16)
{
    struct Case {
        const char* name;
        std::u16string units;
        bool strict;
        bool refused;
        bool needsWide;
        bool sevenBit;
    };
    // U+00FF is narrow in this scan, although the UTF-8 scan above counts it as wide, so the two
    // cannot be swapped for one another. Strict mode refuses a high surrogate without its low half
    // but lets a lone low one pass.
    const Case cases[] = {
        { "ascii", u"abc", true, false, false, true },
        { "latin-1", u"\u00FF", true, false, false, false },
        { "wide", u"\u0100", true, false, true, false },
        { "pair", u"\U0001F600", true, false, true, false },
        { "lone high, strict", std::u16string(1, u'\xD800'), true, true, true, false },
        { "lone high, lenient", std::u16string(1, u'\xD800'), false, false, true, false },
        { "high then ascii, strict",
            std::u16string(u"\xD800"
                           u"a"),
            true, true, true, false },
        { "lone low is never refused", std::u16string(1, u'\xDC00'), true, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Utf16Census census = scanUtf16(c.units.data(), int32_t(c.units.size()), c.strict);
        EXPECT_EQ(census.refused, c.refused);
        if (!c.refused) {
            EXPECT_EQ(census.needsWide, c.needsWide);
            EXPECT_EQ(census.sevenBit, c.sevenBit);
        }
    }
}

} // namespace
} // namespace tvmplus
