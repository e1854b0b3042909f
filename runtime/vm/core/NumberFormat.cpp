// runtime/vm/core/NumberFormat.cpp
#include "runtime/vm/core/NumberFormat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/vm/core/BigInteger.h"
#include "runtime/vm/core/D2A.h"
#include "runtime/vm/core/D2AWide.h"
#include "runtime/vm/core/NumberCompatibility.h"
#include "runtime/vm/core/NumberFastShortest.h"

namespace tvmplus {

namespace {

constexpr char kDigitChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

bool precisionInRange(DtostrMode mode, int32_t precision)
{
    switch (mode) {
    case DTOSTR_NORMAL:
    case DTOSTR_PRECISION:
        return precision >= 1 && precision <= 21;
    case DTOSTR_FIXED:
    case DTOSTR_EXPONENTIAL:
        return precision >= 0 && precision <= 20;
    }
    return false;
}

// Appends to a NumberText. Position 0 stays free for a minus sign. The
// allowed modes and precisions stay far below the capacity; running past it
// would mean the digit generator broke its contract, so that stops the
// process rather than writing out of bounds.
class TextBuilder {
public:
    explicit TextBuilder(NumberText& out)
        : m_out(out)
    {
    }

    static constexpr int32_t kStart = 1;

    void put(char c)
    {
        if (m_position >= NumberText::kCapacity)
            abort();
        m_out.chars[m_position++] = c;
    }
    void put(const char* from, const char* to)
    {
        const int32_t count = int32_t(to - from);
        if (count > NumberText::kCapacity - m_position)
            abort();
        std::memcpy(m_out.chars + m_position, from, size_t(count));
        m_position += count;
    }
    void put(const char* text)
    {
        while (*text)
            put(*text++);
    }
    void putZeros(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            put('0');
    }
    int32_t position() const { return m_position; }
    char& at(int32_t index) { return m_out.chars[index]; }

    // The text from `first` to the current position; a sign goes just before.
    void finish(int32_t first, bool negative)
    {
        if (negative)
            m_out.chars[--first] = '-';
        m_out.start = first;
        m_out.length = m_position - first;
    }

private:
    NumberText& m_out;
    int32_t m_position = kStart;
};

// The next digit as a character; '0' once the generator has finished.
template <typename DigitSource> char digitChar(DigitSource& generator)
{
    const int32_t digit = generator.nextDigit();
    return char('0' + (digit < 0 ? 0 : digit));
}

// A decimal integer with its "-". Divides by the constant 100, which compiles
// to a multiplication, where integerToDigits divides by a run-time radix.
void putDecimal(TextBuilder& text, int64_t value)
{
    char digits[20];
    char* const end = digits + sizeof(digits);
    // The magnitude in unsigned arithmetic: negating INT64_MIN would overflow.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    if (value < 0)
        text.put('-');
    text.put(writeDecimalBackwards(magnitude, end), end);
}

// Zero in the fixed modes: the generator has no digits to give for it, so
// the text is written directly: "0", and when the precision asks for places,
// a point and zeros.
void zeroText(DtostrMode mode, int32_t precision, uint32_t compatibility, TextBuilder& text)
{
    text.put('0');
    int32_t places = 0;
    switch (mode) {
    case DTOSTR_FIXED:
        if (precision == 0 && !(compatibility & kCompatFixedBelowOne))
            text.put('.'); // older content: "0." as for other numbers below 1
        places = precision;
        break;
    case DTOSTR_PRECISION:
        places = precision - 1;
        break;
    default:
        places = precision;
        break;
    }
    if (places > 0) {
        text.put('.');
        text.putZeros(places);
    }
}

// Adds one to the last digit written (the point is skipped, "9"s carry
// leftwards). Returns true when the carry ran out past `first`.
bool roundUpLastDigit(TextBuilder& text, int32_t first)
{
    for (int32_t i = text.position() - 1; i >= first; --i) {
        char& c = text.at(i);
        if (c == '.')
            continue;
        if (c != '9') {
            ++c;
            return false;
        }
        c = '0';
    }
    return true;
}

// Steps 5-12: the text of a digit sequence in the mode's form. The digits
// come from the exact generator (D2A) or, in the normal mode, from the fast
// shortest digits (ShortestDigits), which are the generator's own digits
// wherever they are used; both are read only through exponent(), finished()
// and nextDigit(), so one set of form rules serves both.
template <typename DigitSource>
void writeForm(DtostrMode mode, int32_t precision, uint32_t compatibility, bool negative,
    DigitSource& generator, TextBuilder& text, NumberText& out)
{
    constexpr int32_t S = TextBuilder::kStart;
    const int32_t k = generator.exponent();
    int32_t count = k - 1; // the exponent written, when not zero

    // 5. The form: A "0.000ddd", Z fixed below 1, N plain digits, B exponential.
    enum class Form { A, Z, N, B };
    Form form = Form::N;
    int32_t d = precision; // digits wanted: meaning depends on the form
    switch (mode) {
    case DTOSTR_NORMAL:
        form = (k >= -5 && k <= 0) ? Form::A : (k > 21 ? Form::B : Form::N);
        break;
    case DTOSTR_FIXED:
        form = k < 1 ? Form::Z : Form::N;
        d = k < 1 ? precision : precision + 1;
        break;
    case DTOSTR_PRECISION:
        form = k < 1 ? Form::A : (precision < k ? Form::B : Form::N);
        break;
    case DTOSTR_EXPONENTIAL:
        form = Form::B;
        d = precision + 1;
        break;
    }
    const bool hasCarryPlace = form != Form::B;
    bool pointWritten = false;
    bool rounds = mode == DTOSTR_FIXED || mode == DTOSTR_PRECISION;

    switch (form) {
    case Form::A: // 6. "0." forms: a carry place, "0.", zeros, digits.
        text.put("00.");
        pointWritten = true;
        text.putZeros(-k);
        if (mode == DTOSTR_NORMAL) {
            while (!generator.finished())
                text.put(digitChar(generator));
        } else {
            for (int32_t i = 0; i < d; ++i)
                text.put(digitChar(generator));
        }
        count = 0;
        break;

    case Form::Z: { // 7. Fixed point below 1.
        text.put("00.");
        pointWritten = true;
        int32_t leadingZeros = 0;
        if (k < 0)
            leadingZeros = -k < d ? -k : d;
        text.putZeros(leadingZeros);
        const int32_t places = d - leadingZeros;
        if (compatibility & kCompatFixedBelowOne)
            rounds = places > 0; // leading zeros that fill the precision stay
        for (int32_t i = 0; i < places; ++i)
            text.put(digitChar(generator));
        count = 0;
        break;
    }

    case Form::N: { // 8. Plain digits behind a carry place.
        text.put('0');
        const char first = digitChar(generator);
        if (first != '0')
            text.put(first);
        int32_t furtherIntegerDigits = 0;
        if (k >= 2) {
            furtherIntegerDigits = k - 1;
            for (int32_t i = 0; i < furtherIntegerDigits; ++i)
                text.put(digitChar(generator));
            count = 0;
        }
        if (mode == DTOSTR_NORMAL) {
            if (!generator.finished()) {
                text.put('.');
                pointWritten = true;
                while (!generator.finished())
                    text.put(digitChar(generator));
            }
        } else {
            const int32_t places = d - 1 - (mode == DTOSTR_PRECISION ? furtherIntegerDigits : 0);
            if (places > 0) {
                text.put('.');
                pointWritten = true;
                for (int32_t i = 0; i < places; ++i)
                    text.put(digitChar(generator));
            }
        }
        break;
    }

    case Form::B: // 9. One digit, the point, the rest; no carry place.
        text.put(digitChar(generator));
        if (mode == DTOSTR_NORMAL) {
            // At most d significant digits; the rest are dropped unrounded.
            if (!generator.finished() && d >= 2) {
                text.put('.');
                pointWritten = true;
                for (int32_t i = 0; i < d - 1 && !generator.finished(); ++i)
                    text.put(digitChar(generator));
            }
        } else if (d >= 2) {
            text.put('.');
            pointWritten = true;
            for (int32_t i = 0; i < d - 1; ++i)
                text.put(digitChar(generator));
        }
        break;
    }

    // 10. Rounding by the next digit (fixed and precision modes).
    if (rounds && generator.nextDigit() >= 5) {
        if (roundUpLastDigit(text, S)) {
            // Only form B has no carry place: 9.99 became 0.00, so the
            // text is 1.00 and the exponent one more.
            text.at(S) = '1';
            ++count;
        }
    }

    // 11, 12. Drop an unused carry place (unless "0." follows); then the
    //         exponent.
    int32_t first = S;
    if (hasCarryPlace && text.at(S) == '0' && !(text.position() > S + 1 && text.at(S + 1) == '.'))
        first = S + 1;
    if (count != 0) {
        text.put('e');
        if (count > 0)
            text.put('+');
        putDecimal(text, count);
    }
    text.finish(first, negative);

    // In fixed mode without places, newer content writes no point at all.
    if (mode == DTOSTR_FIXED && precision == 0 && pointWritten && (compatibility & kCompatFixedBelowOne)) {
        for (int32_t i = 0; i < out.length; ++i) {
            if (out.chars[out.start + i] == '.') {
                out.length = i;
                break;
            }
        }
    }
}

// The normal form of shortest digits, copied rather than read digit by
// digit: the text writeForm gives in DTOSTR_NORMAL for the same digits
// (x finite, not zero, not a 32-bit integer).
//  - k in -5..0: "0.", -k zeros, the digits;
//  - k in 1..21: the integer digits (zeros past the last digit), then "."
//    and the rest when there is a rest;
//  - k > 21: the first digit, "." and at most precision - 1 more digits
//    (the others dropped), "e+" and k - 1;
//  - k < -5: the first digit, "." and the rest when there is a rest, "e"
//    and k - 1.
void writeShortestText(const ShortestDigits& shortest, int32_t precision, bool negative, NumberText& out)
{
    const char* digits = shortest.digitChars();
    const int32_t count = shortest.digitCount();
    const int32_t k = shortest.exponent();
    char* const first = out.chars + TextBuilder::kStart;
    char* p = first;
    auto copy = [&p](const char* from, int32_t n) {
        std::memcpy(p, from, size_t(n));
        p += n;
    };
    auto exponentPart = [&p](int32_t e) {
        *p++ = 'e';
        uint32_t magnitude = uint32_t(e < 0 ? -e : e);
        *p++ = e < 0 ? '-' : '+';
        char reversed[4];
        int32_t n = 0;
        do {
            reversed[n++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (n > 0)
            *p++ = reversed[--n];
    };
    if (k >= -5 && k <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', size_t(-k));
        p += -k;
        copy(digits, count);
    } else if (k > 21) {
        *p++ = digits[0];
        const int32_t more = (count < precision ? count : precision) - 1;
        if (more > 0) {
            *p++ = '.';
            copy(digits + 1, more);
        }
        exponentPart(k - 1);
    } else if (k >= 1) {
        if (count <= k) {
            copy(digits, count);
            std::memset(p, '0', size_t(k - count));
            p += k - count;
        } else {
            copy(digits, k);
            *p++ = '.';
            copy(digits + k, count - k);
        }
    } else {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = '.';
            copy(digits + 1, count - 1);
        }
        exponentPart(k - 1);
    }
    out.start = TextBuilder::kStart;
    if (negative) {
        out.chars[0] = '-';
        out.start = 0;
    }
    out.length = int32_t(p - out.chars) - out.start;
}

// 3 (fast path, fixed form). For 1 <= |x| < 2^53 the fixed form is the
// integer digits, then a point and precision places when precision > 0,
// rounded by the exact expansion's next digit: correctly, ties away from
// zero. std::to_chars writes that very text, rounded correctly with ties
// to even; the two differ only on an exact tie, which goes to the generic
// path. (From 2^53 on the generator writes an integer's 17 leading digits
// and zeros after them, which to_chars does not.) A tie is |x| * 10^precision ending in exactly one half:
// with |x| = m * 2^e (m the 53-bit significand), 2 |x| 10^precision = m' 5^precision 2^(z + precision + 1 +
// e) for m = m' 2^z, m' odd, which is an odd integer exactly when z + precision + 1 + e = 0.
bool fixedTextFast(double x, int32_t precision, NumberText& out)
{
    const double magnitude = std::fabs(x);
    if (!(magnitude >= 1 && magnitude < 0x1p53))
        return false;
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    const uint64_t significand = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int32_t e = int32_t(bits >> 52) - 1075;
    if (e < 0 && std::countr_zero(significand) + precision + 1 + e == 0)
        return false;
    char* const first = out.chars + TextBuilder::kStart;
    const std::to_chars_result written = std::to_chars(
        first, out.chars + NumberText::kCapacity, magnitude, std::chars_format::fixed, precision);
    if (written.ec != std::errc())
        return false;
    out.start = TextBuilder::kStart;
    if (x < 0) {
        out.chars[0] = '-';
        out.start = 0;
    }
    out.length = int32_t(written.ptr - out.chars) - out.start;
    return true;
}

// 3 (generic path). The exact digit generator for |x|, any mode: in 128-bit
// integers where they suffice (the same digits), else in BigIntegers.
[[gnu::noinline]] void numberToTextSlow(DtostrMode mode, int32_t precision, double x, uint32_t compatibility,
    TextBuilder& text, NumberText& out, bool fastPaths)
{
    if (fastPaths) {
        D2AWide wide;
        if (D2AWide::create(std::fabs(x), mode != DTOSTR_NORMAL, precision, wide)) {
            writeForm(mode, precision, compatibility, x < 0, wide, text, out);
            return;
        }
    }
    D2A generator(std::fabs(x), mode != DTOSTR_NORMAL, precision);
    writeForm(mode, precision, compatibility, x < 0, generator, text, out);
}

bool numberToTextWith(
    DtostrMode mode, int32_t precision, double x, uint32_t compatibility, NumberText& out, bool fastPaths)
{
    out.start = 0;
    out.length = 0;
    if (!precisionInRange(mode, precision))
        return false;
    TextBuilder text(out);
    constexpr int32_t S = TextBuilder::kStart;

    // 1. The special values.
    if (std::isnan(x) || std::isinf(x)) {
        text.put(std::isnan(x) ? "NaN" : "Infinity");
        text.finish(S, x < 0);
        return true;
    }

    // 2. Integers in 32 bits, except -2^31, in the normal form.
    // (Inside the range the cast is exact and defined; it replaces a call to
    // trunc.)
    if (mode == DTOSTR_NORMAL && x > -2147483648.0 && x <= 2147483647.0 && double(int32_t(x)) == x) {
        putDecimal(text, int64_t(x)); // -0 gives "0"
        text.finish(S, false);
        return true;
    }
    if (x == 0) {
        zeroText(mode, precision, compatibility, text);
        text.finish(S, false);
        return true;
    }

    // 3 (fast path). The normal form from the standard library's shortest
    //    digits, wherever they are provably the generator's.
    if (mode == DTOSTR_NORMAL && fastPaths) {
        ShortestDigits digits;
        if (fastShortestDigits(std::fabs(x), digits)) {
            writeShortestText(digits, precision, x < 0, out);
            return true;
        }
    }
    if (mode == DTOSTR_FIXED && fastPaths && fixedTextFast(x, precision, out))
        return true;
    numberToTextSlow(mode, precision, x, compatibility, text, out, fastPaths);
    return true;
}

} // namespace

bool numberToText(DtostrMode mode, int32_t precision, double x, uint32_t compatibility, NumberText& out)
{
    return numberToTextWith(mode, precision, x, compatibility, out, true);
}

bool numberToTextExact(DtostrMode mode, int32_t precision, double x, uint32_t compatibility, NumberText& out)
{
    return numberToTextWith(mode, precision, x, compatibility, out, false);
}

std::string numberToString(DtostrMode mode, int32_t precision, double x, uint32_t compatibility)
{
    NumberText text;
    if (!numberToText(mode, precision, x, compatibility, text))
        return {};
    return std::string(text.view());
}

bool doubleToRadixText(int32_t radix, double x, std::string& out)
{
    out.clear();
    if (radix < 2 || radix > 36 || !std::isfinite(x))
        return false;
    const double magnitude = std::fabs(x);
    if (magnitude < 1) {
        out = "0";
        return true;
    }
    // Digits are produced last first; radix 2 of the largest double has 1024.
    char digits[1025];
    int32_t position = sizeof(digits);
    if (magnitude < 9007199254740992.0) {
        // Below 2^53 the integral part fits a uint64_t exactly.
        uint64_t value = uint64_t(magnitude);
        do {
            digits[--position] = kDigitChars[value % uint32_t(radix)];
            value /= uint32_t(radix);
        } while (value);
    } else {
        // From 2^53 on the double is an integer; divide it exactly, so that
        // every digit is a true remainder.
        BigInteger value = BigInteger::fromDouble(magnitude);
        do {
            digits[--position] = kDigitChars[value.divideBySmall(uint32_t(radix))];
        } while (!value.isZero());
    }
    if (x < 0)
        out.push_back('-');
    out.append(digits + position, sizeof(digits) - size_t(position));
    return true;
}

} // namespace tvmplus
