// player/core/base/NumberText.cpp: number texts of the older script
// generation.
#include "player/core/base/NumberText.h"

#include "runtime/gc/SystemAlloc.h"

#include <cmath>
#include <cstring>

namespace {

// value x 10^power by square-and-multiply on the value itself: one
// multiplication (or division) by 10, 100, 10^4, 10^8, ... (each the square
// of the one before) per set bit of the power, lowest first. Stops once the
// value is 0 or infinite, so that a factor grown past the largest double
// never meets a zero.
double scaleByPowerOfTen(double value, int64_t power)
{
    const bool divide = power < 0;
    uint64_t bits = divide ? 0 - uint64_t(power) : uint64_t(power);
    double factor = 10;
    for (; bits && value != 0 && std::isfinite(value); bits >>= 1, factor *= factor) {
        if (bits & 1)
            value = divide ? value / factor : value * factor;
    }
    return value;
}

// The integer part of a scaled value in [0, 10) as a digit; an explicit
// clamp, since rounding may leave a hair outside.
int leadingDigit(double y)
{
    if (!(y > 0))
        return 0;
    if (y >= 9)
        return 9;
    return int(y);
}

// Writes the text without terminator into out (at least 65 bytes); returns
// its length.
int formatInteger(int64_t value, int radix, char* out)
{
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    char digits[64];
    int count = 0;
    do {
        const unsigned digit = unsigned(magnitude % unsigned(radix));
        digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= unsigned(radix);
    } while (magnitude);
    int length = 0;
    if (value < 0)
        out[length++] = '-';
    while (count)
        out[length++] = digits[--count];
    return length;
}

// Writes the text into out (at least 48 bytes) and returns its length.
int formatNumber(double value, char* out)
{
    // 1. NaN and the infinities have fixed spellings.
    if (std::isnan(value)) {
        std::strcpy(out, "NaN");
        return 3;
    }
    if (std::isinf(value)) {
        std::strcpy(out, value > 0 ? "Infinity" : "-Infinity");
        return value > 0 ? 8 : 9;
    }
    // 2. A whole number in the 32-bit range (not -2^31) is its integer text;
    // so is minus zero.
    const double rounded = std::nearbyint(value);
    if (rounded == value && value >= -2147483647.0 && value <= 2147483647.0) {
        const int length = formatInteger(int64_t(value), 10, out);
        out[length] = 0;
        return length;
    }
    char buffer[48];
    int length = 0;
    // 3. Write the sign and go on with the magnitude.
    double magnitude = value;
    if (value < 0) {
        buffer[length++] = '-';
        magnitude = -value;
    }
    const int signLength = length;
    // 4. The decimal exponent's estimate.
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    const double estimate = double(binaryExponent - 1) * 0.301029995663981;
    int64_t n = int64_t(std::trunc(estimate < 0 ? estimate - 0.5 : estimate + 0.5));
    // 5. Scale into [1, 10).
    double y = scaleByPowerOfTen(magnitude, -n);
    if (leadingDigit(y) == 0) {
        y = scaleByPowerOfTen(magnitude, 1 - n);
        --n;
    }
    if (y >= 10) {
        y = scaleByPowerOfTen(magnitude, -n - 1);
        ++n;
    }
    // 6. Take the digits one at a time off the scaled value.
    auto nextDigit = [&y]() {
        const int digit = leadingDigit(y);
        y = (y - digit) * 10;
        return digit;
    };
    // 7. Layout; the first '0' of the fixed forms is a placeholder that a
    // rounding carry may enter.
    if (n >= -5 && n <= -1) {
        buffer[length++] = '0';
        buffer[length++] = '0';
        buffer[length++] = '.';
        for (int64_t i = 0; i < -n - 1; ++i)
            buffer[length++] = '0';
        for (int i = 0; i < 15; ++i)
            buffer[length++] = char('0' + nextDigit());
        n = 0;
    } else if (n >= 15) {
        buffer[length++] = char('0' + nextDigit());
        buffer[length++] = '.';
        for (int i = 0; i < 14; ++i)
            buffer[length++] = char('0' + nextDigit());
    } else {
        buffer[length++] = '0';
        int produced = 1;
        const int first = nextDigit();
        if (first != 0)
            buffer[length++] = char('0' + first);
        for (int64_t i = 0; i < n; ++i, ++produced)
            buffer[length++] = char('0' + nextDigit());
        buffer[length++] = '.';
        for (; produced < 15; ++produced)
            buffer[length++] = y == 0 ? '0' : char('0' + nextDigit());
        if (n >= 0)
            n = 0;
    }
    // 8. Round on one more digit, carrying leftwards past '.' and '-'.
    if (nextDigit() >= 5) {
        for (int i = length - 1; i >= 0; --i) {
            if (buffer[i] < '0')
                continue;
            if (buffer[i] == '9') {
                buffer[i] = '0';
                continue;
            }
            ++buffer[i];
            break;
        }
    }
    // 9. Drop trailing zeros, and the '.' if nothing follows it.
    while (length > signLength && buffer[length - 1] == '0')
        --length;
    if (length > signLength && buffer[length - 1] == '.')
        --length;
    // 10. The exponent form.
    if (n != 0) {
        int first = signLength;
        while (first < length && buffer[first] == '0')
            ++first;
        if (first == length) {
            // A carry ran out of the first digit.
            buffer[length++] = '1';
            ++n;
        } else {
            int rest = first + 1;
            while (rest < length && buffer[rest] == '0')
                ++rest;
            if (rest == length) {
                // One digit and zeros: a carry entered the placeholder.
                n += length - first - 1;
                buffer[signLength] = buffer[first];
                length = signLength + 1;
            }
        }
        buffer[length++] = 'e';
        if (n > 0)
            buffer[length++] = '+';
        length += formatInteger(n, 10, buffer + length);
    }
    buffer[length] = 0;
    // 11. A placeholder that took no carry goes.
    if (buffer[signLength] == '0' && buffer[signLength + 1] != '.') {
        std::memmove(buffer + signLength, buffer + signLength + 1, size_t(length - signLength));
        --length;
    }
    std::memcpy(out, buffer, size_t(length) + 1);
    return length;
}

template <class Char> bool isLegacySpace(Char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

template <class Char> bool parseIntegerText(const Char* text, int32_t* out, int radix, bool strict)
{
    // 1. Refuse a missing text or a radix outside 2 to 36.
    if (!text || radix < 2 || radix > 36)
        return false;
    // 2. Skip the leading spaces and read an optional sign.
    while (isLegacySpace(*text))
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    if (!*text)
        return false;
    // 3. Accumulate the digits valid in the radix.
    uint32_t value = 0;
    bool anyDigit = false;
    for (; *text; ++text) {
        const int digit = digitValue36(int(*text));
        if (digit < 0 || digit >= radix)
            break;
        value = value * uint32_t(radix) + uint32_t(digit);
        anyDigit = true;
    }
    // 4. Strict parsing wants the whole text; otherwise at least one digit.
    if (*text && (strict || !anyDigit))
        return false;
    *out = int32_t(negative ? 0 - value : value);
    return true;
}

} // namespace

char* numberToNewCString(double value)
{
    char text[48];
    const int length = formatNumber(value, text);
    char* result = static_cast<char*>(VHgc::systemAlloc(size_t(length) + 1));
    std::memcpy(result, text, size_t(length) + 1);
    return result;
}

void numberToText16(char16_t* buffer, double value)
{
    char text[48];
    const int length = formatNumber(value, text);
    for (int i = 0; i <= length; ++i)
        buffer[i] = char16_t(uint8_t(text[i]));
}

char* integerToNewCString(int64_t value, int radix)
{
    if (radix < 2 || radix > 36)
        return nullptr;
    char text[66];
    const int length = formatInteger(value, radix, text);
    char* result = static_cast<char*>(VHgc::systemAlloc(size_t(length) + 1));
    std::memcpy(result, text, size_t(length));
    result[length] = 0;
    return result;
}

int integerToText16(int32_t value, char16_t* buffer, int radix)
{
    if (radix < 2 || radix > 36)
        return 0;
    char text[66];
    const int length = formatInteger(value, radix, text);
    for (int i = 0; i < length; ++i)
        buffer[i] = char16_t(text[i]);
    buffer[length] = 0;
    return 1;
}

bool parseIntegerRadix(const char* text, int32_t* out, int radix, bool strict)
{
    return parseIntegerText(text, out, radix, strict);
}

bool parseIntegerRadix(const char16_t* text, int32_t* out, int radix, bool strict)
{
    return parseIntegerText(text, out, radix, strict);
}

bool textToNumber(const char* text, double* out, bool strict)
{
    if (!text)
        return false;
    // 1. Skip the leading spaces and read an optional sign.
    bool negative = false;
    text = parseSign(skipSpaces(text), &negative);
    // 2. The mantissa: where its digits are and how many precede the '.'.
    const char* mantissa = text;
    int64_t integerDigits = 0, digitCount = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        ++integerDigits;
    digitCount = integerDigits;
    if (*text == '.')
        for (++text; *text >= '0' && *text <= '9'; ++text)
            ++digitCount;
    if (digitCount == 0)
        return false;
    const char* mantissaEnd = text;
    int64_t k = integerDigits - 1;
    // 3. The exponent, accumulated in 32 bits.
    if (*text == 'e' || *text == 'E') {
        bool negativeExponent = false;
        text = parseSign(text + 1, &negativeExponent);
        uint32_t exponent = 0;
        for (; *text >= '0' && *text <= '9'; ++text)
            exponent = exponent * 10 + uint32_t(*text - '0');
        const int32_t signedExponent = int32_t(negativeExponent ? 0 - exponent : exponent);
        k += signedExponent;
    }
    // 4. Strict parsing refuses anything after the number.
    if (strict && *text)
        return false;
    // 5. Each digit's term, added in order; the sign last.
    double sum = 0;
    for (const char* p = mantissa; p < mantissaEnd; ++p) {
        if (*p == '.')
            continue;
        sum += scaleByPowerOfTen(double(*p - '0'), k);
        --k;
    }
    *out = negative ? -sum : sum;
    return true;
}

const char* skipSpaces(const char* text)
{
    while (text && isLegacySpace(*text))
        ++text;
    return text;
}

const char* parseSign(const char* text, bool* negative)
{
    if (text && (*text == '-' || *text == '+')) {
        *negative = *text == '-';
        ++text;
    }
    return text;
}

int digitValue36(int code)
{
    if (code >= '0' && code <= '9')
        return code - '0';
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 10;
    if (code >= 'A' && code <= 'Z')
        return code - 'A' + 10;
    return -1;
}

int hexDigitValue(int code)
{
    const int value = digitValue36(code);
    return value < 16 ? value : -1;
}
