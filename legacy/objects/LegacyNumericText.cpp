// legacy/objects/LegacyNumericText.cpp: numeric text of the legacy number
// conversions and parse functions.
#include "legacy/objects/LegacyValueServices.h"

#include <limits>

namespace {

const char* skipSign(const char* text)
{
    return (*text == '-' || *text == '+') ? text + 1 : text;
}

int digitOf(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 lies above the largest radix, 36, so such a character ends the number in every radix.
    return 99;
}

} // namespace

bool hasHexPrefix(const char* text)
{
    text = skipSign(text);
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// True for "0" and "-017", false for "08", "17" and the empty string.
bool isOctalText(const char* text)
{
    text = skipSign(text);
    if (*text != '0')
        return false;
    for (++text; *text; ++text)
        if (*text < '0' || *text > '7')
            return false;
    return true;
}

// Reads the longest run of digits and ignores what follows: "12px" in radix 10 gives 12, "-ff" in
// radix 16 gives -255. No digit at all gives NaN. A hex prefix is not skipped here, so "0x1F" in
// radix 16 stops at the x and gives 0.
double parseIntegerInRadix(const char* text, int radix)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (radix < 2 || radix > 36)
        return kNaN;
    while (*text == '\t' || *text == '\n' || *text == '\r' || *text == ' ')
        ++text;
    const bool negative = *text == '-';
    text = skipSign(text);
    // Accumulating in a double lets long input lose precision instead of wrapping around.
    double value = 0;
    bool any = false;
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        const int digit = c >= 0x80 ? 99 : digitOf(c);
        if (digit >= radix)
            break;
        value = value * radix + digit;
        any = true;
    }
    if (!any)
        return kNaN;
    return negative ? -value : value;
}

int bitsPerPixelOfFormat(int index)
{
    constexpr int8_t kBits[3] = { 16, 32, 32 };
    return index >= 0 && index < 3 ? kBits[index] : 0;
}
