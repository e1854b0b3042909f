// runtime/vm/core/tests/NumberRoundTripTest.cpp
//
// Property tests over many doubles and texts.
//
// Number to text: the fast path's text is the exact generator's, character
// for character; the text reads back as the same number; and its digits are
// the shortest, as the standard library's shortest conversion finds them,
// except at exact ties, where the generator rounds up.
//
// Text to number: parseDecimal and the exact reader agree, in success and bit
// for bit, on random texts of every form the grammar has, on the texts of
// random doubles, and on texts exactly half-way between two doubles (which
// must round to the even one) and just beside them.
//
// VH_LONG_TESTS=1 runs ten times the samples; the default keeps the
// sanitizer build quick.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "runtime/vm/core/BigInteger.h"
#include "runtime/vm/core/NumberCompatibility.h"
#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/NumberParse.h"

namespace tvmplus {
namespace {

constexpr uint32_t kNewer = 0x3FFFFF;
constexpr uint32_t kOlder = kNewer & ~kCompatStrictDecimalDigits;
constexpr double kInf = std::numeric_limits<double>::infinity();

int samples(int normal)
{
    const char* longTests = std::getenv("VH_LONG_TESTS");
    return longTests && std::string(longTests) == "1" ? normal * 10 : normal;
}

bool sameDouble(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

std::u16string widen(std::string_view latin1)
{
    std::u16string wide;
    for (char c : latin1)
        wide.push_back(char16_t(static_cast<unsigned char>(c)));
    return wide;
}

// A double from a correctly rounded reading of text, for building samples.
double fromText(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Significant digits (no leading or trailing zeros) and the decimal exponent
// of the first one, from any of the texts: "123.45", "0.00012", "1.5e+300",
// "1.5e-7".
struct Decimal {
    std::string digits;
    int32_t exponent = 0;
};

Decimal decompose(std::string_view text)
{
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    int32_t exponent = 0;
    const size_t e = text.find('e');
    if (e != std::string_view::npos) {
        const std::string_view power = text.substr(e + 1);
        std::from_chars(power.data() + (power[0] == '+' ? 1 : 0), power.data() + power.size(), exponent);
        text = text.substr(0, e);
    }
    const size_t point = text.find('.');
    std::string digits(text.substr(0, point));
    int32_t integerDigits = int32_t(digits.size());
    if (point != std::string_view::npos)
        digits += text.substr(point + 1);
    const size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        return { "", 0 };
    integerDigits -= int32_t(firstNonZero);
    digits.erase(0, firstNonZero);
    digits.erase(digits.find_last_not_of('0') + 1);
    return { digits, exponent + integerDigits - 1 };
}

// Strict ToNumber-style reading of text by both paths; they must agree, and
// the result is returned.
double readBothWays(std::string_view text)
{
    double fast = 0;
    double exact = 0;
    const bool fastOk = parseDecimal(text, fast, true, kNewer);
    const bool exactOk = parseDecimalExact(text, exact, true, kNewer);
    EXPECT_TRUE(fastOk && exactOk) << text;
    EXPECT_TRUE(sameDouble(fast, exact)) << text << ": " << fast << " / " << exact;
    return fast;
}

struct ShortestStats {
    int checked = 0;
    int ties = 0; // the generator's digits differ from the standard library's
};

// One double through the normal form (ToString).
void checkShortest(double x, ShortestStats& stats)
{
    NumberText fast;
    NumberText exact;
    ASSERT_TRUE(numberToText(DTOSTR_NORMAL, 15, x, kNewer, fast));
    ASSERT_TRUE(numberToTextExact(DTOSTR_NORMAL, 15, x, kNewer, exact));
    char buffer[64];
    const auto shortest = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::scientific);
    const std::string_view theirs(buffer, size_t(shortest.ptr - buffer));
    SCOPED_TRACE(testing::Message() << "exact " << exact.view() << " shortest " << theirs);

    // The fast path's text is the generator's.
    ASSERT_EQ(fast.view(), exact.view());
    ++stats.checked;
    if (!std::isfinite(x))
        return;

    // The shortest text and a 17-digit text read back as x.
    ASSERT_TRUE(sameDouble(readBothWays(theirs), x));
    char longBuffer[64];
    const auto long17
        = std::to_chars(longBuffer, longBuffer + sizeof(longBuffer), x, std::chars_format::scientific, 16);
    ASSERT_TRUE(sameDouble(readBothWays(std::string_view(longBuffer, size_t(long17.ptr - longBuffer))), x));

    const Decimal mine = decompose(exact.view());
    Decimal best = decompose(theirs);
    if (std::fabs(x) >= 1e21) {
        // ToString keeps 15 significant digits there, the rest dropped.
        if (best.digits.size() > 15) {
            best.digits.resize(15);
            best.digits.erase(best.digits.find_last_not_of('0') + 1);
        }
    } else {
        // Everywhere else the text reads back exactly.
        ASSERT_TRUE(sameDouble(readBothWays(exact.view()), x == 0 ? 0.0 : x));
    }
    if (std::fabs(x) < 2.2250738585072014e-308)
        return; // subnormals carry more digits than they need, by design
    ASSERT_EQ(mine.exponent, best.exponent);
    if (mine.digits != best.digits) {
        // The one allowed difference: an exact tie in the last place,
        // rounded up where the shortest conversion chose the even digit.
        ASSERT_EQ(mine.digits.size(), best.digits.size());
        ASSERT_EQ(
            mine.digits.substr(0, mine.digits.size() - 1), best.digits.substr(0, best.digits.size() - 1));
        ASSERT_EQ(mine.digits.back(), best.digits.back() + 1);
        ++stats.ties;
    }
}

// x and -x, and `count` neighbours of each on both sides.
void checkAround(double x, int count, ShortestStats& stats)
{
    double up = x;
    double down = x;
    for (int i = 0; i <= count; ++i) {
        for (double y : { up, down }) {
            checkShortest(y, stats);
            checkShortest(-y, stats);
        }
        up = std::nextafter(up, kInf);
        down = std::nextafter(down, -kInf);
    }
}

TEST(NumberRoundTripTest, RandomDoubles)
{
    const int count = samples(100000);
    std::mt19937_64 random(0x5eed);
    ShortestStats stats;
    while (stats.checked < count && !testing::Test::HasFatalFailure()) {
        // Random bit patterns cover every exponent; every fourth value is
        // drawn near 1 instead, where the plain form is used.
        uint64_t bits = random();
        if (stats.checked % 4 == 0)
            bits = (bits & 0x800FFFFFFFFFFFFF) | (uint64_t(1023 + int(random() % 60) - 30) << 52);
        const double x = std::bit_cast<double>(bits);
        if (std::isfinite(x))
            checkShortest(x, stats);
    }
}

// The values where the fast path's conditions and the text forms change.
TEST(NumberRoundTripTest, FastShortestTextAtEdges)
{
    ShortestStats stats;
    for (int e = -1074; e <= 1023 && !HasFatalFailure(); ++e)
        checkAround(std::ldexp(1.0, e), 2, stats);
    for (int e = -323; e <= 308 && !HasFatalFailure(); ++e)
        checkAround(fromText("1e" + std::to_string(e)), 2, stats);
    // The form changes at 10^21 and 10^-6; the integer path ends at 2^31;
    // integers are exact below 2^53.
    for (double x : { 1e21, 1e-6, 1e-7, 2147483648.0, 4294967296.0, 9007199254740992.0 })
        checkAround(x, 300, stats);
    checkShortest(std::numeric_limits<double>::max(), stats);
    checkShortest(std::numeric_limits<double>::min(), stats);
    checkShortest(std::numeric_limits<double>::denorm_min(), stats);

    std::mt19937_64 random(21);
    for (int i = 0; i < samples(3000) && !HasFatalFailure(); ++i) {
        // Integers of every size below 2^64, short decimals, subnormals.
        checkShortest(double(random() >> (random() % 64)), stats);
        checkShortest(double(random() % 100000000) / fromText("1e" + std::to_string(random() % 12)), stats);
        checkShortest(std::bit_cast<double>(random() & 0x000FFFFFFFFFFFFF), stats);
    }
}

// Exact ties: a value half-way between the two shortest candidates, where
// the generator rounds up and the standard library to even, so the fast
// path must step aside. N * 2^-s with N odd has s decimals ending in 5; for
// some N and s the shortest form has one digit fewer and the value is a tie.
TEST(NumberRoundTripTest, FastShortestTextAtTies)
{
    ShortestStats stats;
    checkShortest(637637799964508.2, stats); // 637637799964508.25
    std::mt19937_64 random(53);
    for (int i = 0; i < samples(20000) && !HasFatalFailure(); ++i) {
        const uint64_t n = (uint64_t(1) << 52) | random() | 1;
        checkShortest(std::ldexp(double(n & ((uint64_t(1) << 53) - 1)), -int(random() % 30) - 1), stats);
    }
    EXPECT_GT(stats.ties, samples(20000) / 100) << "too few ties to test the fallback";
}

// The fixed, precision and exponential forms: the 128-bit generator that
// serves most of them gives the exact generator's text, character for
// character, for every precision and both readings of fixed text below 1;
// values near where it must give way (large exponents and precisions), ties
// in the rounding digit, and the very large and very small are among them.
TEST(NumberRoundTripTest, FixedFormsMatchTheExactGenerator)
{
    std::mt19937_64 random(0xf1c5);
    const struct {
        DtostrMode mode;
        int32_t lowest;
        int32_t highest;
    } modes[] = { { DTOSTR_FIXED, 0, 20 }, { DTOSTR_PRECISION, 1, 21 }, { DTOSTR_EXPONENTIAL, 0, 20 } };
    auto draw = [&]() {
        switch (random() % 6) {
        case 0:
            return std::bit_cast<double>(random()); // every exponent
        case 1:
            return double(random() % 10000000) / fromText("1e" + std::to_string(random() % 10));
        case 2:
            return std::ldexp(double((random() >> 11) | 1), -int(random() % 70)); // ends in ...5
        case 3:
            return double(random() >> (random() % 64));
        case 4:
            return fromText("1e" + std::to_string(int(random() % 60) - 30)) * (1 + double(random() % 9));
        default:
            return std::bit_cast<double>(
                (random() & 0x800FFFFFFFFFFFFF) | (uint64_t(1023 + int(random() % 140) - 70) << 52));
        }
    };
    int checked = 0;
    for (int i = 0; i < samples(1500) && !HasFatalFailure(); ++i) {
        const double x = draw();
        if (!std::isfinite(x))
            continue;
        for (const auto& m : modes) {
            for (int32_t p = m.lowest; p <= m.highest; ++p) {
                for (uint32_t compatibility : { kNewer, kNewer & ~kCompatFixedBelowOne }) {
                    NumberText fast;
                    NumberText exact;
                    ASSERT_TRUE(numberToText(m.mode, p, x, compatibility, fast));
                    ASSERT_TRUE(numberToTextExact(m.mode, p, x, compatibility, exact));
                    ASSERT_EQ(fast.view(), exact.view()) << "mode " << int(m.mode) << " precision " << p
                                                         << " of bits " << std::bit_cast<uint64_t>(x);
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// Random text of the decimal grammar and around it: signs, leading and
// trailing zeros, either side of the point empty, exponents of every size
// (some saturating), digit counts either side of the fast path's buffer, and
// what follows the number (whitespace, junk, the older content's extra
// points and digits, a NUL).
std::string randomDecimalText(std::mt19937_64& random)
{
    static const char* const kLeads[] = { "", "", "", "", " ", "\t\n", "-", "+", " -", "--", "\xA0" };
    static const char* const kTails[]
        = { "", "", "", "", " ", "  \t", "x", ".5", "..3", ".", "e5", "Infinity" };
    auto digits = [&](int count) {
        std::string text;
        const bool zeros = random() % 8 == 0;
        for (int i = 0; i < count; ++i)
            text.push_back(zeros ? '0' : char('0' + random() % 10));
        return text;
    };
    auto size = [&]() { return random() % 3 == 0 ? int(random() % 48) : int(random() % 18); };

    std::string text = kLeads[random() % std::size(kLeads)];
    if (random() % 4 == 0)
        text += std::string(random() % 4, '0');
    text += digits(size());
    if (random() % 2) {
        text += '.';
        text += digits(size());
    }
    if (random() % 2) {
        text += random() % 2 ? 'e' : 'E';
        const uint64_t sign = random() % 3;
        if (sign)
            text += sign == 1 ? '-' : '+';
        switch (random() % 5) {
        case 0:
            text += std::to_string(random() % 30);
            break;
        case 1:
            text += std::to_string(random() % 400);
            break;
        case 2:
            text += std::to_string(280 + random() % 60);
            break; // near the ends of the range
        case 3:
            text += std::to_string(random() % 1100);
            break; // across the fast path's limit
        default:
            text += digits(int(random() % 25));
            break; // none, or saturating
        }
    }
    if (random() % 12 == 0)
        text += std::string("\0"
                            "5",
            2); // a NUL ends the text
    else
        text += kTails[random() % std::size(kTails)];
    return text;
}

// Reads text by both paths, narrow and wide, strict or not, newer and older
// content: the same success and the same double everywhere.
void checkReading(const std::string& text)
{
    const std::u16string wide = widen(text);
    for (bool strict : { false, true }) {
        for (uint32_t compatibility : { kNewer, kOlder }) {
            SCOPED_TRACE(testing::Message() << '"' << text.substr(0, 80) << '"' << (strict ? " strict" : "")
                                            << (compatibility == kOlder ? " older" : ""));
            double fast = 0;
            double exact = 0;
            double wideFast = 0;
            const bool fastOk = parseDecimal(std::string_view(text), fast, strict, compatibility);
            const bool exactOk = parseDecimalExact(std::string_view(text), exact, strict, compatibility);
            const bool wideOk = parseDecimal(std::u16string_view(wide), wideFast, strict, compatibility);
            ASSERT_EQ(fastOk, exactOk);
            ASSERT_EQ(wideOk, exactOk);
            if (exactOk) {
                ASSERT_TRUE(sameDouble(fast, exact)) << fast << " / " << exact;
                ASSERT_TRUE(sameDouble(wideFast, exact)) << wideFast << " / " << exact;
            }
        }
    }
}

TEST(NumberRoundTripTest, FastReadingOfRandomTexts)
{
    std::mt19937_64 random(0x7e57);
    for (int i = 0; i < samples(20000) && !HasFatalFailure(); ++i)
        checkReading(randomDecimalText(random));
}

// The texts doubles are written in: shortest, 17 digits, fixed, ours.
TEST(NumberRoundTripTest, FastReadingOfDoubleTexts)
{
    std::mt19937_64 random(0xd0b1e);
    for (int i = 0; i < samples(5000) && !HasFatalFailure(); ++i) {
        double x = std::bit_cast<double>(random());
        if (i % 2)
            x = std::ldexp(double(random() >> 11), int(random() % 200) - 120);
        if (!std::isfinite(x))
            continue;
        char buffer[400];
        checkReading(std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), x).ptr));
        checkReading(std::string(buffer,
            std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::scientific, 16).ptr));
        if (std::fabs(x) < 1e30 && std::fabs(x) > 1e-30)
            checkReading(std::string(
                buffer, std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::fixed).ptr));
        checkReading(numberToString(DTOSTR_NORMAL, 15, x, kNewer));
    }
}

// The exact decimal text ("<digits>e<exponent>") of mantissa * 2^exponent.
std::string exactText(uint64_t mantissa, int32_t exponent)
{
    BigInteger value = BigInteger::fromUint64(mantissa);
    int32_t decimalExponent = 0;
    if (exponent >= 0) {
        value.shiftLeft(exponent);
    } else {
        for (int32_t i = 0; i < -exponent; ++i)
            value.multiplyAdd(5, 0); // m * 2^-n = m * 5^n * 10^-n
        decimalExponent = exponent;
    }
    std::string reversed;
    while (!value.isZero()) {
        uint32_t chunk = value.divideBySmall(1000000000);
        for (int i = 0; i < 9; ++i, chunk /= 10)
            reversed.push_back(char('0' + chunk % 10));
    }
    std::string digits(reversed.rbegin(), reversed.rend());
    digits.erase(0, digits.find_first_not_of('0'));
    return digits + "e" + std::to_string(decimalExponent);
}

// Texts exactly half-way between a double and the next one up read as the
// one with the even mantissa; a trace more or less decides; cut short they
// must still agree. Most doubles here lie in 2^20..2^130, where the exact
// half-way text is short enough for the fast path.
TEST(NumberRoundTripTest, FastReadingOfHalfwayTexts)
{
    std::mt19937_64 random(0x4a1f);
    for (int i = 0; i < samples(600) && !HasFatalFailure(); ++i) {
        uint64_t bits = random() & 0x7FFFFFFFFFFFFFFF;
        if (i % 4 != 0)
            bits = (bits & 0x000FFFFFFFFFFFFF) | (uint64_t(1023 + 20 + random() % 110) << 52);
        const double below = std::bit_cast<double>(bits);
        const double above = std::nextafter(below, kInf);
        if (!std::isfinite(above))
            continue;
        // The midpoint is (2m + 1) * 2^(e - 1) for below = m * 2^e.
        const int32_t biased = int32_t(bits >> 52);
        const uint64_t mantissa = (bits & 0x000FFFFFFFFFFFFF) | (biased ? uint64_t(1) << 52 : 0);
        const int32_t exponent = (biased ? biased : 1) - 1075;
        const std::string half = exactText(2 * mantissa + 1, exponent - 1);
        const size_t e = half.find('e');
        const std::string digits = half.substr(0, e);
        const int32_t power = std::stoi(half.substr(e + 1));
        SCOPED_TRACE(half.substr(0, 80));

        const double even = (bits & 1) ? above : below;
        ASSERT_TRUE(sameDouble(readBothWays(half), even));
        const std::string justAbove = digits + "1e" + std::to_string(power - 1);
        ASSERT_TRUE(sameDouble(readBothWays(justAbove), above));
        std::string lowered = digits; // one unit less in the last place, then 20 nines
        size_t last = lowered.find_last_not_of('0');
        lowered[last] = char(lowered[last] - 1);
        std::fill(lowered.begin() + std::ptrdiff_t(last) + 1, lowered.end(), '9');
        const std::string justBelow = lowered + std::string(20, '9') + "e" + std::to_string(power - 20);
        ASSERT_TRUE(sameDouble(readBothWays(justBelow), below));

        checkReading(half);
        for (size_t cut : { 17, 19, 25, 39, 40, 41, 60 }) {
            if (cut < digits.size())
                checkReading(
                    digits.substr(0, cut) + "e" + std::to_string(power + int32_t(digits.size() - cut)));
        }
    }
}

} // namespace
} // namespace tvmplus
