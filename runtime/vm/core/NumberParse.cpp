// runtime/vm/core/NumberParse.cpp
#include "runtime/vm/core/NumberParse.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "runtime/vm/core/DecimalToDouble.h"
#include "runtime/vm/core/MathUtils.h"
#include "runtime/vm/core/NumberCompatibility.h"

namespace tvmplus {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Exponents are read saturating at this magnitude: far beyond any exponent
// that still matters (with digits counted in, |exponent| above ~2^31 is
// Infinity or 0 anyway), and small enough that sums with digit counts cannot
// overflow 64 bits.
constexpr int64_t kExponentLimit = int64_t(1) << 40;

template <typename Unit> uint32_t unitAt(std::basic_string_view<Unit> s, size_t i)
{
    return uint32_t(std::make_unsigned_t<Unit>(s[i]));
}

bool isWhitespace(uint32_t unit)
{
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || (unit >= 0x2000 && unit <= 0x200B)
        || unit == 0x2028 || unit == 0x2029 || unit == 0x205F || unit == 0x3000;
}

bool isDigit(uint32_t unit)
{
    return unit >= '0' && unit <= '9';
}

// 0-35 for 0-9, a-z, A-Z; 36 (above every radix) for anything else.
uint32_t digitValue(uint32_t unit)
{
    if (unit >= '0' && unit <= '9')
        return unit - '0';
    if (unit >= 'a' && unit <= 'z')
        return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'Z')
        return unit - 'A' + 10;
    return 36;
}

template <typename Unit> size_t skipWhitespaceT(std::basic_string_view<Unit> s, size_t i)
{
    while (i < s.size() && isWhitespace(unitAt(s, i)))
        ++i;
    return i;
}

// The significant digits of a decimal text, cut to kMaxSignificantDigits
// with a stand-in digit 1 for anything non-zero cut off; the value is
// digits * 10^(exponent - fractionDigits + cutDigits).
struct DecimalDigits {
    uint8_t digits[kMaxSignificantDigits + 1];
    int32_t count = 0;
    int64_t cutDigits = 0;
    bool cutNonZero = false;

    void push(uint32_t digit)
    {
        if (count == 0 && digit == 0)
            return; // a leading zero
        if (count < kMaxSignificantDigits) {
            digits[count++] = uint8_t(digit);
            return;
        }
        ++cutDigits;
        cutNonZero |= digit != 0;
    }

    double value(int64_t exponent)
    {
        exponent += cutDigits;
        if (cutNonZero) {
            digits[count++] = 1;
            --exponent;
        }
        return decimalToDouble(digits, count, exponent);
    }
};

// Generic path of step 8: the digits from `begin` up to the first code unit
// that is neither a digit nor a point (or `end`), each point restarting the
// count of fraction digits; exact for any number of digits and any exponent.
template <typename Unit>
[[gnu::noinline]] double decimalValueSlow(
    std::basic_string_view<Unit> text, size_t begin, size_t end, int64_t exponent)
{
    DecimalDigits digits;
    int64_t fractionDigits = 0;
    bool inFraction = false;
    for (size_t n = begin; n < end; ++n) {
        const uint32_t unit = unitAt(text, n);
        if (unit == '.') {
            inFraction = true;
            fractionDigits = 0;
        } else if (isDigit(unit)) {
            digits.push(unit - '0');
            fractionDigits += inFraction ? 1 : 0;
        } else {
            break;
        }
    }
    return digits.value(exponent - fractionDigits);
}

// Copies code units known to be ASCII digits into a char buffer.
template <typename Unit> void narrowDigits(const Unit* from, size_t count, char* to)
{
    if constexpr (sizeof(Unit) == 1) {
        std::memcpy(to, from, count);
    } else {
        for (size_t n = 0; n < count; ++n)
            to[n] = char(from[n]);
    }
}

// Fast path of step 8 for text the syntax scan has already measured: from
// `begin` to `end` only digits and at most one point, at least one digit.
// The significant digits are narrowed to ASCII in a small buffer as one
// integer with a power of ten ("012.50", exponent 3 reads "1250e1"), a form
// std::from_chars takes exactly as we do: no sign, no point, no whitespace,
// no "Infinity" or hex. Both readings round correctly (nearest, ties to
// even), so they give the same double. Returns false, leaving the value to
// the generic path, for text beyond the buffer and for values that round to
// Infinity or to zero, which from_chars reports as out of range instead.
template <typename Unit>
bool decimalValueFast(
    std::basic_string_view<Unit> text, size_t begin, size_t end, int64_t exponent, double& out)
{
    constexpr size_t kMaxDigits = 40; // well above the 17 that any double's text needs
    constexpr int64_t kMaxPower = 999; // beyond it every value of 40 digits is 0 or Infinity
    const Unit* const units = text.data();

    // The point, if any, and the fraction digits after it.
    size_t point = begin;
    while (point < end && units[point] != Unit('.'))
        ++point;
    const int64_t fractionDigits = point < end ? int64_t(end - point - 1) : 0;

    // Leading zeros (also those after the point) carry nothing.
    size_t first = begin;
    while (first < end && (units[first] == Unit('0') || units[first] == Unit('.')))
        ++first;
    if (first == end) {
        out = 0; // only zeros, whatever the exponent
        return true;
    }
    const size_t integerPart = first < point ? point - first : 0;
    const size_t fractionPart = point < end ? end - (first > point ? first : point + 1) : 0;
    const size_t count = integerPart + fractionPart;
    int64_t power = exponent - fractionDigits;
    if (count > kMaxDigits || power < -kMaxPower || power > kMaxPower)
        return false;

    char buffer[kMaxDigits + 5]; // digits, 'e', sign, three exponent digits
    narrowDigits(units + first, integerPart, buffer);
    narrowDigits(units + end - fractionPart, fractionPart, buffer + integerPart);

    // Up to 15 digits and 10^22 both are exact doubles: one operation rounds
    // correctly by itself, and faster than the general reader.
    if (count <= 15 && power >= -22 && power <= 22) {
        uint64_t digits = 0;
        for (size_t n = 0; n < count; ++n)
            digits = digits * 10 + uint64_t(buffer[n] - '0');
        out = power >= 0 ? double(digits) * math::kPowersOfTen[power]
                         : double(digits) / math::kPowersOfTen[-power];
        return true;
    }

    size_t length = count;
    buffer[length++] = 'e';
    if (power < 0) {
        buffer[length++] = '-';
        power = -power;
    }
    if (power >= 100)
        buffer[length++] = char('0' + power / 100);
    if (power >= 10)
        buffer[length++] = char('0' + power / 10 % 10);
    buffer[length++] = char('0' + power % 10);
    const std::from_chars_result read = std::from_chars(buffer, buffer + length, out);
    return read.ec == std::errc() && read.ptr == buffer + length;
}

// The common text, read by std::from_chars at once: an optional sign, then
// text from_chars takes whole, starting with a digit or a point. That is a
// decimal number (digits with at most one point, a digit at least, an
// optional exponent) and nothing else: no whitespace, no NUL, no second
// sign, no "Infinity", no further points. Such text means the same to
// every step below, strict or not, under every compatibility: its value is
// the number's own digits, rounded correctly as from_chars rounds. UTF-16
// text is narrowed first when it is short and ASCII. Returns false, leaving
// the text to the steps below, for any other text and for values from_chars
// reports out of range (rounding to Infinity or to zero).
template <typename Unit> bool parseDecimalQuick(std::basic_string_view<Unit> text, double& out)
{
    constexpr size_t kMaxNarrowed = 64;
    const Unit* units = text.data();
    size_t length = text.size();
    if (length == 0)
        return false;
    const bool negative = units[0] == Unit('-');
    if (negative || units[0] == Unit('+')) {
        ++units;
        --length;
    }
    if (length == 0 || !(uint32_t(units[0] - Unit('0')) <= 9 || units[0] == Unit('.')))
        return false;
    const char* from;
    char narrowed[kMaxNarrowed];
    if constexpr (sizeof(Unit) == 1) {
        from = reinterpret_cast<const char*>(units);
    } else {
        if (length > kMaxNarrowed)
            return false;
        for (size_t n = 0; n < length; ++n) {
            if (units[n] > 0x7F)
                return false;
            narrowed[n] = char(units[n]);
        }
        from = narrowed;
    }
    double magnitude = 0;
    const std::from_chars_result read = std::from_chars(from, from + length, magnitude);
    if (read.ec != std::errc() || read.ptr != from + length)
        return false;
    out = negative ? -magnitude : magnitude;
    return true;
}

template <typename Unit>
bool parseDecimalT(
    std::basic_string_view<Unit> text, double& out, bool strict, uint32_t compatibility, bool fastPaths)
{
    if (fastPaths && parseDecimalQuick(text, out))
        return true;
    // A NUL code unit ends the text.
    const size_t nul = text.find(Unit(0));
    if (nul != text.npos)
        text = text.substr(0, nul);
    const size_t length = text.size();

    // 1. Leading whitespace; blank text is 0, accepted only when strict.
    size_t i = skipWhitespaceT(text, 0);
    if (i == length) {
        out = 0;
        return strict;
    }

    // 2. One sign.
    bool negative = false;
    if (unitAt(text, i) == '-' || unitAt(text, i) == '+') {
        negative = unitAt(text, i) == '-';
        ++i;
    }

    // 3. Integer digits, then an optional point and fraction digits.
    const size_t digitsStart = i;
    size_t digitCount = 0;
    while (i < length && isDigit(unitAt(text, i))) {
        ++i;
        ++digitCount;
    }
    if (i < length && unitAt(text, i) == '.') {
        ++i;
        while (i < length && isDigit(unitAt(text, i))) {
            ++i;
            ++digitCount;
        }
    }
    const size_t digitsEnd = i;

    // 4. Exponent. It saturates, so that "1e2147483648" is Infinity and its
    //    negative 0 rather than a wrapped value.
    int64_t exponent = 0;
    if (digitCount == 0) {
        i = digitsStart;
    } else if (i < length && (unitAt(text, i) == 'e' || unitAt(text, i) == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < length && (unitAt(text, i) == '-' || unitAt(text, i) == '+')) {
            negativeExponent = unitAt(text, i) == '-';
            ++i;
            if (negativeExponent && i == length)
                return false;
        }
        while (i < length && isDigit(unitAt(text, i))) {
            exponent = exponent * 10 + (unitAt(text, i) - '0');
            if (exponent > kExponentLimit)
                exponent = kExponentLimit;
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }

    // 5. Trailing whitespace.
    const size_t end = skipWhitespaceT(text, i);

    // 6. No digits: only "Infinity", ended by the text's end or whitespace.
    if (digitCount == 0) {
        static constexpr char kInfinityText[] = "Infinity";
        constexpr size_t kInfinityLength = sizeof(kInfinityText) - 1;
        if (length - end < kInfinityLength)
            return false;
        for (size_t n = 0; n < kInfinityLength; ++n) {
            if (unitAt(text, end + n) != uint32_t(kInfinityText[n]))
                return false;
        }
        const size_t after = end + kInfinityLength;
        if (after != length && !isWhitespace(unitAt(text, after)))
            return false;
        out = negative ? -kInfinity : kInfinity;
        return true;
    }

    // 7. Strict text ends with the number.
    if (strict && end != length)
        return false;

    // 8. The value. Older content reads on past the number's own digits:
    //    later points and digits join it, each point restarting the count of
    //    fraction digits. Where no point follows them, that reading stops
    //    where the number does, and the number's own digits are all there is.
    const bool ownDigitsOnly = (compatibility & kCompatStrictDecimalDigits) || digitsEnd == length
        || unitAt(text, digitsEnd) != '.';
    double magnitude = 0;
    if (!(fastPaths && ownDigitsOnly
            && decimalValueFast(text, digitsStart, digitsEnd, exponent, magnitude))) {
        const size_t scanEnd = (compatibility & kCompatStrictDecimalDigits) ? digitsEnd : length;
        magnitude = decimalValueSlow(text, digitsStart, scanEnd, exponent);
    }

    // 9. The sign.
    out = negative ? -magnitude : magnitude;
    return true;
}

// Digits in radix 2^bitsPerDigit, read exactly: the leading 53 significant
// bits, rounded to nearest, ties to even, by the bit after them and any later
// set bit.
template <typename Unit>
double exactPowerOfTwoDigits(
    std::basic_string_view<Unit> text, size_t begin, size_t end, uint32_t bitsPerDigit)
{
    uint64_t mantissa = 0;
    int32_t keptBits = 0;
    bool guard = false;
    bool sticky = false;
    int64_t totalBits = 0; // significant bits, from the first set one
    for (size_t n = begin; n < end; ++n) {
        const uint32_t digit = digitValue(unitAt(text, n));
        for (int32_t b = int32_t(bitsPerDigit) - 1; b >= 0; --b) {
            const uint32_t bit = (digit >> b) & 1;
            if (totalBits == 0 && !bit)
                continue;
            ++totalBits;
            if (keptBits < 53) {
                mantissa = (mantissa << 1) | bit;
                ++keptBits;
            } else if (totalBits == 54) {
                guard = bit;
            } else {
                sticky |= bit != 0;
            }
        }
    }
    if (guard && (sticky || (mantissa & 1)))
        ++mantissa; // 2^53 is still exact
    const int64_t scale = totalBits - keptBits;
    // ldexp takes an int; any scale above 1100 is Infinity already.
    return std::ldexp(double(mantissa), int(scale > 2000 ? 2000 : scale));
}

template <typename Unit>
double parseRadixStringT(std::basic_string_view<Unit> text, int32_t radix, bool strict)
{
    const size_t length = text.size();

    // 1. Whitespace and one sign.
    size_t i = skipWhitespaceT(text, 0);
    bool negative = false;
    if (i < length && (unitAt(text, i) == '-' || unitAt(text, i) == '+')) {
        negative = unitAt(text, i) == '-';
        ++i;
    }

    // 2. The radix, from a "0x" prefix where radix 0 or 16 allows one.
    if ((radix == 0 || radix == 16) && i + 1 < length && unitAt(text, i) == '0'
        && (unitAt(text, i + 1) == 'x' || unitAt(text, i + 1) == 'X')) {
        i += 2;
        radix = 16;
    } else if (radix == 0) {
        radix = 10;
    }
    if (radix < 2 || radix > 36)
        return kNaN;

    // 3. Digits below the radix.
    const size_t digitsStart = i;
    double sum = 0;
    for (; i < length; ++i) {
        const uint32_t digit = digitValue(unitAt(text, i));
        if (digit >= uint32_t(radix))
            break;
        sum = sum * radix + digit;
    }
    const size_t digitsEnd = i;

    // 4. Strict text ends with the digits and whitespace.
    if (strict && skipWhitespaceT(text, digitsEnd) != length)
        return kNaN;

    // 6 (first half). No digit at all.
    if (digitsEnd == digitsStart)
        return kNaN;

    // 5. From 2^53 on the running sum has rounded at every step; in a
    //    power-of-two radix each digit is whole bits, so read them exactly.
    if (sum >= 9007199254740992.0 && (radix & (radix - 1)) == 0)
        sum = exactPowerOfTwoDigits(text, digitsStart, digitsEnd, uint32_t(__builtin_ctz(uint32_t(radix))));

    return negative ? -sum : sum;
}

template <typename Unit>
double convertStringToNumberT(std::basic_string_view<Unit> text, uint32_t compatibility)
{
    if (text.empty())
        return 0;
    double value = 0;
    if (parseDecimalT(text, value, true, compatibility, true))
        return value;
    return parseRadixStringT(text, 0, true);
}

} // namespace

size_t skipWhitespace(std::string_view s, size_t i)
{
    return skipWhitespaceT(s, i);
}
size_t skipWhitespace(std::u16string_view s, size_t i)
{
    return skipWhitespaceT(s, i);
}

bool parseDecimal(std::string_view s, double& out, bool strict, uint32_t compatibility)
{
    return parseDecimalT(s, out, strict, compatibility, true);
}
bool parseDecimal(std::u16string_view s, double& out, bool strict, uint32_t compatibility)
{
    return parseDecimalT(s, out, strict, compatibility, true);
}

bool parseDecimalExact(std::string_view s, double& out, bool strict, uint32_t compatibility)
{
    return parseDecimalT(s, out, strict, compatibility, false);
}
bool parseDecimalExact(std::u16string_view s, double& out, bool strict, uint32_t compatibility)
{
    return parseDecimalT(s, out, strict, compatibility, false);
}

double parseRadixString(std::string_view s, int32_t radix, bool strict)
{
    return parseRadixStringT(s, radix, strict);
}
double parseRadixString(std::u16string_view s, int32_t radix, bool strict)
{
    return parseRadixStringT(s, radix, strict);
}

double convertStringToNumber(std::string_view s, uint32_t compatibility)
{
    return convertStringToNumberT(s, compatibility);
}
double convertStringToNumber(std::u16string_view s, uint32_t compatibility)
{
    return convertStringToNumberT(s, compatibility);
}

} // namespace tvmplus
