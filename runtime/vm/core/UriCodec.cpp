// runtime/vm/core/UriCodec.cpp
#include "runtime/vm/core/UriCodec.h"

#include <cstdint>

namespace tvmplus {

namespace {

// Converts UTF-16 text to and from percent escapes in two schemes. encodeUri and decodeUri escape
// the bytes of UTF-8 and return false on malformed input, when out may already hold part of the
// result. escapeText and unescapeText work on single UTF-16 units and cannot fail. All four clear
// out first, and they share the hex and character-class helpers.
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isAlphanumeric(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Characters that encodeUri leaves plain and decodeUri leaves escaped unless options.component is
// set. '%' is in neither class, so encoding always turns it into "%25".
bool isReserved(uint32_t c)
{
    switch (c) {
    case '#':
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
        return true;
    default:
        return false;
    }
}

bool isUnreserved(uint32_t c)
{
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')':
        return true;
    default:
        return isAlphanumeric(c);
    }
}

int hexValue(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    return -1;
}

void appendPercentByte(std::string& out, uint32_t byte)
{
    out.push_back('%');
    out.push_back(kHexDigits[(byte >> 4) & 15]);
    out.push_back(kHexDigits[byte & 15]);
}

// UTF-8 of a value of up to 31 bits (one to six bytes), each byte escaped.
void appendEscapedUtf8(std::string& out, uint32_t value)
{
    if (value < 0x80) {
        appendPercentByte(out, value);
        return;
    }
    int trailing = value < 0x800 ? 1 : value < 0x10000 ? 2 : value < 0x200000 ? 3 : value < 0x4000000 ? 4 : 5;
    // For 0x20AC trailing is 2, so lead is 0xE0 and the bytes written are E2, 82 and AC.
    const uint32_t lead = (0xFF00u >> (trailing + 1)) & 0xFF; // trailing + 1 leading ones
    appendPercentByte(out, lead | (value >> (6 * trailing)));
    while (trailing-- > 0)
        appendPercentByte(out, 0x80 | ((value >> (6 * trailing)) & 0x3F));
}

// The byte of the escape "%XX" at text[i], or -1.
int escapedByte(std::u16string_view text, size_t i)
{
    // Both digits must lie inside the text, so a '%' among the last two units is no escape.
    if (i + 2 >= text.size() || text[i] != u'%')
        return -1;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

bool encodeUri(std::u16string_view text, const UriOptions& options, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = text[i];
        if (c < 0x80 && (isUnreserved(c) || (!options.component && isReserved(c)))) {
            out.push_back(char(c));
            continue;
        }
        uint32_t value = c;
        // A low surrogate is consumed together with its high one below, so one met here stands
        // alone.
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            const uint32_t low = text[++i];
            // With fullUnicode, D83D DE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600.
            value = options.fullUnicode ? (c - 0xD800) * 1024 + (low - 0xDC00) + 0x10000
                                        : c * 1024 - 0x3600000 + ((low - 0xDC00) << 16);
        }
        appendEscapedUtf8(out, value);
    }
    return true;
}

bool decodeUri(std::u16string_view text, const UriOptions& options, std::u16string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            out.push_back(text[i]);
            continue;
        }
        const int first = escapedByte(text, i);
        if (first < 0)
            return false;
        if (first < 0x80) {
            // Copies the escape as written, hex case included: "%2f" stays "%2f", so the decoded
            // text gains no separator that was escaped before.
            if (!options.component && isReserved(uint32_t(first)))
                out.append(text.substr(i, 3));
            else
                out.push_back(char16_t(first));
            i += 2;
            continue;
        }
        // n is the sequence length told by the lead byte; 0 marks a stray continuation byte or a
        // lead of 0xF8 and up.
        const int n = first >= 0xF0 && first < 0xF8 ? 4
            : first >= 0xE0 && first < 0xF0         ? 3
            : first >= 0xC0 && first < 0xE0         ? 2
                                                    : 0;
        if (n == 0 || (n == 4 && !options.fullUnicode))
            return false;
        // Drops the length bits of the lead: the mask is 0x1F, 0x0F or 0x07 for n of 2, 3 or 4.
        uint32_t value = uint32_t(first) & (0x7Fu >> n);
        size_t at = i + 3;
        for (int k = 1; k < n; ++k, at += 3) {
            const int byte = escapedByte(text, at);
            // The lower bound also catches the -1 of a missing or malformed escape.
            if (byte < 0x80 || byte > 0xBF)
                return false;
            value = (value << 6) | uint32_t(byte & 0x3F);
        }
        static constexpr uint32_t kSmallest[5] = { 0, 0, 0x80, 0x800, 0x10000 };
        // Refuses overlong forms, such as C0 80 for 0, and encoded surrogates, so each code point
        // has one accepted byte sequence.
        if (value < kSmallest[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        if (value > 0xFFFF) {
            // 0x1F600 leaves 0xF600, which splits into D83D and DE00.
            value -= 0x10000;
            out.push_back(char16_t(0xD800 + (value >> 10)));
            out.push_back(char16_t(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(char16_t(value));
        }
        // at is just past the last escape; the loop's increment brings i there.
        i = at - 1;
    }
    return true;
}

void escapeText(std::u16string_view text, std::string& out)
{
    out.clear();
    for (const char16_t unit : text) {
        const uint32_t c = unit;
        if (isAlphanumeric(c) || c == '@' || c == '*' || c == '_' || c == '+' || c == '-' || c == '.'
            || c == '/') {
            // Units here are handled one by one, so a surrogate pair becomes two "%u" escapes.
            out.push_back(char(c));
        } else if (c > 0xFF) {
            out.append("%u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(kHexDigits[(c >> shift) & 15]);
        } else {
            appendPercentByte(out, c);
        }
    }
}

void unescapeText(std::u16string_view text, std::u16string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            out.push_back(text[i]);
            continue;
        }
        // Five more units are needed, the 'u' and four digits. With fewer, the two-digit form is
        // tried and fails on the 'u'.
        const bool wide = text.size() - i - 1 >= 5 && text[i + 1] == u'u';
        const size_t start = wide ? i + 2 : i + 1;
        const size_t digits = wide ? 4 : 2;
        uint32_t value = 0;
        bool complete = start + digits <= text.size();
        for (size_t k = 0; complete && k < digits; ++k) {
            const int h = hexValue(text[start + k]);
            complete = h >= 0;
            value = value * 16 + uint32_t(h < 0 ? 0 : h);
        }
        // Only the '%' is output and scanning resumes right after it, so "%u12" comes through
        // unchanged and "%%41" gives "%A".
        if (!complete) {
            out.push_back(u'%');
            continue;
        }
        out.push_back(char16_t(value));
        // Stops on the last digit, so output is not scanned again: "%2541" gives "%41", not "A".
        i = start + digits - 1;
    }
}

} // namespace tvmplus
