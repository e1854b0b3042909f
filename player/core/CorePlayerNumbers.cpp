// player/core/CorePlayerNumbers.cpp: legacy values as numbers and integers.
// Objects convert through their valueOf, which only script code supplies;
// without a legacy interpreter they give the start value.
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isSpace(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

int digitValue36(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return -1;
}

// Ten to the power n by square-and-multiply on the value itself.
double scaleByPowerOfTen(double value, int64_t power)
{
    const bool divide = power < 0;
    uint64_t bits = uint64_t(divide ? -power : power);
    double factor = 10.0;
    while (bits && value != 0 && std::isfinite(value)) {
        if (bits & 1)
            value = divide ? value / factor : value * factor;
        factor *= factor;
        bits >>= 1;
    }
    return value;
}

// Leading white space, a sign, digits with one '.', and an exponent; in
// strict mode nothing may follow.
bool textToNumber(const char16_t* u, int32_t n, double* out, bool strict)
{
    int32_t i = 0;
    while (i < n && isSpace(u[i]))
        ++i;
    bool negative = false;
    if (i < n && (u[i] == u'+' || u[i] == u'-'))
        negative = u[i++] == u'-';
    const int32_t mantissa = i;
    int32_t digits = 0;
    int32_t before = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (u[i] >= u'0' && u[i] <= u'9') {
            ++digits;
            before += point ? 0 : 1;
        } else if (u[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    const int32_t mantissaEnd = i;
    int64_t k = int64_t(before) - 1;
    if (i < n && (u[i] == u'e' || u[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (u[i] == u'+' || u[i] == u'-'))
            negativeExponent = u[i++] == u'-';
        uint32_t exponent = 0;
        for (; i < n && u[i] >= u'0' && u[i] <= u'9'; ++i)
            exponent = exponent * 10 + uint32_t(u[i] - u'0');
        k += negativeExponent ? -int64_t(int32_t(exponent)) : int64_t(int32_t(exponent));
    }
    if (strict && i != n)
        return false;
    double value = 0;
    for (int32_t j = mantissa; j < mantissaEnd; ++j) {
        if (u[j] == u'.')
            continue;
        value += scaleByPowerOfTen(double(u[j] - u'0'), k--);
    }
    *out = negative ? -value : value;
    return true;
}

// White space, one sign, digits of the radix in 32 bits that wrap.
bool parseIntegerRadix(const char16_t* u, int32_t n, int32_t* out, int radix, bool strict)
{
    int32_t i = 0;
    while (i < n && isSpace(u[i]))
        ++i;
    bool negative = false;
    if (i < n && (u[i] == u'+' || u[i] == u'-'))
        negative = u[i++] == u'-';
    if (i == n)
        return false;
    uint32_t value = 0;
    int32_t digits = 0;
    for (; i < n; ++i) {
        const int d = digitValue36(u[i]);
        if (d < 0 || d >= radix) {
            if (strict || digits == 0)
                return false;
            break;
        }
        value = value * uint32_t(radix) + uint32_t(d);
        ++digits;
    }
    *out = int32_t(negative ? 0u - value : value);
    return true;
}

} // namespace

double CorePlayer::valueToNumber(ScriptAtom value, bool flag)
{
    value = value.resolved();
    switch (value.typeCode()) {
    case kAtomTypeInteger:
    case kAtomTypeNumber:
        return value.numberValue();
    case kAtomTypeUndefined:
    case kAtomTypeNull:
        return flag || isCaseSensitive() ? kNaN : 0.0;
    case kAtomTypeBoolean:
        return value.word == kAtomTrue ? 1.0 : 0.0;
    case kAtomTypeString:
    case kAtomTypeName: {
        const StringRep16* string = value.stringValue();
        const char16_t* u = string->getChars();
        const int32_t n = string->length();
        double result = kNaN;
        if (currentQMVVersion() >= 6) {
            int32_t i = 0;
            while (i < n && isSpace(u[i]))
                ++i;
            if (i < n && (u[i] == u'+' || u[i] == u'-'))
                ++i;
            int32_t parsed;
            if (n >= 2 && u[0] == u'0' && (u[1] == u'x' || u[1] == u'X'))
                return parseIntegerRadix(u + 2, n - 2, &parsed, 16, true) ? double(parsed) : kNaN;
            bool octal = i + 1 < n && u[i] == u'0';
            for (int32_t j = i + 1; octal && j < n; ++j)
                octal = u[j] >= u'0' && u[j] <= u'7';
            if (octal)
                return parseIntegerRadix(u, n, &parsed, 8, true) ? double(parsed) : kNaN;
        }
        textToNumber(u, n, &result, true);
        return result;
    }
    default:
        return kNaN;
    }
}

int32_t CorePlayer::valueToInteger(ScriptAtom value)
{
    if (value.typeCode() == kAtomTypeInteger)
        return value.intValue();
    // ToInt32: NaN and the infinities give 0, the rest wraps modulo 2^32.
    const double d = toNumber(value, false);
    if (!std::isfinite(d))
        return 0;
    double wrapped = std::fmod(std::trunc(d), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    return int32_t(uint32_t(wrapped));
}
