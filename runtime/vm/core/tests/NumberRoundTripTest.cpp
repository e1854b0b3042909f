// runtime/vm/core/tests/NumberRoundTripTest.cpp
//
// Property test over random doubles: the text of a number reads back as the
// same number, and its digits are the shortest ones, as the standard
// library's shortest conversion finds them.
//
// VH_LONG_TESTS=1 runs a million doubles; the default is fewer, to keep the
// sanitizer build quick.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/NumberParse.h"

namespace tvmplus {
namespace {

constexpr uint32_t kNewer = 0x3FFFFF;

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
        return {"", 0};
    integerDigits -= int32_t(firstNonZero);
    digits.erase(0, firstNonZero);
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, exponent + integerDigits - 1};
}

double parse(std::string_view text)
{
    return convertStringToNumber(text, kNewer);
}

bool sameDouble(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

TEST(NumberRoundTripTest, RandomDoubles)
{
    const char* longTests = std::getenv("VH_LONG_TESTS");
    const int count = longTests && std::string(longTests) == "1" ? 1000000 : 100000;
    std::mt19937_64 random(0x5eed);
    int checked = 0;
    while (checked < count) {
        // Random bit patterns cover every exponent; every fourth value is
        // drawn near 1 instead, where the plain form is used.
        uint64_t bits = random();
        if (checked % 4 == 0)
            bits = (bits & 0x800FFFFFFFFFFFFF) | (uint64_t(1023 + int(random() % 60) - 30) << 52);
        const double x = std::bit_cast<double>(bits);
        if (!std::isfinite(x))
            continue;
        ++checked;

        const std::string ours = numberToString(DTOSTR_NORMAL, 15, x, kNewer);
        char buffer[64];
        const auto shortest = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::scientific);
        const std::string_view theirs(buffer, size_t(shortest.ptr - buffer));
        SCOPED_TRACE(testing::Message() << "ours " << ours << " shortest " << theirs);

        // Our reading of the shortest text and of a 17-digit text.
        ASSERT_TRUE(sameDouble(parse(theirs), x));
        char longBuffer[64];
        const auto long17 =
            std::to_chars(longBuffer, longBuffer + sizeof(longBuffer), x, std::chars_format::scientific, 16);
        ASSERT_TRUE(sameDouble(parse(std::string_view(longBuffer, size_t(long17.ptr - longBuffer))), x));

        const Decimal mine = decompose(ours);
        Decimal best = decompose(theirs);
        if (std::fabs(x) >= 1e21) {
            // ToString keeps 15 significant digits there, the rest dropped.
            if (best.digits.size() > 15) {
                best.digits.resize(15);
                best.digits.erase(best.digits.find_last_not_of('0') + 1);
            }
        } else {
            // Everywhere else the text reads back exactly.
            ASSERT_TRUE(sameDouble(parse(ours), x == 0 ? 0.0 : x));
        }
        if (std::fabs(x) < 2.2250738585072014e-308)
            continue; // subnormals carry more digits than they need, by design
        ASSERT_EQ(mine.exponent, best.exponent);
        if (mine.digits != best.digits) {
            // The one allowed difference: an exact tie in the last place,
            // rounded up where the shortest conversion chose the even digit.
            ASSERT_EQ(mine.digits.size(), best.digits.size());
            ASSERT_EQ(mine.digits.substr(0, mine.digits.size() - 1),
                      best.digits.substr(0, best.digits.size() - 1));
            ASSERT_EQ(mine.digits.back(), best.digits.back() + 1);
        }
    }
}

} // namespace
} // namespace tvmplus
