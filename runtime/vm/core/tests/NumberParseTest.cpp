// runtime/vm/core/tests/NumberParseTest.cpp
#include "runtime/vm/core/NumberParse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "runtime/vm/core/NumberCompatibility.h"

namespace tvmplus {
namespace {

// Checks the text-to-number routines against tables of texts with known results: radix parsing,
// decimal parsing, the script's string-to-number conversion and whitespace skipping. Each table
// row is read twice, once as Latin-1 bytes and once widened to UTF-16, and both readings must give
// the same double. Decimal rows also go through parseDecimalExact, so the quick and the exact
// reader are held to one expected value. Results from the tables meet in one bitwise comparison
// helper, and the tables are constant, so the tests share no changing state and can run in any
// order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kNewer = 0x3FFFFF;
// Differs from kNewer in this one flag, so a pair of rows with the same text isolates its effect:
// lenient "1.5.3" reads as 1.5 with kNewer and as 15.3 with kOlder.
constexpr uint32_t kOlder = kNewer & ~kCompatStrictDecimalDigits;

// The same text as UTF-16 code units.
std::u16string widen(std::string_view latin1)
{
    std::u16string wide;
    // Where char is signed, a byte such as 0xA0 would sign-extend to 0xFFA0 without the step
    // through unsigned char; with it the code unit is 0x00A0.
    for (char c : latin1)
        wide.push_back(char16_t(static_cast<unsigned char>(c)));
    return wide;
}

// Bitwise, so that -0 and +0 differ and any NaN equals any NaN.
void expectSameDouble(double actual, double expected)
{
    // NaN has many bit patterns, differing in sign and payload, so it must be handled before the
    // bit comparison, which could reject a correct NaN.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected))
            << actual << " != " << expected;
}

// Radix 0 lets the text choose its base: "0x1F" gives 31 with radix 0 but 0 with radix 10, where
// reading stops at the x. Strict rejects trailing junk with NaN yet still accepts trailing
// whitespace, as "12a" and "12 \t" show.
struct RadixCase {
    std::string text;
    int32_t radix;
    bool strict;
    double expected;
};

// The long hexadecimal row is (2^53 + 1) * 2^60 + 1. Doubles near 2^113 lie 2^61 apart, so the
// 2^60 part alone would be a tie and round down to even; the final 1, far beyond the 53 kept bits,
// pushes it up to 2^113 + 2^61. The binary rows sit on either side of overflow: 2^1023 is finite,
// 2^1024 becomes infinity.
const RadixCase kRadixCases[] = {
    { "0x1F", 0, false, 31 },
    { "0x1F", 10, false, 0 },
    { "0X1f", 16, false, 31 },
    { "1F", 16, false, 31 },
    { "100000000000", 32, false, 36028797018963968.0 }, // 32^11
    { "20000000000001", 16, false, 9007199254740992.0 }, // 2^53 + 1: tie to even
    { "20000000000003", 16, false, 9007199254740996.0 }, // 2^53 + 3: tie to even, up
    { "20000000000002", 16, false, 9007199254740994.0 },
    { "20000000000001"
      "000000000000001",
        16, false, 0x1.0000000000001p+113 }, // sticky bit rounds up
    { "1" + std::string(1023, '0'), 2, false, 0x1p1023 },
    { "1" + std::string(1024, '0'), 2, false, kInf },
    { "  -12abc", 10, false, -12 },
    { "+7", 10, false, 7 },
    { "-0", 10, false, -0.0 },
    { "z", 36, false, 35 },
    { "Z", 36, false, 35 },
    { "", 10, false, kNaN },
    { "   ", 0, false, kNaN },
    { "-", 0, false, kNaN },
    { "0x", 0, false, kNaN },
    { "8", 8, false, kNaN },
    { "12", 1, false, kNaN },
    { "12", 37, false, kNaN },
    { "12 \t", 10, true, 12 },
    { "12a", 10, true, kNaN },
    { "0x10", 0, true, 16 },
};

TEST(NumberParseTest, RadixStrings)
{
    for (const RadixCase& c : kRadixCases) {
        // The checks happen inside a shared helper, so without this trace a failure would not tell
        // which row caused it.
        SCOPED_TRACE(
            testing::Message() << '"' << c.text << "\" radix " << c.radix << (c.strict ? " strict" : ""));
        expectSameDouble(parseRadixString(std::string_view(c.text), c.radix, c.strict), c.expected);
        // The widened string is a temporary that lives until the end of this full expression.
        // Keeping the view in a variable for later use would leave it dangling.
        expectSameDouble(parseRadixString(std::u16string_view(widen(c.text)), c.radix, c.strict), c.expected);
    }
}

// When succeeds is false, expected is not looked at; the 0 in those rows is only a filler.
struct DecimalCase {
    std::string text;
    bool strict;
    uint32_t compatibility;
    bool succeeds;
    double expected;
};

// Exactly halfway between 1 and the next double, and half the smallest
// subnormal: both round to the even neighbour unless a later digit is set.
const std::string kHalfAboveOne = "1.00000000000000011102230246251565404236316680908203125";
// This is 2^-1075, whose even neighbour is zero, so it must read as 0. The table also has a
// shortened copy whose last digit is raised, which lies just above the half and must read as
// 5e-324. Both half-way strings have to stay defined above the table, because objects in one
// source file are initialized in order of definition and the table copies them.
const std::string kHalfSmallest
    = "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818"
      "0817996189898282347722858865463328355177969898199387398005390939063150356595155702263922908583"
      "9244910518443593180284993653615250031937045767824921936562366986365848075700158576926990370631"
      "1928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096"
      "5994704540208281662262378573934507363390079677619305775067401763246736009689513405355374585166"
      "6113422376667860416215968046191446729184030053005753084904876539171138659164623952491262365388"
      "1879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836"
      "2547791869486679949683240497058210285131854513962138377228261454376934125320985913276672363281"
      "25e-324";

// Strict mode reads empty or blank text as 0, while lenient mode fails on empty text. A text
// ending right after "e-" fails, but "1e+" and "1e-x" fall back to 1. The row with a NUL passes
// its length of 6 explicitly, since a plain literal would be cut at the NUL and test nothing
// beyond "12".
const DecimalCase kDecimalCases[] = {
    { "", false, kNewer, false, 0 },
    { "", true, kNewer, true, 0 },
    { " \t\r\n", true, kNewer, true, 0 },
    { "12", false, kNewer, true, 12 },
    { "-12.5e-1", false, kNewer, true, -1.25 },
    { "+.5", false, kNewer, true, 0.5 },
    { "5.", false, kNewer, true, 5 },
    { "-0", false, kNewer, true, -0.0 },
    { ".5e1x", false, kNewer, true, 5 },
    { "1E2", false, kNewer, true, 100 },
    { "1e", false, kNewer, true, 1 },
    { "1e+", false, kNewer, true, 1 },
    { "1e-", false, kNewer, false, 0 },
    { "1e-x", false, kNewer, true, 1 },
    { ".", false, kNewer, false, 0 },
    { "e5", false, kNewer, false, 0 },
    { "12a", false, kNewer, true, 12 },
    { "12a", true, kNewer, false, 0 },
    { " 12 ", true, kNewer, true, 12 },
    { std::string("12\0 34", 6), true, kNewer, true, 12 }, // a NUL ends the text
    { "Infinity", true, kNewer, true, kInf },
    { "-Infinity", true, kNewer, true, -kInf },
    { "+Infinity", false, kNewer, true, kInf },
    { "Infinity x", true, kNewer, true, kInf },
    { "Infinityx", false, kNewer, false, 0 },
    { "infinity", false, kNewer, false, 0 },
    // Exponents saturate instead of wrapping at 32 bits.
    { "1e2147483648", true, kNewer, true, kInf },
    { "1e4294967297", true, kNewer, true, kInf },
    { "1e-2147483649", true, kNewer, true, 0 },
    { "1e99999999999999999999999", true, kNewer, true, kInf },
    { "0e99999999999999999999999", true, kNewer, true, 0 },
    { "1e-99999999999999999999999", true, kNewer, true, 0 },
    // Older content reads later points and digits into the number.
    { "1.5.3", false, kNewer, true, 1.5 },
    { "1.5.3", false, kOlder, true, 15.3 },
    { "12.34.5678x", false, kOlder, true, 1234.5678 },
    { "1.5.3", true, kOlder, false, 0 },
    // Correct rounding, also where the fast path cannot answer.
    { "1.7976931348623157e308", true, kNewer, true, DBL_MAX },
    { "1.7976931348623158e308", true, kNewer, true, DBL_MAX },
    { "1.7976931348623159e308", true, kNewer, true, kInf },
    { "2.2250738585072011e-308", true, kNewer, true, 2.225073858507201e-308 },
    { "9007199254740993", true, kNewer, true, 9007199254740992.0 },
    { "9007199254740995", true, kNewer, true, 9007199254740996.0 },
    { "123456789012345678e-5", true, kNewer, true, 1234567890123.45678 },
    { "1e23", true, kNewer, true, 1e23 },
    { "8.98846567431158e307", true, kNewer, true, 8.98846567431158e307 },
    { "4.9e-324", true, kNewer, true, 5e-324 },
    { "2e-324", true, kNewer, true, 0 },
    { "3e-324", true, kNewer, true, 5e-324 },
    { kHalfAboveOne, true, kNewer, true, 1.0 },
    { kHalfAboveOne + std::string(900, '0') + "1", true, kNewer, true, 1.0000000000000002 },
    { kHalfSmallest, true, kNewer, true, 0 },
    { "2.47032822920623272088284396434110686182529901307162382212792841250337753635104375932649918182e-324",
        true, kNewer, true, 5e-324 },
    { "1" + std::string(400, '0'), true, kNewer, true, kInf },
    { "0." + std::string(400, '0') + "1e400", true, kNewer, true, 0.1 },
    { std::string(5000, '9') + "e-5000", true, kNewer, true, 1.0 },
    // Either side of the fast reader's limits: 40 significant digits, a
    // power of ten of magnitude 999, 15 digits with 10^22.
    { "1" + std::string(39, '0') + "e-39", true, kNewer, true, 1.0 },
    { "1" + std::string(40, '0') + "e-40", true, kNewer, true, 1.0 },
    { "0.000" + std::string(39, '3') + "e999", true, kNewer, true, kInf },
    { "1e-999", true, kNewer, true, 0 },
    { "1e-1000", true, kNewer, true, 0 },
    { "123456789012345e22", true, kNewer, true, 1.23456789012345e36 },
    { "1234567890123456e22", true, kNewer, true, 1.234567890123456e37 },
    { "-000.000", true, kNewer, true, -0.0 },
    { "00012.5000e-1", true, kNewer, true, 1.25 },
};

// Every row through the fast reader and the exact one alone.
TEST(NumberParseTest, DecimalText)
{
    for (const DecimalCase& c : kDecimalCases) {
        // Some rows are thousands of characters long, so only the first 60 go into the message.
        SCOPED_TRACE(testing::Message() << '"' << c.text.substr(0, 60) << "\"" << (c.strict ? " strict" : "")
                                        << " compat 0x" << std::hex << c.compatibility);
        // No row expects NaN, so a parser that reports success without storing a result is caught
        // by the value check below.
        double narrow = kNaN;
        EXPECT_EQ(parseDecimal(std::string_view(c.text), narrow, c.strict, c.compatibility), c.succeeds);
        double wide = kNaN;
        EXPECT_EQ(
            parseDecimal(std::u16string_view(widen(c.text)), wide, c.strict, c.compatibility), c.succeeds);
        // Calling the exact reader directly matters because a row that the quick path can answer
        // would otherwise not show whether the exact one agrees.
        double exact = kNaN;
        EXPECT_EQ(parseDecimalExact(std::string_view(c.text), exact, c.strict, c.compatibility), c.succeeds);
        double wideExact = kNaN;
        EXPECT_EQ(parseDecimalExact(std::u16string_view(widen(c.text)), wideExact, c.strict, c.compatibility),
            c.succeeds);
        // On failure only the returned flag is checked; what the output variable then holds is
        // left open.
        if (c.succeeds) {
            expectSameDouble(narrow, c.expected);
            expectSameDouble(wide, c.expected);
            expectSameDouble(exact, c.expected);
            expectSameDouble(wideExact, c.expected);
        }
    }
}

// There is no success flag here: the conversion reports unreadable text as NaN, so expected alone
// describes the outcome.
struct ToNumberCase {
    std::string text;
    double expected;
};

// Empty and blank texts give 0, whereas a bare "0x" gives NaN. Hexadecimal takes a sign, so
// "-0x10" is -16. After "Infinity" a space ends the reading and what follows is ignored, but a
// letter directly behind it makes the result NaN.
const ToNumberCase kToNumberCases[] = {
    { "", 0 },
    { " ", 0 },
    { "12", 12 },
    { "12a", kNaN },
    { "0x10", 16 },
    { "-0x10", -16 },
    { "  0x1g", kNaN },
    { "0x", kNaN },
    { "Infinity ", kInf },
    { "Infinity x", kInf },
    { "Infinityx", kNaN },
    { "1e3", 1000 },
    { ".5", 0.5 },
    { "-0", -0.0 },
    { "abc", kNaN },
};

TEST(NumberParseTest, ToNumber)
{
    for (const ToNumberCase& c : kToNumberCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        expectSameDouble(convertStringToNumber(std::string_view(c.text), kNewer), c.expected);
        expectSameDouble(convertStringToNumber(std::u16string_view(widen(c.text)), kNewer), c.expected);
    }
}

// Whitespace is the script's set: the wide separators count, the Latin-1
// no-break space does not.
TEST(NumberParseTest, WhitespaceCodeUnits)
{
    // Six whitespace units come before the digits, counting the vertical tab and the plain space,
    // so the first digit is at index 6. Two more follow the digits, and they must be accepted too
    // for the conversion to give 12 rather than NaN.
    const std::u16string spaced = u"\u2028\u3000\u205F\u200B\u000B 12\u2029\u2000";
    EXPECT_EQ(convertStringToNumber(std::u16string_view(spaced), kNewer), 12);
    EXPECT_EQ(skipWhitespace(std::u16string_view(spaced), 0), 6u);
    EXPECT_TRUE(std::isnan(convertStringToNumber(std::u16string_view(u"\u00A012"), kNewer)));
    EXPECT_TRUE(std::isnan(convertStringToNumber(std::string_view("\xA0"
                                                                  "12"),
        kNewer)));
    // The byte order mark is not in the set, although the zero-width space U+200B in the string
    // above is.
    EXPECT_TRUE(std::isnan(convertStringToNumber(std::u16string_view(u"\uFEFF12"), kNewer)));
    // The result is an index into the whole text, not a count of skipped units: starting at 1, one
    // space is passed and 2 comes back.
    EXPECT_EQ(skipWhitespace(std::string_view("  x"), 1), 2u);
    // A start beyond the end is returned unchanged, neither clamped to the length 2 nor used to
    // read the text.
    EXPECT_EQ(skipWhitespace(std::string_view("  "), 5), 5u);
}

} // namespace
} // namespace tvmplus
