// runtime/vm/core/XMLText.cpp: XML names and the escapes of element text and
// attribute values.
#include "runtime/vm/core/XMLText.h"
#include "runtime/vm/core/XmlServices.h"

#include <iterator>

#include "runtime/vm/core/ConstantStrings.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The character classes, sorted and disjoint. Letter holds the BaseChar
// and Ideographic ranges together (205 ranges), CombiningChar 95, Digit
// 15, Extender 11.
constexpr CodeUnitRange kLetterRanges[] = {
    { 0x0041, 0x005A },
    { 0x0061, 0x007A },
    { 0x00C0, 0x00D6 },
    { 0x00D8, 0x00F6 },
    { 0x00F8, 0x00FF },
    { 0x0100, 0x0131 },
    { 0x0134, 0x013E },
    { 0x0141, 0x0148 },
    { 0x014A, 0x017E },
    { 0x0180, 0x01C3 },
    { 0x01CD, 0x01F0 },
    { 0x01F4, 0x01F5 },
    { 0x01FA, 0x0217 },
    { 0x0250, 0x02A8 },
    { 0x02BB, 0x02C1 },
    { 0x0386, 0x0386 },
    { 0x0388, 0x038A },
    { 0x038C, 0x038C },
    { 0x038E, 0x03A1 },
    { 0x03A3, 0x03CE },
    { 0x03D0, 0x03D6 },
    { 0x03DA, 0x03DA },
    { 0x03DC, 0x03DC },
    { 0x03DE, 0x03DE },
    { 0x03E0, 0x03E0 },
    { 0x03E2, 0x03F3 },
    { 0x0401, 0x040C },
    { 0x040E, 0x044F },
    { 0x0451, 0x045C },
    { 0x045E, 0x0481 },
    { 0x0490, 0x04C4 },
    { 0x04C7, 0x04C8 },
    { 0x04CB, 0x04CC },
    { 0x04D0, 0x04EB },
    { 0x04EE, 0x04F5 },
    { 0x04F8, 0x04F9 },
    { 0x0531, 0x0556 },
    { 0x0559, 0x0559 },
    { 0x0561, 0x0586 },
    { 0x05D0, 0x05EA },
    { 0x05F0, 0x05F2 },
    { 0x0621, 0x063A },
    { 0x0641, 0x064A },
    { 0x0671, 0x06B7 },
    { 0x06BA, 0x06BE },
    { 0x06C0, 0x06CE },
    { 0x06D0, 0x06D3 },
    { 0x06D5, 0x06D5 },
    { 0x06E5, 0x06E6 },
    { 0x0905, 0x0939 },
    { 0x093D, 0x093D },
    { 0x0958, 0x0961 },
    { 0x0985, 0x098C },
    { 0x098F, 0x0990 },
    { 0x0993, 0x09A8 },
    { 0x09AA, 0x09B0 },
    { 0x09B2, 0x09B2 },
    { 0x09B6, 0x09B9 },
    { 0x09DC, 0x09DD },
    { 0x09DF, 0x09E1 },
    { 0x09F0, 0x09F1 },
    { 0x0A05, 0x0A0A },
    { 0x0A0F, 0x0A10 },
    { 0x0A13, 0x0A28 },
    { 0x0A2A, 0x0A30 },
    { 0x0A32, 0x0A33 },
    { 0x0A35, 0x0A36 },
    { 0x0A38, 0x0A39 },
    { 0x0A59, 0x0A5C },
    { 0x0A5E, 0x0A5E },
    { 0x0A72, 0x0A74 },
    { 0x0A85, 0x0A8B },
    { 0x0A8D, 0x0A8D },
    { 0x0A8F, 0x0A91 },
    { 0x0A93, 0x0AA8 },
    { 0x0AAA, 0x0AB0 },
    { 0x0AB2, 0x0AB3 },
    { 0x0AB5, 0x0AB9 },
    { 0x0ABD, 0x0ABD },
    { 0x0AE0, 0x0AE0 },
    { 0x0B05, 0x0B0C },
    { 0x0B0F, 0x0B10 },
    { 0x0B13, 0x0B28 },
    { 0x0B2A, 0x0B30 },
    { 0x0B32, 0x0B33 },
    { 0x0B36, 0x0B39 },
    { 0x0B3D, 0x0B3D },
    { 0x0B5C, 0x0B5D },
    { 0x0B5F, 0x0B61 },
    { 0x0B85, 0x0B8A },
    { 0x0B8E, 0x0B90 },
    { 0x0B92, 0x0B95 },
    { 0x0B99, 0x0B9A },
    { 0x0B9C, 0x0B9C },
    { 0x0B9E, 0x0B9F },
    { 0x0BA3, 0x0BA4 },
    { 0x0BA8, 0x0BAA },
    { 0x0BAE, 0x0BB5 },
    { 0x0BB7, 0x0BB9 },
    { 0x0C05, 0x0C0C },
    { 0x0C0E, 0x0C10 },
    { 0x0C12, 0x0C28 },
    { 0x0C2A, 0x0C33 },
    { 0x0C35, 0x0C39 },
    { 0x0C60, 0x0C61 },
    { 0x0C85, 0x0C8C },
    { 0x0C8E, 0x0C90 },
    { 0x0C92, 0x0CA8 },
    { 0x0CAA, 0x0CB3 },
    { 0x0CB5, 0x0CB9 },
    { 0x0CDE, 0x0CDE },
    { 0x0CE0, 0x0CE1 },
    { 0x0D05, 0x0D0C },
    { 0x0D0E, 0x0D10 },
    { 0x0D12, 0x0D28 },
    { 0x0D2A, 0x0D39 },
    { 0x0D60, 0x0D61 },
    { 0x0E01, 0x0E2E },
    { 0x0E30, 0x0E30 },
    { 0x0E32, 0x0E33 },
    { 0x0E40, 0x0E45 },
    { 0x0E81, 0x0E82 },
    { 0x0E84, 0x0E84 },
    { 0x0E87, 0x0E88 },
    { 0x0E8A, 0x0E8A },
    { 0x0E8D, 0x0E8D },
    { 0x0E94, 0x0E97 },
    { 0x0E99, 0x0E9F },
    { 0x0EA1, 0x0EA3 },
    { 0x0EA5, 0x0EA5 },
    { 0x0EA7, 0x0EA7 },
    { 0x0EAA, 0x0EAB },
    { 0x0EAD, 0x0EAE },
    { 0x0EB0, 0x0EB0 },
    { 0x0EB2, 0x0EB3 },
    { 0x0EBD, 0x0EBD },
    { 0x0EC0, 0x0EC4 },
    { 0x0F40, 0x0F47 },
    { 0x0F49, 0x0F69 },
    { 0x10A0, 0x10C5 },
    { 0x10D0, 0x10F6 },
    { 0x1100, 0x1100 },
    { 0x1102, 0x1103 },
    { 0x1105, 0x1107 },
    { 0x1109, 0x1109 },
    { 0x110B, 0x110C },
    { 0x110E, 0x1112 },
    { 0x113C, 0x113C },
    { 0x113E, 0x113E },
    { 0x1140, 0x1140 },
    { 0x114C, 0x114C },
    { 0x114E, 0x114E },
    { 0x1150, 0x1150 },
    { 0x1154, 0x1155 },
    { 0x1159, 0x1159 },
    { 0x115F, 0x1161 },
    { 0x1163, 0x1163 },
    { 0x1165, 0x1165 },
    { 0x1167, 0x1167 },
    { 0x1169, 0x1169 },
    { 0x116D, 0x116E },
    { 0x1172, 0x1173 },
    { 0x1175, 0x1175 },
    { 0x119E, 0x119E },
    { 0x11A8, 0x11A8 },
    { 0x11AB, 0x11AB },
    { 0x11AE, 0x11AF },
    { 0x11B7, 0x11B8 },
    { 0x11BA, 0x11BA },
    { 0x11BC, 0x11C2 },
    { 0x11EB, 0x11EB },
    { 0x11F0, 0x11F0 },
    { 0x11F9, 0x11F9 },
    { 0x1E00, 0x1E9B },
    { 0x1EA0, 0x1EF9 },
    { 0x1F00, 0x1F15 },
    { 0x1F18, 0x1F1D },
    { 0x1F20, 0x1F45 },
    { 0x1F48, 0x1F4D },
    { 0x1F50, 0x1F57 },
    { 0x1F59, 0x1F59 },
    { 0x1F5B, 0x1F5B },
    { 0x1F5D, 0x1F5D },
    { 0x1F5F, 0x1F7D },
    { 0x1F80, 0x1FB4 },
    { 0x1FB6, 0x1FBC },
    { 0x1FBE, 0x1FBE },
    { 0x1FC2, 0x1FC4 },
    { 0x1FC6, 0x1FCC },
    { 0x1FD0, 0x1FD3 },
    { 0x1FD6, 0x1FDB },
    { 0x1FE0, 0x1FEC },
    { 0x1FF2, 0x1FF4 },
    { 0x1FF6, 0x1FFC },
    { 0x2126, 0x2126 },
    { 0x212A, 0x212B },
    { 0x212E, 0x212E },
    { 0x2180, 0x2182 },
    { 0x3007, 0x3007 },
    { 0x3021, 0x3029 },
    { 0x3041, 0x3094 },
    { 0x30A1, 0x30FA },
    { 0x3105, 0x312C },
    { 0x4E00, 0x9FA5 },
    { 0xAC00, 0xD7A3 },
};

// Neighbouring rows such as 06D6-06DC and 06DD-06DF touch without being merged. The search needs
// only sorted rows that do not overlap, and merging two of them would change the count asserted
// below.
constexpr CodeUnitRange kCombiningCharRanges[] = {
    { 0x0300, 0x0345 },
    { 0x0360, 0x0361 },
    { 0x0483, 0x0486 },
    { 0x0591, 0x05A1 },
    { 0x05A3, 0x05B9 },
    { 0x05BB, 0x05BD },
    { 0x05BF, 0x05BF },
    { 0x05C1, 0x05C2 },
    { 0x05C4, 0x05C4 },
    { 0x064B, 0x0652 },
    { 0x0670, 0x0670 },
    { 0x06D6, 0x06DC },
    { 0x06DD, 0x06DF },
    { 0x06E0, 0x06E4 },
    { 0x06E7, 0x06E8 },
    { 0x06EA, 0x06ED },
    { 0x0901, 0x0903 },
    { 0x093C, 0x093C },
    { 0x093E, 0x094C },
    { 0x094D, 0x094D },
    { 0x0951, 0x0954 },
    { 0x0962, 0x0963 },
    { 0x0981, 0x0983 },
    { 0x09BC, 0x09BC },
    { 0x09BE, 0x09BE },
    { 0x09BF, 0x09BF },
    { 0x09C0, 0x09C4 },
    { 0x09C7, 0x09C8 },
    { 0x09CB, 0x09CD },
    { 0x09D7, 0x09D7 },
    { 0x09E2, 0x09E3 },
    { 0x0A02, 0x0A02 },
    { 0x0A3C, 0x0A3C },
    { 0x0A3E, 0x0A3E },
    { 0x0A3F, 0x0A3F },
    { 0x0A40, 0x0A42 },
    { 0x0A47, 0x0A48 },
    { 0x0A4B, 0x0A4D },
    { 0x0A70, 0x0A71 },
    { 0x0A81, 0x0A83 },
    { 0x0ABC, 0x0ABC },
    { 0x0ABE, 0x0AC5 },
    { 0x0AC7, 0x0AC9 },
    { 0x0ACB, 0x0ACD },
    { 0x0B01, 0x0B03 },
    { 0x0B3C, 0x0B3C },
    { 0x0B3E, 0x0B43 },
    { 0x0B47, 0x0B48 },
    { 0x0B4B, 0x0B4D },
    { 0x0B56, 0x0B57 },
    { 0x0B82, 0x0B83 },
    { 0x0BBE, 0x0BC2 },
    { 0x0BC6, 0x0BC8 },
    { 0x0BCA, 0x0BCD },
    { 0x0BD7, 0x0BD7 },
    { 0x0C01, 0x0C03 },
    { 0x0C3E, 0x0C44 },
    { 0x0C46, 0x0C48 },
    { 0x0C4A, 0x0C4D },
    { 0x0C55, 0x0C56 },
    { 0x0C82, 0x0C83 },
    { 0x0CBE, 0x0CC4 },
    { 0x0CC6, 0x0CC8 },
    { 0x0CCA, 0x0CCD },
    { 0x0CD5, 0x0CD6 },
    { 0x0D02, 0x0D03 },
    { 0x0D3E, 0x0D43 },
    { 0x0D46, 0x0D48 },
    { 0x0D4A, 0x0D4D },
    { 0x0D57, 0x0D57 },
    { 0x0E31, 0x0E31 },
    { 0x0E34, 0x0E3A },
    { 0x0E47, 0x0E4E },
    { 0x0EB1, 0x0EB1 },
    { 0x0EB4, 0x0EB9 },
    { 0x0EBB, 0x0EBC },
    { 0x0EC8, 0x0ECD },
    { 0x0F18, 0x0F19 },
    { 0x0F35, 0x0F35 },
    { 0x0F37, 0x0F37 },
    { 0x0F39, 0x0F39 },
    { 0x0F3E, 0x0F3E },
    { 0x0F3F, 0x0F3F },
    { 0x0F71, 0x0F84 },
    { 0x0F86, 0x0F8B },
    { 0x0F90, 0x0F95 },
    { 0x0F97, 0x0F97 },
    { 0x0F99, 0x0FAD },
    { 0x0FB1, 0x0FB7 },
    { 0x0FB9, 0x0FB9 },
    { 0x20D0, 0x20DC },
    { 0x20E1, 0x20E1 },
    { 0x302A, 0x302F },
    { 0x3099, 0x3099 },
    { 0x309A, 0x309A },
};

// Each row holds ten consecutive units except the one at 0x0BE7, which holds nine.
constexpr CodeUnitRange kDigitRanges[] = {
    { 0x0030, 0x0039 },
    { 0x0660, 0x0669 },
    { 0x06F0, 0x06F9 },
    { 0x0966, 0x096F },
    { 0x09E6, 0x09EF },
    { 0x0A66, 0x0A6F },
    { 0x0AE6, 0x0AEF },
    { 0x0B66, 0x0B6F },
    { 0x0BE7, 0x0BEF },
    { 0x0C66, 0x0C6F },
    { 0x0CE6, 0x0CEF },
    { 0x0D66, 0x0D6F },
    { 0x0E50, 0x0E59 },
    { 0x0ED0, 0x0ED9 },
    { 0x0F20, 0x0F29 },
};

// Single units are written as a row whose first and last are equal, so one search serves them and
// the real ranges alike.
constexpr CodeUnitRange kExtenderRanges[] = {
    { 0x00B7, 0x00B7 },
    { 0x02D0, 0x02D0 },
    { 0x02D1, 0x02D1 },
    { 0x0387, 0x0387 },
    { 0x0640, 0x0640 },
    { 0x0E46, 0x0E46 },
    { 0x0EC6, 0x0EC6 },
    { 0x3005, 0x3005 },
    { 0x3031, 0x3035 },
    { 0x309D, 0x309E },
    { 0x30FC, 0x30FE },
};

// This catches a row dropped or added by accident while editing. It counts rows only; their order,
// on which the binary search depends, has to be kept by whoever edits the tables.
static_assert(std::size(kLetterRanges) == 205 && std::size(kCombiningCharRanges) == 95
    && std::size(kDigitRanges) == 15 && std::size(kExtenderRanges) == 11);

// A binary search over the last units of the rows, followed by one test of the first unit. For
// 0x00D7 among the letters it stops at the row 00D8-00F6, the first that ends at or after it; that
// row begins above 0x00D7, so the answer is false. The unit stays 32 bits wide, so a value above
// 0xFFFF is compared whole and matches no row.
template <size_t N> bool inRanges(const CodeUnitRange (&ranges)[N], uint32_t unit)
{
    size_t low = 0;
    size_t high = N;
    while (low < high) { // the first range whose last unit is >= unit
        // middle is always below high, so each turn shrinks the interval and the loop ends, with
        // low equal to high.
        const size_t middle = (low + high) / 2;
        if (ranges[middle].last < unit)
            low = middle + 1;
        else
            high = middle;
    }
    // low equals N when the unit lies past the last row, as 0xD7A4 does for the letters. That test
    // must come first, or the row after the end would be read.
    return low < N && ranges[low].first <= unit;
}

// Per seven-bit unit, the text that replaces it, or null.
struct EscapeTable {
    // Indexed directly by the unit, so a lookup needs no search. The pointers refer to string
    // literals and are never freed.
    const char* replacement[128];
};

struct Escape {
    char unit;
    const char* text;
};

// Turns a short list of escapes into the direct lookup table. Both tables are constexpr, so this
// runs at compile time, and a listed unit outside the 128 entries would stop the build instead of
// writing past the array. If a unit were listed twice, the later text would win.
template <size_t N> constexpr EscapeTable makeEscapeTable(const Escape (&escapes)[N])
{
    // The empty braces set every entry to null, which needsEscape reads as "write the unit as it
    // is".
    EscapeTable table {};
    // The cast keeps the index from going negative where char is signed.
    for (const Escape& e : escapes)
        table.replacement[uint8_t(e.unit)] = e.text;
    return table;
}

// Quotes and line breaks are absent because they have no special meaning in element text.
constexpr Escape kElementEscapes[]
    = { { '\0', "&#x0;" }, { '&', "&amp;" }, { '<', "&lt;" }, { '>', "&gt;" } };
// A double quote would end a value delimited by double quotes. Tab, newline and carriage return
// are written as character references because an XML parser turns the raw characters in an
// attribute value into spaces. The greater-than sign is left alone here, unlike in element text.
constexpr Escape kAttributeEscapes[] = {
    { '\0', "&#x0;" },
    { '\t', "&#x9;" },
    { '\n', "&#xA;" },
    { '\r', "&#xD;" },
    { '"', "&quot;" },
    { '&', "&amp;" },
    { '<', "&lt;" },
};
constexpr EscapeTable kElementEscapeTable = makeEscapeTable(kElementEscapes);
constexpr EscapeTable kAttributeEscapeTable = makeEscapeTable(kAttributeEscapes);

// The bound is tested before the table is indexed. Units from 128 up are never escaped, so
// non-English text passes through unchanged.
bool needsEscape(const EscapeTable& table, uint32_t unit)
{
    return unit < 128 && table.replacement[unit];
}

// These four are the white space of XML itself. Other spaces, such as the no-break space 0x00A0,
// count as content and are not trimmed.
bool isTrimmedWhite(uint32_t unit)
{
    return unit == '\t' || unit == '\n' || unit == '\r' || unit == ' ';
}

// The units [start, end) of s with the table's escapes, as a new String; s
// itself when it is the whole string and nothing needs escaping.
String* escapeRange(TvmCore* core, String* s, int32_t start, int32_t end, const EscapeTable& table)
{
    const TextView text = s->view();
    int32_t i = start;
    // A first pass that only looks, so that text without escapes costs no buffer. It leaves i at
    // end when nothing in the range needs replacing.
    while (i < end && !needsEscape(table, text.at(i)))
        ++i;
    // All three conditions are needed. For " ab " trimmed to [1, 3) the scan also reaches end, but
    // returning s would bring the spaces back, so the shorter text is built below. An empty s is
    // returned here as itself.
    if (i == end && start == 0 && end == text.length)
        return s;
    // Reached when trimming used up a string made only of white space: two spaces give start and
    // end both 2 while the length is 2.
    if (start == end)
        return core->emptyString();

    StringBuffer buffer(core->gc());
    TextWriter writer(&buffer, core);
    // Starts again from start, not from where the scan stopped, because the scan wrote nothing.
    for (i = start; i < end; ++i) {
        const uint32_t unit = text.at(i);
        if (needsEscape(table, unit))
            writer.writeCString(table.replacement[unit]);
        else
            writer.writeCodePoint(unit);
    }
    return core->newStringUTF8(buffer.bytes(), buffer.length());
}

} // namespace

// No table here or below has a row between 0xD800 and 0xDFFF, so a surrogate unit belongs to none
// of the four classes. A name holding a character above 0xFFFF as a surrogate pair is therefore
// refused.
bool isXMLLetter(uint32_t unit)
{
    return inRanges(kLetterRanges, unit);
}
bool isXMLDigit(uint32_t unit)
{
    return inRanges(kDigitRanges, unit);
}
bool isXMLCombiningChar(uint32_t unit)
{
    return inRanges(kCombiningCharRanges, unit);
}
bool isXMLExtender(uint32_t unit)
{
    return inRanges(kExtenderRanges, unit);
}

// Tests the first unit by a stricter rule than the rest. "a-1" passes; "1a" and "-a" fail, since a
// digit or a hyphen is accepted only from the second unit on.
bool isXMLNameText(TextView text)
{
    // Must come before the read of unit 0, which an empty text does not have.
    if (text.length == 0)
        return false;
    const uint32_t first = text.at(0);
    if (first != '_' && !isXMLLetter(first))
        return false;
    for (int32_t i = 1; i < text.length; ++i) {
        const uint32_t unit = text.at(i);
        // These three are in none of the class tables, so they have to be accepted by hand before
        // the searches.
        if (unit == '.' || unit == '-' || unit == '_')
            continue;
        // Letters are searched first and the tests stop at the first match, so an ordinary name
        // needs one search per unit. Only a unit about to be refused goes through all four tables.
        if (!isXMLLetter(unit) && !isXMLDigit(unit) && !isXMLCombiningChar(unit) && !isXMLExtender(unit))
            return false;
    }
    return true;
}

// --- The core's operations ------------------------------------------------------------

bool TvmCore::isXMLName(Atom atom)
{
    // Refused before the conversion to text, because the words "null" and "undefined" would pass
    // as names.
    if (atomIsNullOrUndefined(atom))
        return false;
    return isXMLNameText(atomToString(atom)->view());
}

String* TvmCore::toXMLString(Atom atom)
{
    // Must precede the switch. There are null words for objects, strings and namespaces, and by
    // kind alone such a word would be handled as a real object or string.
    if (atomIsNull(atom))
        return constant(ConstantString::null);
    // Markup objects are serialised by the installed services, while other objects, strings and
    // namespaces become trimmed and escaped text. Undefined gives its constant, and the rest gives
    // its plain text.
    switch (atomKind(atom)) {
    case kObjectKind:
        // XML and XMLList objects give their own markup; every other object
        // is escaped text.
        if (ScriptObject* xml = atomToXML(atom))
            return m_xmlServices->toXMLString(xml);
        // m_xmlServices is used only once an object has been recognised as XML or XMLList. Without
        // an installed table no object is, so the null table is not reached.
        if (ScriptObject* list = atomToXMLList(atom))
            return m_xmlServices->toXMLString(list);
        // An object that is neither goes on to the string case and is converted to text there.
        [[fallthrough]];
    case kStringKind:
    case kNamespaceKind:
        // Trimming is asked for here, so white space around a plain string is lost: " a " gives
        // "a".
        return escapeElementValue(atomToString(atom), true);
    case kSpecialKind:
        return constant(ConstantString::undefined);
    default:
        // The text of a number or boolean, such as "-1.5" or "true", holds none of the characters
        // the element table replaces, so it skips the escape pass.
        return atomToString(atom); // booleans and numbers
    }
}

// Narrows the range first and escapes it afterwards, so the text is copied at most once. With
// trim, "  a<b " has length 6 and is narrowed to [2, 5), giving "a&lt;b". Without trim the range
// is the whole string, and s itself comes back if it has nothing to escape.
String* TvmCore::escapeElementValue(String* s, bool trim)
{
    const TextView text = s->view();
    int32_t start = 0;
    int32_t end = text.length;
    if (trim) {
        // The bound stops the walk on a string of white space only; start then equals end and the
        // second loop does not run.
        while (start < end && isTrimmedWhite(text.at(start)))
            ++start;
        // end is exclusive, so the last unit of the range is at end - 1.
        while (end > start && isTrimmedWhite(text.at(end - 1)))
            --end;
    }
    return escapeRange(this, s, start, end, kElementEscapeTable);
}

// Nothing is trimmed: spaces at either end are part of an attribute's value and are kept. The
// range is the whole string, so a value without special characters comes back as the converted
// string itself, with no copy.
String* TvmCore::escapeAttributeValue(Atom atom)
{
    String* s = atomToString(atom);
    return escapeRange(this, s, 0, s->length(), kAttributeEscapeTable);
}

} // namespace tvmplus
