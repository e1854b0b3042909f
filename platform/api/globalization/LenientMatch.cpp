// platform/api/globalization/LenientMatch.cpp
#include "platform/api/globalization/LenientMatch.h"

namespace globalization {
namespace {

// The zeros of the native digit sets folded to "0".."9". The 16-wide sets
// carry signs after their digits; they fold past "9" on purpose, so that
// they never read as digits.
constexpr char32_t kTenDigitZeros[] = { 0x0660, 0x06F0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0C66,
    0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x17E0, 0x07C0, 0x0BE6, 0x1946, 0x19D0, 0x1B50, 0x1BB0, 0x1C40, 0x1C50,
    0xA620, 0xA8D0, 0xA900, 0xAA50, 0x104A0 };
constexpr char32_t kSixteenDigitZeros[] = { 0x0F20, 0x1040, 0x1090, 0x1810 };

} // namespace

char32_t foldForMatching(char32_t c)
{
    // Spaces and signs outside the full-width range are listed one by one. The full-width plus and
    // minus would get the same result from the range below.
    switch (c) {
    case 0x00A0:
    case 0x202F:
    case 0x3000:
        return U' ';
    case 0x2212:
    case 0xFE63:
    case 0xFF0D:
        return U'-';
    case 0xFB29:
    case 0xFE62:
    case 0xFF0B:
        return U'+';
    default:
        break;
    }
    // Full-width forms keep the order of ASCII: 0xFF11 gives 0x31, "1". Letter case is kept.
    if (c >= 0xFF01 && c <= 0xFF5E)
        return c - 0xFF01 + 0x21;
    for (char32_t zero : kTenDigitZeros) {
        if (c >= zero && c < zero + 10)
            return U'0' + (c - zero);
    }
    for (char32_t zero : kSixteenDigitZeros) {
        // The tenth digit's successor shows the effect of the wide range: 0x0F2A is 10 past its
        // zero and folds to ":".
        if (c >= zero && c < zero + 16)
            return U'0' + (c - zero);
    }
    return c;
}

char32_t codePointAt(const char16_t* text, int32_t available, int32_t* units)
{
    const char32_t lead = text[0];
    // available is tested before the second unit is read. A surrogate without its partner is
    // returned as it is, with length 1.
    if (lead >= 0xD800 && lead <= 0xDBFF && available >= 2 && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        *units = 2;
        // For 0xD801 0xDCA0 this is 0x10000 + 0x400 + 0xA0 = 0x104A0, one of the digit zeros
        // above.
        return 0x10000 + ((lead - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
    }
    *units = 1;
    return lead;
}

bool matchesAt(const char16_t* text, int32_t available, const char16_t* wanted, int32_t wantedLength)
{
    if (wantedLength <= 0)
        return true;
    int32_t at = 0;
    int32_t wantedAt = 0;
    while (wantedAt < wantedLength) {
        // The lengths can't be compared up front, because a pair in one text may match a single
        // unit in the other: 0x104A0 matches "0". For the same reason each side advances by its
        // own unit count.
        if (at >= available)
            return false;
        int32_t units = 0;
        int32_t wantedUnits = 0;
        const char32_t c = codePointAt(text + at, available - at, &units);
        const char32_t w = codePointAt(wanted + wantedAt, wantedLength - wantedAt, &wantedUnits);
        if (foldForMatching(c) != foldForMatching(w))
            return false;
        at += units;
        wantedAt += wantedUnits;
    }
    return true;
}

bool matchesAtExactly(const char16_t* text, int32_t available, const char16_t* wanted, int32_t wantedLength)
{
    if (wantedLength <= 0)
        return true;
    // Units are compared one to one here, so a shorter text can be refused at once.
    if (available < wantedLength)
        return false;
    for (int32_t i = 0; i < wantedLength; ++i) {
        if (text[i] != wanted[i])
            return false;
    }
    return true;
}

} // namespace globalization
