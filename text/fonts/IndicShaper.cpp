// text/fonts/IndicShaper.cpp
//
// Indic and Khmer shaping, syllable by syllable (each atom of these scripts
// is one orthographic syllable). Preparation classifies every character of
// a syllable into the shape class, splits two-part vowel signs and turns
// joiners and non-joiners into join states (ligature bits: 3 plain, 1
// after a joiner, 0 after a non-joiner); shaping applies the basic
// features one at a time, reorders each syllable, applies the presentation
// features one at a time and ends with the common features.
#include "text/fonts/FeatureShaping.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/LayoutTables.h"
#include "text/fonts/ScriptShapers.h"
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/UnicodeData.h"

#include <algorithm>
#include <iterator>

namespace fontengine {

namespace {

// Category byte: bits 0-2 type, bit 3 two-part sign, bits 4-5 position
// (consonants: bit 4 a reph-forming RA), bits 6-7 consonant forming
// subclass or, for vowel signs, the early signs.
enum IndicType : uint32_t {
    // Also the type of a character that has no table row. Such a character ends the leading
    // cluster.
    TypeOther = 0,
    TypeConsonant = 1,
    TypeVirama = 2,
    // Independent vowels can open a cluster just as consonants do, and prepareAtom gives both the
    // same class, 1.
    TypeVowel = 3,
    TypeSign = 4,
    TypeNukta = 5,
    TypeModifier = 6,
};

// A join state is stored at the slot to its right: the state at i describes the break between i -
// 1 and i. The gates below rely on this.
constexpr uint32_t kJoinPlain = 3;
constexpr uint32_t kJoinAfterJoiner = 1;
constexpr uint32_t kJoinAfterNonJoiner = 0;
constexpr uint32_t kIndicZwj = 0x200D;
constexpr uint32_t kIndicZwnj = 0x200C;

// A run of code points with one category; both ends are included.
struct IndicRange {
    uint16_t first;
    uint16_t last;
    uint8_t category;
};

// Rows must stay sorted by first and must not overlap, since indicCategory searches them by
// halving. A row with bit 3 set also needs an entry in kTwoPartSigns, or decomposeSigns leaves the
// sign whole.
constexpr IndicRange kIndicCategories[] = {
    { 0x0900, 0x0902, 0x26 },
    { 0x0903, 0x0903, 0x16 },
    { 0x0904, 0x0914, 0x03 },
    { 0x0915, 0x092F, 0x01 },
    { 0x0930, 0x0930, 0x71 },
    { 0x0931, 0x0939, 0x01 },
    { 0x093A, 0x093A, 0x26 },
    { 0x093B, 0x093B, 0x16 },
    { 0x093C, 0x093C, 0x35 },
    { 0x093E, 0x093E, 0x14 },
    { 0x093F, 0x093F, 0x04 },
    { 0x0940, 0x0940, 0x14 },
    { 0x0941, 0x0944, 0x34 },
    { 0x0945, 0x0948, 0x24 },
    { 0x0949, 0x094C, 0x14 },
    { 0x094D, 0x094D, 0x02 },
    { 0x094E, 0x094E, 0x04 },
    { 0x094F, 0x094F, 0x14 },
    { 0x0951, 0x0951, 0x26 },
    { 0x0952, 0x0952, 0x36 },
    { 0x0953, 0x0955, 0x26 },
    { 0x0956, 0x0957, 0x36 },
    { 0x0958, 0x0961, 0x01 },
    { 0x0962, 0x0963, 0x34 },
    { 0x0972, 0x0977, 0x03 },
    { 0x0979, 0x097F, 0x01 },
    { 0x0981, 0x0981, 0x26 },
    { 0x0982, 0x0983, 0x16 },
    { 0x0985, 0x098C, 0x03 },
    { 0x098F, 0x0990, 0x03 },
    { 0x0993, 0x0994, 0x03 },
    { 0x0995, 0x09A8, 0x01 },
    { 0x09AA, 0x09AB, 0x01 },
    { 0x09AC, 0x09AC, 0x41 },
    { 0x09AD, 0x09AE, 0x01 },
    { 0x09AF, 0x09AF, 0x81 },
    { 0x09B0, 0x09B0, 0x51 },
    { 0x09B2, 0x09B2, 0x01 },
    { 0x09B6, 0x09B9, 0x01 },
    { 0x09BC, 0x09BC, 0x35 },
    { 0x09BE, 0x09BE, 0x14 },
    { 0x09BF, 0x09BF, 0x04 },
    { 0x09C0, 0x09C0, 0x14 },
    { 0x09C1, 0x09C4, 0x34 },
    { 0x09C7, 0x09C8, 0x04 },
    { 0x09CB, 0x09CC, 0x0C },
    { 0x09CD, 0x09CD, 0x02 },
    { 0x09CE, 0x09CE, 0x01 },
    { 0x09D7, 0x09D7, 0x14 },
    { 0x09DC, 0x09DD, 0x01 },
    { 0x09DF, 0x09E1, 0x01 },
    { 0x09E2, 0x09E3, 0x34 },
    { 0x09F0, 0x09F0, 0x51 },
    { 0x09F1, 0x09F1, 0x01 },
    { 0x0A01, 0x0A02, 0x26 },
    { 0x0A03, 0x0A03, 0x16 },
    { 0x0A05, 0x0A0A, 0x03 },
    { 0x0A0F, 0x0A10, 0x03 },
    { 0x0A13, 0x0A14, 0x03 },
    { 0x0A15, 0x0A28, 0x01 },
    { 0x0A2A, 0x0A2E, 0x01 },
    { 0x0A2F, 0x0A2F, 0x81 },
    { 0x0A30, 0x0A30, 0x41 },
    { 0x0A32, 0x0A33, 0x01 },
    { 0x0A35, 0x0A35, 0x41 },
    { 0x0A36, 0x0A36, 0x01 },
    { 0x0A38, 0x0A38, 0x01 },
    { 0x0A39, 0x0A39, 0x41 },
    { 0x0A3C, 0x0A3C, 0x35 },
    { 0x0A3E, 0x0A3E, 0x14 },
    { 0x0A3F, 0x0A3F, 0x04 },
    { 0x0A40, 0x0A40, 0x14 },
    { 0x0A41, 0x0A42, 0x34 },
    { 0x0A47, 0x0A48, 0x24 },
    { 0x0A4B, 0x0A4C, 0x24 },
    { 0x0A4D, 0x0A4D, 0x02 },
    { 0x0A59, 0x0A5C, 0x01 },
    { 0x0A5E, 0x0A5E, 0x01 },
    { 0x0A70, 0x0A71, 0x26 },
    { 0x0A81, 0x0A82, 0x26 },
    { 0x0A83, 0x0A83, 0x16 },
    { 0x0A85, 0x0A8D, 0x03 },
    { 0x0A8F, 0x0A91, 0x03 },
    { 0x0A93, 0x0A94, 0x03 },
    { 0x0A95, 0x0AA8, 0x01 },
    { 0x0AAA, 0x0AAF, 0x01 },
    { 0x0AB0, 0x0AB0, 0x71 },
    { 0x0AB2, 0x0AB3, 0x01 },
    { 0x0AB5, 0x0AB9, 0x01 },
    { 0x0ABC, 0x0ABC, 0x35 },
    { 0x0ABE, 0x0ABE, 0x14 },
    { 0x0ABF, 0x0ABF, 0x04 },
    { 0x0AC0, 0x0AC0, 0x14 },
    { 0x0AC1, 0x0AC4, 0x34 },
    { 0x0AC5, 0x0AC5, 0x24 },
    { 0x0AC7, 0x0AC8, 0x24 },
    { 0x0AC9, 0x0AC9, 0x14 },
    { 0x0ACB, 0x0ACC, 0x14 },
    { 0x0ACD, 0x0ACD, 0x02 },
    { 0x0AE0, 0x0AE1, 0x03 },
    { 0x0AE2, 0x0AE3, 0x34 },
    { 0x0B01, 0x0B02, 0x26 },
    { 0x0B03, 0x0B03, 0x16 },
    { 0x0B05, 0x0B0C, 0x03 },
    { 0x0B0F, 0x0B10, 0x03 },
    { 0x0B13, 0x0B14, 0x03 },
    { 0x0B15, 0x0B28, 0x41 },
    { 0x0B2A, 0x0B2F, 0x41 },
    { 0x0B30, 0x0B30, 0x51 },
    { 0x0B32, 0x0B33, 0x41 },
    { 0x0B35, 0x0B39, 0x41 },
    { 0x0B3C, 0x0B3C, 0x35 },
    { 0x0B3E, 0x0B3E, 0x14 },
    { 0x0B3F, 0x0B3F, 0x24 },
    { 0x0B40, 0x0B40, 0x14 },
    { 0x0B41, 0x0B43, 0x34 },
    { 0x0B47, 0x0B47, 0x04 },
    { 0x0B48, 0x0B48, 0x0C },
    { 0x0B4B, 0x0B4C, 0x0C },
    { 0x0B4D, 0x0B4D, 0x02 },
    { 0x0B56, 0x0B56, 0x24 },
    { 0x0B57, 0x0B57, 0x14 },
    { 0x0B5C, 0x0B5D, 0x41 },
    { 0x0B5F, 0x0B5F, 0x81 },
    { 0x0B60, 0x0B61, 0x03 },
    { 0x0B82, 0x0B82, 0x26 },
    { 0x0B85, 0x0B8A, 0x03 },
    { 0x0B8E, 0x0B90, 0x03 },
    { 0x0B92, 0x0B94, 0x03 },
    { 0x0B95, 0x0B95, 0x01 },
    { 0x0B99, 0x0B9A, 0x01 },
    { 0x0B9C, 0x0B9C, 0x01 },
    { 0x0B9E, 0x0B9F, 0x01 },
    { 0x0BA3, 0x0BA4, 0x01 },
    { 0x0BA8, 0x0BAA, 0x01 },
    { 0x0BAE, 0x0BB9, 0x01 },
    { 0x0BBE, 0x0BBF, 0x14 },
    { 0x0BC0, 0x0BC0, 0x24 },
    { 0x0BC1, 0x0BC2, 0x34 },
    { 0x0BC6, 0x0BC8, 0x04 },
    { 0x0BCA, 0x0BCC, 0x0C },
    { 0x0BCD, 0x0BCD, 0x02 },
    { 0x0BD7, 0x0BD7, 0x14 },
    { 0x0C01, 0x0C03, 0x16 },
    { 0x0C05, 0x0C0C, 0x03 },
    { 0x0C0E, 0x0C10, 0x03 },
    { 0x0C12, 0x0C14, 0x03 },
    { 0x0C15, 0x0C28, 0x41 },
    { 0x0C2A, 0x0C33, 0x41 },
    { 0x0C35, 0x0C39, 0x41 },
    { 0x0C3E, 0x0C40, 0x64 },
    { 0x0C41, 0x0C42, 0x54 },
    { 0x0C43, 0x0C44, 0x14 },
    { 0x0C46, 0x0C47, 0x64 },
    { 0x0C48, 0x0C48, 0x0C },
    { 0x0C4A, 0x0C4C, 0x64 },
    { 0x0C4D, 0x0C4D, 0x02 },
    { 0x0C55, 0x0C55, 0x64 },
    { 0x0C56, 0x0C56, 0x74 },
    { 0x0C60, 0x0C61, 0x03 },
    { 0x0C82, 0x0C83, 0x16 },
    { 0x0C85, 0x0C8C, 0x03 },
    { 0x0C8E, 0x0C90, 0x03 },
    { 0x0C92, 0x0C94, 0x03 },
    { 0x0C95, 0x0CA8, 0x41 },
    { 0x0CAA, 0x0CAF, 0x41 },
    { 0x0CB0, 0x0CB0, 0x71 },
    { 0x0CB1, 0x0CB3, 0x41 },
    { 0x0CB5, 0x0CB9, 0x41 },
    { 0x0CBC, 0x0CBC, 0x35 },
    { 0x0CBE, 0x0CBE, 0x54 },
    { 0x0CBF, 0x0CBF, 0x64 },
    { 0x0CC0, 0x0CC0, 0x0C },
    { 0x0CC1, 0x0CC4, 0x54 },
    { 0x0CC6, 0x0CC6, 0x64 },
    { 0x0CC7, 0x0CC8, 0x0C },
    { 0x0CCA, 0x0CCB, 0x0C },
    { 0x0CCC, 0x0CCC, 0x64 },
    { 0x0CCD, 0x0CCD, 0x02 },
    { 0x0CD5, 0x0CD6, 0x54 },
    { 0x0CDE, 0x0CDE, 0x41 },
    { 0x0CE0, 0x0CE1, 0x03 },
    { 0x0CE2, 0x0CE3, 0x74 },
    { 0x0D02, 0x0D03, 0x16 },
    { 0x0D05, 0x0D0C, 0x03 },
    { 0x0D0E, 0x0D10, 0x03 },
    { 0x0D12, 0x0D14, 0x03 },
    { 0x0D15, 0x0D2E, 0x01 },
    { 0x0D2F, 0x0D2F, 0x81 },
    { 0x0D30, 0x0D30, 0xC1 },
    { 0x0D31, 0x0D31, 0x01 },
    { 0x0D32, 0x0D32, 0x41 },
    { 0x0D33, 0x0D34, 0x01 },
    { 0x0D35, 0x0D35, 0x81 },
    { 0x0D36, 0x0D3A, 0x01 },
    { 0x0D3E, 0x0D43, 0x14 },
    { 0x0D46, 0x0D48, 0x04 },
    { 0x0D4A, 0x0D4C, 0x0C },
    { 0x0D4D, 0x0D4D, 0x02 },
    { 0x0D57, 0x0D57, 0x14 },
    { 0x0D60, 0x0D61, 0x03 },
    { 0x0D82, 0x0D83, 0x16 },
    { 0x0D85, 0x0D96, 0x03 },
    { 0x0D9A, 0x0DB1, 0x01 },
    { 0x0DB3, 0x0DBB, 0x01 },
    { 0x0DBD, 0x0DBD, 0x01 },
    { 0x0DC0, 0x0DC6, 0x01 },
    { 0x0DCA, 0x0DCA, 0x02 },
    { 0x0DCF, 0x0DD1, 0x14 },
    { 0x0DD2, 0x0DD3, 0x24 },
    { 0x0DD4, 0x0DD4, 0x34 },
    { 0x0DD6, 0x0DD6, 0x34 },
    { 0x0DD8, 0x0DD8, 0x14 },
    { 0x0DD9, 0x0DD9, 0x04 },
    { 0x0DDA, 0x0DDA, 0x0C },
    { 0x0DDB, 0x0DDB, 0x04 },
    { 0x0DDC, 0x0DDE, 0x0C },
    { 0x0DDF, 0x0DDF, 0x14 },
    { 0x0DF2, 0x0DF3, 0x14 },
    { 0x1780, 0x1782, 0x41 },
    { 0x1783, 0x1783, 0x81 },
    { 0x1784, 0x1787, 0x41 },
    { 0x1788, 0x1788, 0x81 },
    { 0x1789, 0x178C, 0x41 },
    { 0x178D, 0x178D, 0x81 },
    { 0x178E, 0x1793, 0x41 },
    { 0x1794, 0x1794, 0x81 },
    { 0x1795, 0x1798, 0x41 },
    { 0x1799, 0x1799, 0x81 },
    { 0x179A, 0x179A, 0xC1 },
    { 0x179B, 0x179D, 0x41 },
    { 0x179E, 0x179F, 0x81 },
    { 0x17A0, 0x17B3, 0x41 },
    { 0x17B4, 0x17B5, 0x01 },
    { 0x17B6, 0x17B6, 0x14 },
    { 0x17B7, 0x17BA, 0x24 },
    { 0x17BB, 0x17BD, 0x34 },
    { 0x17BE, 0x17BE, 0x24 },
    { 0x17BF, 0x17C0, 0x14 },
    { 0x17C1, 0x17C3, 0x04 },
    { 0x17C4, 0x17C5, 0x14 },
    { 0x17C6, 0x17C6, 0x24 },
    { 0x17C7, 0x17C8, 0x14 },
    { 0x17C9, 0x17CA, 0x65 },
    { 0x17CB, 0x17D1, 0x26 },
    { 0x17D2, 0x17D2, 0x02 },
    { 0x17D3, 0x17D3, 0x26 },
};

// Finds the last row that starts at or before c and then checks that the row reaches c.
uint32_t indicCategory(uint32_t c)
{
    // Space, no-break space and dotted circle act as plain consonants, so signs can be attached to
    // them.
    if (c == 0x0020 || c == 0x00A0 || c == 0x25CC)
        return TypeConsonant;
    const auto* end = std::end(kIndicCategories);
    // For 0x0950 the search stops at the row starting at 0x0951. The step back gives the row
    // 0x094F to 0x094F, which ends before the code, so the result is 0.
    const auto* r = std::upper_bound(std::begin(kIndicCategories), end, c,
        [](uint32_t code, const IndicRange& range) { return code < range.first; });
    if (r == std::begin(kIndicCategories))
        return 0;
    --r;
    return c <= r->last ? r->category : 0;
}

uint32_t inTypeOf(uint32_t category)
{
    return category & 7;
}

// A vowel sign and the two or three signs that replace it; a zero third part means two.
struct TwoPart {
    uint16_t sign;
    uint16_t parts[3];
};

// None of the parts has bit 3 in its own category, so a part that is scanned again is not split
// further.
constexpr TwoPart kTwoPartSigns[] = { { 0x09CB, { 0x09C7, 0x09BE, 0 } }, { 0x09CC, { 0x09C7, 0x09D7, 0 } },
    { 0x0B48, { 0x0B47, 0x0B56, 0 } }, { 0x0B4B, { 0x0B47, 0x0B3E, 0 } }, { 0x0B4C, { 0x0B47, 0x0B57, 0 } },
    { 0x0BCA, { 0x0BC6, 0x0BBE, 0 } }, { 0x0BCB, { 0x0BC7, 0x0BBE, 0 } }, { 0x0BCC, { 0x0BC6, 0x0BD7, 0 } },
    { 0x0C48, { 0x0C46, 0x0C56, 0 } }, { 0x0CC0, { 0x0CBF, 0x0CD5, 0 } }, { 0x0CC7, { 0x0CC6, 0x0CD5, 0 } },
    { 0x0CC8, { 0x0CC6, 0x0CD6, 0 } }, { 0x0CCA, { 0x0CC6, 0x0CC2, 0 } },
    { 0x0CCB, { 0x0CC6, 0x0CC2, 0x0CD5 } }, { 0x0D4A, { 0x0D46, 0x0D3E, 0 } },
    { 0x0D4B, { 0x0D47, 0x0D3E, 0 } }, { 0x0D4C, { 0x0D46, 0x0D57, 0 } }, { 0x0DDA, { 0x0DD9, 0x0DCA, 0 } },
    { 0x0DDC, { 0x0DD9, 0x0DCF, 0 } }, { 0x0DDD, { 0x0DD9, 0x0DCF, 0x0DCA } },
    { 0x0DDE, { 0x0DD9, 0x0DDF, 0 } } };

struct OldTag {
    uint32_t current;
    uint32_t old;
};

// Pairs each newer script tag with the tag older fonts use for the same script. Scripts without a
// row have no fallback.
constexpr OldTag kOldTags[] = { { fontTag("dev2"), fontTag("deva") }, { fontTag("bng2"), fontTag("beng") },
    { fontTag("gjr2"), fontTag("gujr") }, { fontTag("gur2"), fontTag("guru") },
    { fontTag("knd2"), fontTag("knda") }, { fontTag("mlm2"), fontTag("mlym") },
    { fontTag("ory2"), fontTag("orya") }, { fontTag("tel2"), fontTag("telu") },
    { fontTag("tml2"), fontTag("taml") } };

uint32_t inCode(const GlyphBuffer* b, int32_t i)
{
    return b->glyphs[i].glyph;
}

// The glyph field is a character code only for records of this kind, so preparation tests this
// before it trusts a category.
bool inIsCharacter(const GlyphBuffer* b, int32_t i)
{
    return glyphBufferAttribute(b, i, kGlyphKind) == GlyphKindCharacter;
}

// The class is written during preparation. The gates and the reordering go by it and never by the
// character code, which substitution replaces.
uint32_t inClass(const GlyphBuffer* b, int32_t i)
{
    return glyphBufferAttribute2(b, i, kGlyphShapeClass);
}

void inSetClass(GlyphBuffer* b, int32_t i, uint32_t value)
{
    glyphBufferSetAttribute2(b, i, kGlyphShapeClass, value);
}

uint32_t inJoin(const GlyphBuffer* b, int32_t i)
{
    return glyphBufferJoin(b, i, kJoinLigatures);
}

void inSetJoin(GlyphBuffer* b, int32_t i, uint32_t state)
{
    glyphBufferSetJoin(b, i, kJoinLigatures, state);
}

bool inIsJoiner(uint32_t c)
{
    return c == kIndicZwj || c == kIndicZwnj;
}

// Splits the two-part signs of [first, end); returns the new end.
int32_t decomposeSigns(GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end && !b->error; ++i) {
        if (!inIsCharacter(b, i) || !(indicCategory(inCode(b, i)) & 8))
            continue;
        for (const TwoPart& t : kTwoPartSigns) {
            if (t.sign != inCode(b, i))
                continue;
            const uint32_t parts[3] = { t.parts[0], t.parts[1], t.parts[2] };
            // The buffer count tells how many records were added, and end moves by the same amount
            // so that the rest of the atom stays in range.
            const int32_t before = b->count;
            glyphBufferExpand(b, i, parts, t.parts[2] ? 3 : 2);
            end += b->count - before;
            break;
        }
    }
    return end;
}

// Removes the joiner at i (when it is one) and returns its join state, or
// plain when there is none.
uint32_t takeJoiner(GlyphBuffer* b, int32_t i, int32_t* end)
{
    // A position at or past the end counts as having no joiner, so callers can ask about the slot
    // after the last character.
    if (i >= *end || !inIsCharacter(b, i) || !inIsJoiner(inCode(b, i)))
        return kJoinPlain;
    const uint32_t state = inCode(b, i) == kIndicZwj ? kJoinAfterJoiner : kJoinAfterNonJoiner;
    // The joiner leaves the buffer, so what it meant survives only if the caller stores the
    // returned state. The next character now stands at i.
    glyphBufferDelete(b, i);
    --*end;
    return state;
}

// One atom; returns its new end.
int32_t prepareAtom(GlyphBuffer* b, int32_t atom, int32_t atomEnd)
{
    atomEnd = decomposeSigns(b, atom, atomEnd);
    int32_t k = atom;
    // Position of a Khmer register shifter (category 0x65) found in the cluster, or -1.
    int32_t shifter = -1;
    int32_t lastVirama = -1;
    bool reph = false;
    // The leading cluster: consonants and independent vowels, each with its
    // nukta and virama.
    while (k < atomEnd && !b->error) {
        const uint32_t category = indicCategory(inCode(b, k));
        const uint32_t type = inTypeOf(category);
        if (!inIsCharacter(b, k) || (type != TypeConsonant && type != TypeVowel))
            break;
        // Every cluster letter starts as a plain base. The passes after this loop raise some of
        // them to reph or pair classes.
        inSetClass(b, k, 1);
        ++k;
        // The state of a joiner after the letter goes to whatever follows it. Without a joiner
        // this sets that slot to plain.
        const uint32_t state = takeJoiner(b, k, &atomEnd);
        if (k < atomEnd)
            inSetJoin(b, k, state);
        if (k < atomEnd && inIsCharacter(b, k) && inTypeOf(indicCategory(inCode(b, k))) == TypeNukta) {
            const uint32_t nukta = indicCategory(inCode(b, k));
            // After a non-joiner the nukta gets 0x25, which gateBelowBase refuses; it accepts
            // 0x35.
            inSetClass(b, k, state == kJoinAfterNonJoiner ? 0x25 : nukta);
            if (nukta == 0x65)
                shifter = k;
            ++k;
        }
        if (k < atomEnd && inIsCharacter(b, k) && inTypeOf(indicCategory(inCode(b, k))) == TypeVirama) {
            inSetClass(b, k, 2);
            const int32_t virama = k++;
            lastVirama = virama;
            // A joiner after the virama changes two joins. In 0x0915 0x094D 0x200D 0x0937 the
            // joiner is removed, the virama gets state 1 and 0x0937 gets state 0. The half feature
            // on the first two then passes noNonJoiner, while akhn over all three fails because it
            // wants plain joins. With 0x200C the virama gets 0, and half fails as well.
            const uint32_t after = takeJoiner(b, k, &atomEnd);
            if (after != kJoinPlain) {
                inSetJoin(b, virama, after);
                if (k < atomEnd)
                    inSetJoin(b, k, kJoinAfterNonJoiner);
            } else if (k < atomEnd) {
                inSetJoin(b, k, kJoinPlain);
            }
        }
    }
    // The final virama is dealt with before the reph test. Its state becomes 0, so half and the
    // plain-join features refuse it, and a lone RA with virama no longer has the plain join that a
    // reph needs.
    const int32_t clusterEnd = k;
    // A syllable-final virama stays visible.
    if (clusterEnd - atom >= 2 && lastVirama == clusterEnd - 1 && inJoin(b, lastVirama) == kJoinPlain
        && (clusterEnd >= b->count || inJoin(b, clusterEnd) == kJoinPlain))
        inSetJoin(b, lastVirama, kJoinAfterNonJoiner);
    // Reph: a reph-forming RA and a virama with a plain join.
    if (clusterEnd - atom >= 2 && (indicCategory(inCode(b, atom)) & 0x17) == 0x11 && inClass(b, atom + 1) == 2
        && inJoin(b, atom + 1) == kJoinPlain) {
        // RA and its virama both take RA's whole category, such as 0x51 or 0x71. That lets
        // gateReph match the two together and lets groupOf choose the early or late reph place
        // from bit 5.
        const uint32_t ra = indicCategory(inCode(b, atom));
        inSetClass(b, atom, ra);
        inSetClass(b, atom + 1, ra);
        reph = true;
    }
    // Below-, post- and pre-base pairs, from the end of the cluster.
    for (int32_t c = clusterEnd - 1; c - 1 > atom + (reph ? 1 : 0);) {
        // Walks back two records at a time over virama and consonant, and stops at the first that
        // do not form such a pair. The loop bound keeps the cluster's first letter, or the reph,
        // out of any pair.
        const uint32_t category = indicCategory(inCode(b, c));
        if (inClass(b, c) != 1 || inTypeOf(category) != TypeConsonant || !(category >> 6)
            || inClass(b, c - 1) != 2 || inJoin(b, c - 1) != kJoinPlain)
            break;
        // Both records take the consonant's category without bit 4, which would otherwise read as
        // reph. In 0x0995 0x09CD 0x09B0 the last two get 0x51 & ~0x10, which is 0x41, a below-base
        // pair.
        inSetClass(b, c, category & ~0x10u);
        inSetClass(b, c - 1, category & ~0x10u);
        c -= 2;
    }
    // Moves the shifter behind the subscript pairs by sliding the records after it one place down.
    // Only glyph records move; the join states stay with their slots. It follows the pair pass
    // because that pass would stop at a shifter standing last.
    if (shifter >= 0 && shifter < clusterEnd - 1) {
        const GlyphRecord moved = b->glyphs[shifter];
        for (int32_t i = shifter; i < clusterEnd - 1; ++i)
            b->glyphs[i] = b->glyphs[i + 1];
        b->glyphs[clusterEnd - 1] = moved;
    }
    // Signs and modifiers after the cluster.
    for (k = clusterEnd; k < atomEnd && !b->error; ++k) {
        if (!inIsCharacter(b, k))
            continue;
        uint32_t category = indicCategory(inCode(b, k));
        // A 0x65 sign directly before an above-base sign is classed 0x35. gateBelowBase then
        // accepts it, where 0x65 & 0x37 gives 0x25 and is refused.
        if (category == 0x65 && k + 1 < atomEnd && (indicCategory(inCode(b, k + 1)) & 0x37) == 0x24)
            category = 0x35;
        inSetClass(b, k, category);
        // A joiner after a sign is removed too, and its state is kept on the next record. atomEnd
        // shrinks with the deletion, so the bound is tested again.
        const uint32_t state = takeJoiner(b, k + 1, &atomEnd);
        if (k + 1 < atomEnd && state != kJoinPlain)
            inSetJoin(b, k + 1, state);
    }
    return atomEnd;
}

// ---- Gates of the basic and presentation features ----

template <typename Test> bool inEveryMatched(const GlyphBuffer* b, const int32_t* p, int32_t n, Test test)
{
    // Looks only at the matched positions in p; glyphs the lookup skipped over are not tested.
    for (int32_t i = 0; i < n; ++i)
        if (!test(inClass(b, p[i])))
            return false;
    return true;
}

// Tests each join inside the span from first to last match, skipped glyphs included. It starts at
// p[0] + 1 because the join at p[0] is the break before the match, so a single-glyph match always
// passes. n must be at least 1.
template <typename Test> bool inEverySpanJoin(const GlyphBuffer* b, const int32_t* p, int32_t n, Test test)
{
    for (int32_t i = p[0] + 1; i <= p[n - 1]; ++i)
        if (!test(inJoin(b, i)))
            return false;
    return true;
}

bool inPlainJoins(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return inEverySpanJoin(b, p, n, [](uint32_t j) { return j == kJoinPlain; });
}

// Weaker than inPlainJoins: a joiner inside the match is allowed and only a non-joiner blocks it.
bool noNonJoiner(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return inEverySpanJoin(b, p, n, [](uint32_t j) { return j != kJoinAfterNonJoiner; });
}

// Consonants and viramas only, all plainly joined, so a joiner or non-joiner inside keeps the
// akhand ligature from forming.
bool gateAkhand(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t a)
{
    return inEveryMatched(b, p, n, [](uint32_t c) { return (c & 7) == 1 || (c & 7) == 2; })
        && inPlainJoins(b, p, n, a);
}

// The mask keeps the type and bit 4, which only the RA and virama marked as reph in prepareAtom
// carry by now. An RA elsewhere has class 1 or a class with bit 4 cleared.
bool gateReph(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return inEveryMatched(b, p, n, [](uint32_t c) { return (c & 0x17) == 0x11; });
}

// Subclass 3 in bits 6-7 marks a pre-base pair; position bits are ignored.
bool gatePreBase(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return inEveryMatched(b, p, n, [](uint32_t c) { return (c & 0xC7) == 0xC1; });
}

// 0xC7 keeps type and subclass, so 0x41 and 0x61 both pass. 0x37 keeps type and position, which
// lets in the below-base nukta class 0x35.
bool gateBelowBase(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return inEveryMatched(b, p, n, [](uint32_t c) { return (c & 0xC7) == 0x41 || (c & 0x37) == 0x35; });
}

// Bits 6-7 are masked out, so early signs of class 0x64 pass along with 0x24.
bool gateAboveVowel(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return inEveryMatched(b, p, n, [](uint32_t c) { return (c & 0x37) == 0x24; });
}

// Passes subclass 2 pairs, and signs at position 1 whether their class is 0x14 or 0x54.
bool gatePostBase(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return inEveryMatched(b, p, n, [](uint32_t c) { return (c & 0xC7) == 0x81 || (c & 0x37) == 0x14; });
}

// Each matched glyph must carry the word boundary mark, so init does not apply inside a word.
bool gateWordStart(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    for (int32_t i = 0; i < n; ++i)
        if (!(b->charMap[p[i]].low & kMapWordBoundary))
            return false;
    return true;
}

using E = FeatureEntry;

// The order is part of the behaviour: each feature runs over the whole range and the next one sees
// its output. reorderAtom runs after the last of them.
constexpr FeatureEntry kBasicFeatures[] = {
    E { fontTag("ccmp"), nullptr, 0, 0, 0 },
    E { fontTag("locl"), nullptr, 0, 0, 0 },
    E { fontTag("nukt"), nullptr, 0, 0, 0 },
    E { fontTag("akhn"), gateAkhand, 0, 0, 0 },
    E { fontTag("rphf"), gateReph, 0, 0, 0 },
    E { fontTag("rkrf"), inPlainJoins, 0, 0, 0 },
    E { fontTag("pref"), gatePreBase, 0, 0, 0 },
    E { fontTag("blwf"), gateBelowBase, 0, 0, 0 },
    E { fontTag("abvf"), gateAboveVowel, 0, 0, 0 },
    E { fontTag("pstf"), gatePostBase, 0, 0, 0 },
    E { fontTag("half"), noNonJoiner, 0, 0, 0 },
    E { fontTag("vatu"), nullptr, 0, 0, 0 },
    E { fontTag("cjct"), inPlainJoins, 0, 0, 0 },
};
// Index of blwf in kBasicFeatures. It has to change with any insertion before that entry, and the
// count of 13 in shapeSyllables with any change of length.
constexpr int32_t kBelowBaseFeature = 7;

// Applied after the reordering, so these lookups see the glyphs in visual order. Their number, 7,
// is written out in shapeSyllables.
constexpr FeatureEntry kPresentationFeatures[] = {
    E { fontTag("init"), gateWordStart, 0, 0, 0 },
    E { fontTag("pres"), inPlainJoins, 0, 0, 0 },
    E { fontTag("clig"), inPlainJoins, 0, 0, 0 },
    E { fontTag("abvs"), nullptr, 0, 0, 0 },
    E { fontTag("blws"), nullptr, 0, 0, 0 },
    E { fontTag("psts"), noNonJoiner, 0, 0, 0 },
    E { fontTag("haln"), nullptr, 0, 0, 0 },
};

constexpr FeatureEntry kIndicPositioning[] = {
    E { fontTag("abvm"), nullptr, 0, 0, 0 },
    E { fontTag("blwm"), nullptr, 0, 0, 0 },
    E { fontTag("dist"), nullptr, 0, 0, 0 },
};

// True for a consonant or virama marked as a below-, post- or pre-base pair. Bit 4 set means reph,
// which is placed by other rules.
bool isPairClass(uint32_t c)
{
    return (c & 7) == TypeConsonant && (c >> 6) && !(c & 0x10);
}

// Older fonts expect the consonant before the virama in below-, post- and
// pre-base pairs.
void swapPairs(GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t i = first; i + 1 < end; ++i) {
        const uint32_t c = inClass(b, i);
        // Equal pair classes on neighbours identify a virama and its consonant, because
        // prepareAtom writes the same value to both.
        if (isPairClass(c) && inClass(b, i + 1) == c) {
            const GlyphRecord t = b->glyphs[i];
            b->glyphs[i] = b->glyphs[i + 1];
            b->glyphs[i + 1] = t;
            // Steps over the pair just swapped; otherwise its second record could be matched with
            // the start of the next pair of the same class.
            ++i;
        }
    }
}

// The group of a record in the reordered syllable (0-10), or -1 for the
// base cluster.
enum SyllableGroup : int32_t {
    // These values form the top of the sort key in reorderAtom, so their numeric order is the
    // visual order of the syllable.
    GroupPreVowel = 0,
    GroupPreConsonant,
    GroupBase,
    GroupEarlySign,
    GroupBelowConsonant,
    GroupBelowSign,
    // An early reph stands after the below-base signs but before post-base consonants and signs.
    GroupRephEarly,
    GroupPostConsonant,
    GroupPostSign,
    // A late reph comes after the post-base signs, with only the modifiers behind it.
    GroupRephLate,
    GroupModifier,
    GroupCount
};

// Groups with their order inside: early signs above before below before
// post, below signs before below modifiers before above signs, above
// modifiers before post modifiers.
void groupOf(uint32_t c, int32_t* group, int32_t* rank)
{
    *rank = 0;
    const uint32_t type = c & 7;
    // Bit 5 separates the two reph places: 0x71 goes late, 0x51 early.
    if (type == TypeConsonant && (c & 0x10) && c != 1) {
        *group = (c & 0x20) ? GroupRephLate : GroupRephEarly;
        return;
    }
    if (isPairClass(c)) {
        const uint32_t sub = c >> 6;
        *group = sub == 3 ? GroupPreConsonant : sub == 1 ? GroupBelowConsonant : GroupPostConsonant;
        return;
    }
    if (type == TypeSign) {
        const uint32_t position = c >> 4 & 3;
        // Subclass 1 on a sign means early. Class 0x64 has position 2 and rank 0, class 0x74 rank
        // 1 and class 0x54 rank 2.
        if ((c >> 6) == 1) {
            *group = GroupEarlySign;
            *rank = position == 2 ? 0 : position == 3 ? 1 : 2;
        } else if (position == 0) {
            *group = GroupPreVowel;
        } else if (position == 1) {
            *group = GroupPostSign;
        } else {
            *group = GroupBelowSign;
            *rank = position == 3 ? 0 : 2;
        }
        return;
    }
    if (type == TypeModifier) {
        const uint32_t position = c >> 4 & 3;
        // Below-base modifiers share the group of the below signs, with rank 1 between the below
        // signs at 0 and the above signs at 2.
        if (position == 3) {
            *group = GroupBelowSign;
            *rank = 1;
        } else {
            *group = GroupModifier;
            *rank = position == 2 ? 0 : 1;
        }
        return;
    }
    *group = GroupBase;
}

// Copies the syllable aside, sorts the copies by group and writes them back over the same slots,
// so the buffer length does not change. A syllable of one record is left as it is.
void reorderAtom(GlyphBuffer* b, int32_t atom, int32_t atomEnd)
{
    const int32_t n = atomEnd - atom;
    if (n < 2)
        return;
    FontStatus status = 0;
    struct Item {
        GlyphRecord record;
        uint32_t join;
        int32_t group;
        int32_t rank;
        int32_t index;
    };
    Item local[32];
    Item* items = local;
    // Up to 32 records fit on the stack. A longer syllable needs the heap, and if that fails the
    // buffer gets the error and the order stays untouched.
    if (n > 32) {
        items = static_cast<Item*>(
            fontAlloc(b->allocator, &status, size_t(n) * sizeof(Item), FontModuleShaping));
        if (!items)
            return glyphBufferSetError(b, status);
    }
    bool visibleVirama = false;
    int32_t lastVirama = -1;
    for (int32_t i = 0; i < n; ++i) {
        Item& it = items[i];
        it.record = b->glyphs[atom + i];
        // The join is kept apart from the record because it lives in charMap and is reassigned by
        // its own rule after the sort.
        it.join = b->charMap[atom + i].high;
        it.index = i;
        groupOf(inClass(b, atom + i), &it.group, &it.rank);
        // A virama that still has class 2 was not taken into a reph or a pair, so it will show.
        // The last one decides where pre-base parts go.
        if (it.group == GroupBase && inClass(b, atom + i) == 2) {
            visibleVirama = true;
            lastVirama = i;
        }
    }
    // The sort key: group, rank, original position. With a visible virama
    // the pre-base groups follow the last such virama and the reph stays.
    auto key = [&](const Item& it) -> int64_t {
        int32_t g = it.group, position = it.index;
        if (visibleVirama) {
            // The negative key sorts the reph before all else, and position keeps its records in
            // order.
            if (g == GroupRephEarly || g == GroupRephLate)
                return int64_t(-1) << 32 | position;
            if (g == GroupPreConsonant || g == GroupPreVowel) {
                // Positions are multiplied by 4 to leave room between base records. With the last
                // visible virama at index 2 its key is 8, the pre-base consonant gets 9, the
                // pre-base vowel 10, and the base at index 3 gets 12.
                const int32_t slot = g == GroupPreConsonant ? 0 : 1;
                return (int64_t(GroupBase) << 40) | (int64_t(lastVirama * 4 + 1 + slot) << 20) | position;
            }
            if (g == GroupBase)
                return (int64_t(GroupBase) << 40) | (int64_t(position * 4) << 20) | position;
        }
        // Without a visible virama, group alone decides first. For 0x0915 0x093F the consonant is
        // in group 2 and the vowel sign in group 0, so the sign moves in front.
        return (int64_t(g) << 40) | (int64_t(it.rank) << 20) | position;
    };
    std::stable_sort(items, items + n, [&](const Item& x, const Item& y) { return key(x) < key(y); });
    // The first slot keeps its join (the break before the syllable); the
    // record that left it takes the join of the one that arrived.
    const uint32_t firstJoin = b->charMap[atom].high;
    for (int32_t i = 0; i < n; ++i) {
        b->glyphs[atom + i] = items[i].record;
        // The record that stood first gives up its join, which is the break before the syllable.
        // In the example of a vowel sign moved to the front, the consonant takes the join the sign
        // had.
        b->charMap[atom + i].high = items[i].index == 0 ? items[0].join : items[i].join;
    }
    b->charMap[atom].high = firstJoin;
    if (items != local)
        fontFree(b->allocator, items);
}

// Runs each feature by itself over the range. Substitution may change the length, so each call
// starts from the end the last one returned, and the final end goes back to the caller.
int32_t applyOneByOne(GlyphBuffer* b, uint32_t script, uint32_t language, const FeatureEntry* entries,
    int32_t count, int32_t first, int32_t end, bool oldTag)
{
    for (int32_t f = 0; f < count && !b->error; ++f) {
        // Works on a copy, since the gate may be replaced and the table is constant.
        FeatureEntry entry = entries[f];
        // Under an older script tag blwf is gated by joins alone, so it can also match consonants
        // whose class has no below-base bits.
        if (oldTag && entries == kBasicFeatures && f == kBelowBaseFeature)
            entry.gate = inPlainJoins;
        end = applyFeatureEntries(b, fontTag("GSUB"), script, language, &entry, 1, first, end);
    }
    return end;
}

int32_t shapeSyllables(
    GlyphBuffer* b, int32_t first, int32_t end, int32_t deviceResolution, uint32_t script, uint32_t oldScript)
{
    // The first record's font serves for the whole range, so the range must be non-empty and in
    // one font.
    auto* font = static_cast<FontInstance*>(b->glyphs[first].font);
    FontStatus status = 0;
    bool oldTag = false;
    // The swap happens whenever the font lacks the script, even with no older tag to fall back on;
    // Khmer then keeps its own tag. It must precede the features, whose lookups match on glyph
    // order.
    if (!fontHasScript(&status, font, 1, script)) {
        if (oldScript)
            script = oldScript;
        oldTag = true;
        swapPairs(b, first, end);
    }
    const uint32_t language = languageTagOf(b, first);
    // A font without GSUB gets neither substitution nor reordering and goes straight to the common
    // step.
    if (fontHasGSUB(font)) {
        end = applyOneByOne(b, script, language, kBasicFeatures, 13, first, end, oldTag && oldScript);
        for (int32_t atom = first; atom < end;) {
            // Syllable limits are looked up again here because the basic features may have changed
            // the number of records.
            const int32_t atomEnd = glyphBufferNextAtom(b, atom, end);
            reorderAtom(b, atom, atomEnd);
            atom = atomEnd;
        }
        end = applyOneByOne(b, script, language, kPresentationFeatures, 7, first, end, false);
    }
    // The common step adds no substitution entries for these scripts, only the three extra
    // positioning features for marks and distances.
    return shapeWithFeatures(b, first, end, deviceResolution, script, nullptr, 0, kIndicPositioning, 3);
}

} // namespace

// Splits the range into atoms and prepares each one. The range and the loop position follow every
// change of length, so the next atom starts where this one now ends.
int32_t indicPrepare(GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t atom = first; atom < end && !b->error;) {
        int32_t atomEnd = glyphBufferNextAtom(b, atom, end);
        // Line ends, controls and format characters other than the joiners
        // go through the common steps.
        bool common = false;
        // A single such character sends its whole atom through prepareCharacters. The joiners are
        // format characters as well, but they are exempt because prepareAtom turns them into join
        // states.
        for (int32_t i = atom; i < atomEnd; ++i) {
            const uint32_t c = inCode(b, i);
            common = common
                || (inIsCharacter(b, i) && !inIsJoiner(c)
                    && (c < 0x20 || c == 0x85 || c == 0x2028 || c == 0x2029
                        || uniGeneralCategory(int32_t(c)) == UniCf));
        }
        int32_t newEnd;
        if (common)
            newEnd = prepareCharacters(b, atom, atomEnd, 15, 0);
        else
            newEnd = prepareAtom(b, atom, atomEnd);
        end += newEnd - atomEnd;
        atom = newEnd;
    }
    return end;
}

// Puts the pre-base sign 0x17C1 in front of five Khmer vowel signs and keeps the sign itself as
// the second part. indicPrepare then classes 0x17C1 as a pre-base vowel, and the reordering moves
// it to the front of the syllable.
int32_t khmerPrepare(GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end && !b->error; ++i) {
        const uint32_t c = inCode(b, i);
        if (!inIsCharacter(b, i)
            || !(c == 0x17BE || c == 0x17BF || c == 0x17C0 || c == 0x17C4 || c == 0x17C5))
            continue;
        const uint32_t parts[2] = { 0x17C1, c };
        const int32_t before = b->count;
        glyphBufferExpand(b, i, parts, 2);
        end += b->count - before;
        // Skips the sign just kept. It is one of the five codes tested above, so visiting it again
        // would split it without end.
        ++i;
    }
    return indicPrepare(b, first, end);
}

int32_t indicShape(GlyphBuffer* b, int32_t first, int32_t end, int32_t deviceResolution)
{
    // The script is read from the first record and taken to hold for the whole range.
    const uint32_t script = scriptTagOf(glyphBufferAttribute2(b, first, kGlyphScript));
    uint32_t old = 0;
    for (const OldTag& t : kOldTags)
        if (t.current == script)
            old = t.old;
    return shapeSyllables(b, first, end, deviceResolution, script, old);
}

// Khmer has no older tag, so 0 is passed and blwf keeps its class gate even when the font lacks
// khmr.
int32_t khmerShape(GlyphBuffer* b, int32_t first, int32_t end, int32_t deviceResolution)
{
    return shapeSyllables(b, first, end, deviceResolution, fontTag("khmr"), 0);
}

} // namespace fontengine
