// platform/api/globalization/NumberParser.cpp
//
// The number engine's own parser: it never asks the platform, so that a
// text reads the same whatever the platform's leniency. It reads the digits
// of every common native digit set (by folding) and of the engine's digit
// set, the engine's separators and its negative number format; a currency
// amount must have a layout of the configured currency format or one of
// its spacing variants.
#include "platform/api/globalization/AffixShape.h"
#include "platform/api/globalization/LenientMatch.h"
#include "platform/api/globalization/NumberFormatterEngine.h"
#include "platform/api/globalization/NumberPatternTable.h"
#include "platform/api/globalization/NumberSettings.h"

#include <cmath>
#include <cstring>
#include <string>

namespace globalization {
namespace {

// Reads numbers out of text in two layers. parse moves a NumberScan along the text until an
// attempt succeeds; parseCurrency has parse find the bare digits, then judges what stands before
// and after them as a currency pattern and takes the sign from there. A scan reads the engine's
// properties once, in its constructor, and reuses one digit buffer, which each attempt clears. The
// engine itself is only read.
bool isParseSpace(char32_t c)
{
    return c == 0x0020 || c == 0x00A0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A)
        || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Integer digits, then fraction digits scaled by their count, both in
// double precision.
double asciiToDouble(const std::string& digits)
{
    double integer = 0;
    double fraction = 0;
    double scale = 1;
    bool inFraction = false;
    for (char c : digits) {
        if (c == '.') {
            inFraction = true;
        } else if (inFraction) {
            fraction = fraction * 10 + (c - '0');
            scale *= 10;
        } else {
            integer = integer * 10 + (c - '0');
        }
    }
    // "12.34" gives 12 + 34 / 100. Without a fraction this adds 0 / 1, so "5." and "5" are equal.
    return integer + fraction / scale;
}

// The values are chosen for adding a prefix and a suffix record. No sign gives 1 + 1 = 2, a minus
// on one side 1 - 2 = -1, both parentheses -1 - 1 = -2, and a single parenthesis 1 - 1 = 0. So the
// sum's sign is the number's, and 0 means unbalanced.
enum SignRecord : int32_t {
    kUnsigned = 1,
    kParenthesisSign = -1,
    kNegativeSymbolSign = -2,
};

// One parse over one text with the engine's properties read once.
class NumberScan {
public:
    NumberScan(const NumberFormatterEngine* engine, const char16_t* text, int32_t length)
        : m_text(text)
        , m_length(length)
    {
        // The statuses of these reads are dropped; what an attempt reports concerns the text
        // alone.
        LocaleStatus ignored = kNoError;
        const bool currency = engine->kind == kCurrencyKind;
        m_grouping
            = textProperty(engine, currency ? kCurrencyGroupingSeparator : kGroupingSeparator, &ignored);
        m_decimal = textProperty(engine, currency ? kCurrencyDecimalSeparator : kDecimalSeparator, &ignored);
        m_minus = textProperty(engine, kNegativeSymbol, &ignored);
        m_format = numberProperty(engine, kNegativeNumberFormat, &ignored);
        m_digitsType = char32_t(numberProperty(engine, kDigitsType, &ignored));
    }

    // One attempt at position at; true with the value, start and end when a
    // digit was read and the signs balance.
    bool attempt(int32_t at, int32_t mode, double* value, int32_t* end, LocaleStatus* status)
    {
        m_digits.clear();
        if (mode == kParseWholeText)
            at = skipSpaces(at);
        int32_t prefix = kUnsigned;
        // In currency mode signs are not consumed: they stay outside the number's bounds, where
        // parseCurrency examines them as part of the affixes.
        if (mode != kParseCurrencyNumber)
            at = parseSignPrefix(at, &prefix);
        at = readInteger(at);
        at = readFraction(at);
        int32_t sign = 1;
        if (mode != kParseCurrencyNumber) {
            int32_t suffix = kUnsigned;
            const int32_t afterSuffix = parseSignSuffix(at, &suffix);
            const int32_t sum = prefix + suffix;
            if (sum != 0) {
                at = afterSuffix;
                // A sum of 0 comes from one parenthesis. A lone closing one is left unread and the
                // number stays positive; a lone opening one fails the attempt below.
                sign = sum < 0 ? -1 : 1;
            } else if (prefix == kParenthesisSign) {
                *status = kParseError;
                return false;
            }
        }
        // Takes in trailing spaces, so that end reaches the text's length when nothing else
        // follows the number.
        if (mode == kParseWholeText)
            at = skipSpaces(at);
        // readFraction records the separator even when no digit follows, so a text of just "." has
        // to be refused here. ".5" and "5." both pass.
        if (m_digits.empty() || m_digits == ".") {
            *status = kParseError;
            return false;
        }
        *value = sign * asciiToDouble(m_digits);
        *end = at;
        return true;
    }

private:
    int32_t left(int32_t at) const { return m_length - at; }
    // Callers rule out an empty wanted text themselves, as it would stand for a sign or separator
    // that is not there.
    bool matches(int32_t at, const std::u16string& wanted) const
    {
        return at < m_length && matchesAt(m_text + at, left(at), wanted.data(), int32_t(wanted.size()));
    }
    char32_t foldedAt(int32_t at, int32_t* units) const
    {
        return foldForMatching(codePointAt(m_text + at, left(at), units));
    }

    int32_t skipSpaces(int32_t at) const
    {
        int32_t units = 0;
        while (at < m_length && isParseSpace(codePointAt(m_text + at, left(at), &units)))
            at += units;
        return at;
    }
    int32_t skipBidiControl(int32_t at) const
    {
        int32_t units = 0;
        if (at < m_length && isBidiControl(codePointAt(m_text + at, left(at), &units)))
            at += units;
        return at;
    }
    // Accepts whatever folds to an ordinary space, one at most, while skipSpaces goes by the list
    // in isParseSpace and takes a whole run.
    int32_t skipOneSpace(int32_t at) const
    {
        int32_t units = 0;
        if (at < m_length && foldedAt(at, &units) == U' ')
            at += units;
        return at;
    }
    const std::u16string& signText(bool isPrefix) const
    {
        static const std::u16string open = u"(";
        static const std::u16string close = u")";
        if (m_format == 0)
            return isPrefix ? open : close;
        return m_minus;
    }
    int32_t signRecord() const { return m_format == 0 ? kParenthesisSign : kNegativeSymbolSign; }

    int32_t parseSignPrefix(int32_t at, int32_t* record) const
    {
        // Formats 3 and 4 put the sign after the number, so there is no prefix to look for.
        if (m_format > 2)
            return at;
        const int32_t from = skipBidiControl(at);
        const std::u16string& sign = signText(true);
        // Returns the original position, not from, so a bidi control that no sign follows is not
        // consumed.
        if (sign.empty() || !matches(from, sign))
            return at;
        *record = signRecord();
        return skipOneSpace(from + int32_t(sign.size()));
    }
    int32_t parseSignSuffix(int32_t at, int32_t* record) const
    {
        if (m_format != 0 && m_format != 3 && m_format != 4)
            return at;
        const std::u16string& sign = signText(false);
        if (sign.empty())
            return at;
        int32_t from = skipBidiControl(at);
        if (!matches(from, sign)) {
            // The second try allows one space between number and sign, as in "5 -", after an
            // optional bidi control. When neither was skipped, from still equals at and the first
            // comparison already decided.
            from = skipOneSpace(from);
            if (from == at || !matches(from, sign))
                return at;
        }
        *record = signRecord();
        return from + int32_t(sign.size());
    }

    // The digit at at (-1 for none) and its length in units.
    int32_t readDigit(int32_t at, int32_t* units) const
    {
        // units is left unset here, so callers may use it only after a digit was returned.
        if (at >= m_length)
            return -1;
        const char32_t c = codePointAt(m_text + at, left(at), units);
        const char32_t folded = foldForMatching(c);
        if (folded >= U'0' && folded <= U'9')
            return int32_t(folded - U'0');
        // A digit type of 0 means no digit set is known. Without this test U+0000 to U+0009 would
        // count as digits, and a tab would read as 9.
        if (m_digitsType != 0 && c >= m_digitsType && c <= m_digitsType + 9)
            return int32_t(c - m_digitsType);
        return -1;
    }
    int32_t readDigits(int32_t at)
    {
        int32_t units = 0;
        for (int32_t digit = readDigit(at, &units); digit >= 0; digit = readDigit(at, &units)) {
            // Whatever digit set the text uses, the buffer gets ASCII, which asciiToDouble relies
            // on.
            m_digits += char('0' + digit);
            at += units;
        }
        return at;
    }
    // Grouping separators count only between digits; a trailing one is
    // given back.
    int32_t readInteger(int32_t at)
    {
        at = readDigits(at);
        int32_t units = 0;
        // The first test keeps a leading separator from being skipped. Group sizes are not
        // checked: "1,23,4" reads as 1234.
        while (!m_digits.empty() && !m_grouping.empty() && matches(at, m_grouping)) {
            const int32_t next = at + int32_t(m_grouping.size());
            // Looks past the separator before moving, so "12, 5" ends right after the 2.
            if (readDigit(next, &units) < 0)
                break;
            at = readDigits(next);
        }
        return at;
    }
    int32_t readFraction(int32_t at)
    {
        if (m_decimal.empty() || !matches(at, m_decimal))
            return at;
        m_digits += '.';
        return readDigits(at + int32_t(m_decimal.size()));
    }

    // Borrowed from the caller, so the text has to outlive the scan.
    const char16_t* m_text;
    int32_t m_length;
    std::u16string m_grouping;
    std::u16string m_decimal;
    std::u16string m_minus;
    int32_t m_format = 1;
    char32_t m_digitsType = 0;
    std::string m_digits;
};

// Needs a terminated text; parse comes here only for a negative length.
int32_t textLength(const char16_t* text)
{
    int32_t length = 0;
    while (text[length])
        ++length;
    return length;
}

} // namespace

double NumberFormatterEngine::parse(const NumberFormatterEngine* engine, const char16_t* text, int32_t* start,
    int32_t* length, int32_t mode, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!engine || !text || !start || !length) {
        *status = kIllegalArgumentError;
        return 0;
    }
    const int32_t total = *length < 0 ? textLength(text) : *length;
    if (total == 0 || *start < 0 || *start >= total) {
        *status = kIllegalArgumentError;
        return 0;
    }
    NumberScan scan(engine, text, total);
    // With a plain number format, kParseFirstNumber on "abc 12" fails at 0 to 3 and succeeds at 4,
    // giving start 4 and length 6, an end position. The status is reset for each try, since an
    // earlier failure would otherwise remain beside a good value.
    for (int32_t at = *start; at < total; ++at) {
        *status = kNoError;
        double value = 0;
        int32_t end = 0;
        if (scan.attempt(at, mode, &value, &end, status)) {
            *start = at;
            *length = end;
            return value;
        }
    }
    // The range check guarantees at least one attempt, so the status still holds the last one's
    // kParseError; start and length are unchanged.
    return 0;
}

double NumberFormatterEngine::parseCurrency(const NumberFormatterEngine* engine, const char16_t* text,
    int32_t length, char16_t* buffer, int32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!engine || !text || length <= 0 || !buffer || capacity <= 0) {
        *status = kIllegalArgumentError;
        return 0;
    }
    // Leaves an empty currency text for every later return that copies none.
    buffer[0] = 0;
    int32_t first = 0;
    int32_t last = length;
    while (first < last && isParseSpace(text[first]))
        ++first;
    while (last > first && isParseSpace(text[last - 1]))
        --last;
    const char16_t* trimmed = text + first;
    int32_t start = 0;
    int32_t end = last - first;
    if (end == 0) {
        *status = kParseError;
        return 0;
    }
    // start and end count from trimmed. "-$1,234.50" gives 2 and 10, so the prefix is "-$" and the
    // suffix is empty.
    double value = parse(engine, trimmed, &start, &end, kParseCurrencyNumber, status);
    if (isLocaleError(*status))
        return 0;

    LocaleStatus ignored = kNoError;
    std::u16string minus = textProperty(engine, kNegativeSymbol, &ignored);
    const int32_t suffixLength = last - first - end;
    char pattern[kAffixPatternCapacity];
    affixPattern(minus.data(), int32_t(minus.size()), trimmed, start, trimmed + end, suffixLength, pattern);
    const NumberPatternRow shape = findPatternRow(pattern);
    if (shape.number < 0) {
        *status = kParseError;
        return 0;
    }
    // The number was read without its sign, so only the affix shape tells whether the amount is
    // negative, and that in turn selects which configured format it must fit.
    const bool negative = shape.kind == kNegativeCurrencyPattern || shape.kind == kNegativeNumberPattern;
    const int32_t configured
        = numberProperty(engine, negative ? kNegativeCurrencyFormat : kPositiveCurrencyFormat, &ignored);
    const NumberPatternRow format
        = findPatternRow(negative ? kNegativeCurrencyPattern : kPositiveCurrencyPattern, configured);
    // The shape's row need not be the configured one; a shared mask bit is enough, which lets
    // spacing variants through.
    if (format.number < 0 || (format.mask & shape.mask) == 0) {
        *status = kParseError;
        return 0;
    }
    if (negative)
        value = -value;

    char scratch[kAffixShapeCapacity];
    int32_t runStart = -1;
    int32_t runEnd = -1;
    const char16_t* run = trimmed;
    affixShape(trimmed, start, minus.data(), int32_t(minus.size()), scratch, &runStart, &runEnd);
    // The currency text is searched in the prefix first and in the suffix only when the prefix has
    // none. run has to move along, since the offsets count from the affix searched.
    if (runStart < 0) {
        run = trimmed + end;
        affixShape(run, suffixLength, minus.data(), int32_t(minus.size()), scratch, &runStart, &runEnd);
    }
    if (runStart >= 0) {
        const int32_t runLength = runEnd - runStart;
        // One unit stays reserved for the terminator: a three-letter code needs a capacity of 4.
        if (runLength > capacity - 1) {
            *status = kBufferOverflowError;
            return 0;
        }
        std::memcpy(buffer, run + runStart, size_t(runLength) * sizeof(char16_t));
        buffer[runLength] = 0;
    }
    return value;
}

} // namespace globalization
