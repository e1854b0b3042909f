// text/fonts/FeatureShaping.cpp
#include "text/fonts/FeatureShaping.h"

#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/LayoutTables.h"
#include "text/fonts/Locale.h"
#include "text/fonts/LookupApplication.h"
#include "text/fonts/ShapingDriver.h"

namespace fontengine {

namespace {

// Shapes one run of glyphs with the font's GSUB and GPOS features. shapeWithFeatures first sums up
// the run's attributes in a bit mask, and buildList uses it to blank the common features that
// nothing in the run asks for. applyFeatureEntries passes the remaining tags to fontApplyFeatures
// together with a FeatureGate, whose callback tests the glyphs of a match. The mask thus filters
// whole features, while the gates decide single matches. Substitution comes before advances and
// positioning because it can change both the glyphs and the end of the run.
constexpr uint32_t kShapeGsub = fontTag("GSUB");
constexpr uint32_t kShapeGpos = fontTag("GPOS");

const GlyphRecord& fsGlyph(const GlyphBuffer* b, int32_t i)
{
    return b->glyphs[i];
}

uint32_t fsAttr2(const GlyphBuffer* b, int32_t i, GlyphBits f)
{
    return glyphBitsGet(b->glyphs[i].attributes2, f);
}

uint32_t fsRotation(const GlyphBuffer* b, int32_t i)
{
    return glyphBitsGet(b->glyphs[i].attributes, kGlyphRotation);
}

// The options word packs several fields: bits 0-3 the variant set, bit 4 kana forms, bits 5-7 the
// width variant, bit 8 proportional kana, bit 9 proportional alternates and bit 10 italic forms.
// The gates below and featureAttributeMask must read the same layout. Each glyph needs its extra
// record here, as the pointer is followed directly.
uint32_t fsEastAsian(const GlyphBuffer* b, int32_t i)
{
    return b->glyphs[i].extra->eastAsianOptions;
}

// Span gates: every glyph from the first to the last matched one.
template <typename Test> bool everyInSpan(const GlyphBuffer* b, const int32_t* p, int32_t n, Test test)
{
    // Glyphs the lookup skipped count too: matched positions 4 and 6 also test glyph 5. There must
    // be at least one position, since both ends of the span are read from the array.
    for (int32_t i = p[0]; i <= p[n - 1]; ++i)
        if (!test(i))
            return false;
    return true;
}

// Every-join gates: the joins after the first matched glyph up to the last.
template <typename Test> bool everyJoin(const GlyphBuffer* b, const int32_t* p, int32_t n, Test test)
{
    // The join stored at index i lies between glyphs i - 1 and i, so positions 4 and 6 test joins
    // 5 and 6. A match of one glyph has no inner join and passes.
    for (int32_t i = p[0] + 1; i <= p[n - 1]; ++i)
        if (!test(b->charMap[i].high))
            return false;
    return true;
}

bool gateCaseUpperOrSmall(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return everyInSpan(b, p, n, [&](int32_t i) {
        const uint32_t c = fsAttr2(b, i, kGlyphCaseClass);
        return c == 1 || c == 2;
    });
}

bool gateCaseUpperOrTitling(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return everyInSpan(b, p, n,
        [&](int32_t i) { return fsAttr2(b, i, kGlyphCaseClass) == 1 || fsAttr2(b, i, kGlyphTitling); });
}

bool gateCaseClass(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t a)
{
    return everyInSpan(b, p, n, [&](int32_t i) { return fsAttr2(b, i, kGlyphCaseClass) == a; });
}

bool gateDigitCase(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t a)
{
    return everyInSpan(b, p, n, [&](int32_t i) { return fsAttr2(b, i, kGlyphDigitCase) == a; });
}

bool gateDigitWidth(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t a)
{
    return everyInSpan(b, p, n, [&](int32_t i) { return fsAttr2(b, i, kGlyphDigitWidth) == a; });
}

bool gateSlashedZero(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return everyInSpan(b, p, n, [&](int32_t i) { return fsAttr2(b, i, kGlyphSlashedZero) != 0; });
}

bool gateVertical(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return everyInSpan(b, p, n, [&](int32_t i) { return fsRotation(b, i) == 1; });
}

// hkna and vkna share option bit 0x10 and differ only in the rotation, 0 or 1, passed as the
// argument. The mask records the option bit alone, so both features can survive buildList and this
// test tells them apart.
bool gateKanaForms(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t a)
{
    return everyInSpan(
        b, p, n, [&](int32_t i) { return fsRotation(b, i) == a && (fsEastAsian(b, i) & 0x10); });
}

bool gateProportionalAlternates(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t a)
{
    return everyInSpan(
        b, p, n, [&](int32_t i) { return fsRotation(b, i) == a && (fsEastAsian(b, i) & 0x200); });
}

bool gateVariantSet(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t a)
{
    return everyInSpan(b, p, n, [&](int32_t i) { return (fsEastAsian(b, i) & 0xF) == a; });
}

// The shift binds tighter than the mask: options 0x60 gives 3, which admits qwid and refuses the
// other width features.
bool gateWidthVariant(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t a)
{
    return everyInSpan(b, p, n, [&](int32_t i) { return (fsEastAsian(b, i) >> 5 & 7) == a; });
}

bool gateProportionalKana(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return everyInSpan(b, p, n, [&](int32_t i) { return (fsEastAsian(b, i) & 0x100) != 0; });
}

bool gateItalicForms(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return everyInSpan(b, p, n, [&](int32_t i) { return (fsEastAsian(b, i) & 0x400) != 0; });
}

bool gateKerning(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t)
{
    return everyJoin(b, p, n, [](uint32_t join) { return glyphBitsGet(join, kJoinKerning) == 1; });
}

// Here the argument is a bit, not a value to equal: a join with ligature bits 6 admits liga and
// clig (2) as well as dlig (4), but not hlig (8).
bool gateLigatures(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t a)
{
    return everyJoin(b, p, n, [&](uint32_t join) { return (glyphBitsGet(join, kJoinLigatures) & a) != 0; });
}

using E = FeatureEntry;
// These three accept either of two attribute values, which a single mask bit cannot express, so
// buildList decides them from flags gathered over the run.
constexpr uint8_t kSpecial = 0xFF; // case, titl and cpsp: tested apart

// Request order of the substitution features.
constexpr FeatureEntry kSubstitution[] = {
    E { fontTag("case"), gateCaseUpperOrSmall, 0, kSpecial, 0 },
    E { fontTag("titl"), gateCaseUpperOrTitling, 0, kSpecial, 0 },
    E { fontTag("ccmp"), nullptr, 0, AttributeNone, 0 },
    E { fontTag("locl"), nullptr, 0, AttributeNone, 0 },
    E { fontTag("vert"), gateVertical, 1, AttributeNone, 0 },
    E { fontTag("lnum"), gateDigitCase, 1, AttributeDigitCase, 1 },
    E { fontTag("onum"), gateDigitCase, 2, AttributeDigitCase, 2 },
    E { fontTag("pnum"), gateDigitWidth, 1, AttributeDigitWidth, 1 },
    E { fontTag("tnum"), gateDigitWidth, 2, AttributeDigitWidth, 2 },
    E { fontTag("zero"), gateSlashedZero, 0, AttributeSlashedZero, 1 },
    E { fontTag("c2sc"), gateCaseClass, 3, AttributeCaseClass, 3 },
    E { fontTag("smcp"), gateCaseClass, 4, AttributeCaseClass, 4 },
    E { fontTag("jp78"), gateVariantSet, 1, AttributeVariantSet, 1 },
    E { fontTag("jp83"), gateVariantSet, 2, AttributeVariantSet, 2 },
    E { fontTag("jp90"), gateVariantSet, 3, AttributeVariantSet, 3 },
    E { fontTag("jp04"), gateVariantSet, 4, AttributeVariantSet, 4 },
    E { fontTag("expt"), gateVariantSet, 5, AttributeVariantSet, 5 },
    E { fontTag("hojo"), gateVariantSet, 6, AttributeVariantSet, 6 },
    E { fontTag("nlck"), gateVariantSet, 7, AttributeVariantSet, 7 },
    E { fontTag("trad"), gateVariantSet, 8, AttributeVariantSet, 8 },
    E { fontTag("tnam"), gateVariantSet, 9, AttributeVariantSet, 9 },
    E { fontTag("simp"), gateVariantSet, 10, AttributeVariantSet, 10 },
    E { fontTag("hkna"), gateKanaForms, 0, AttributeKanaForms, 1 },
    E { fontTag("vkna"), gateKanaForms, 1, AttributeKanaForms, 1 },
    E { fontTag("fwid"), gateWidthVariant, 1, AttributeWidthVariant, 1 },
    E { fontTag("hwid"), gateWidthVariant, 2, AttributeWidthVariant, 2 },
    E { fontTag("qwid"), gateWidthVariant, 3, AttributeWidthVariant, 3 },
    E { fontTag("twid"), gateWidthVariant, 4, AttributeWidthVariant, 4 },
    E { fontTag("pwid"), gateWidthVariant, 5, AttributeWidthVariant, 5 },
    E { fontTag("pkna"), gateProportionalKana, 0, AttributeProportionalKana, 1 },
    E { fontTag("ital"), gateItalicForms, 0, AttributeItalicForms, 1 },
    E { fontTag("rlig"), gateLigatures, 1, AttributeRequiredLigatures, 1 },
    E { fontTag("liga"), gateLigatures, 2, AttributeCommonLigatures, 1 },
    E { fontTag("clig"), gateLigatures, 2, AttributeCommonLigatures, 1 },
    E { fontTag("dlig"), gateLigatures, 4, AttributeDiscretionaryLigatures, 1 },
    E { fontTag("hlig"), gateLigatures, 8, AttributeHistoricalLigatures, 1 },
};

constexpr FeatureEntry kPositioning[] = {
    E { fontTag("cpsp"), gateCaseUpperOrSmall, 0, kSpecial, 0 },
    E { fontTag("palt"), gateProportionalAlternates, 0, AttributeProportionalAlternates, 1 },
    E { fontTag("vpal"), gateProportionalAlternates, 1, AttributeProportionalAlternates, 1 },
    E { fontTag("mark"), nullptr, 0, AttributeNone, 0 },
    E { fontTag("mkmk"), nullptr, 0, AttributeNone, 0 },
    E { fontTag("kern"), gateKerning, 0, AttributeKerning, 1 },
};

constexpr int32_t kSubstitutionCount = int32_t(sizeof(kSubstitution) / sizeof(kSubstitution[0]));
constexpr int32_t kPositioningCount = int32_t(sizeof(kPositioning) / sizeof(kPositioning[0]));
// List and tag arrays are sized from these counts, and extra entries start right after the common
// ones, at index 36 for substitution and 6 for positioning.
static_assert(kSubstitutionCount == 36 && kPositioningCount == 6);

// Bit base of each attribute in the mask: word 0 below 32, word 1 above.
constexpr uint8_t kAttributeBase[]
    = { 0, 0, 5, 7, 10, 13, 15, 19, 21, 23, 25, 32 + 0, 32 + 11, 32 + 13, 32 + 19, 32 + 21, 32 + 23 };

// The base must stay the first member: fontApplyFeatures receives only a pointer to it, and
// featureGate casts that pointer back to reach the entries.
struct FeatureGate {
    OtGate base;
    const FeatureEntry* entries;
    int32_t count;
};

// Refused on a synthesized space; otherwise allowed when one referencing
// feature has no gate or a gate that answers yes.
int32_t featureGate(OtGate* gate, GlyphBuffer* buffer, const int32_t* positions, int32_t positionCount,
    const int32_t* requestIndices, int32_t requestCount)
{
    auto* g = reinterpret_cast<FeatureGate*>(gate);
    for (int32_t i = 0; i < positionCount; ++i)
        if (glyphBitsGet(fsGlyph(buffer, positions[i]).attributes, kGlyphKind) == GlyphKindSynthesizedSpace)
            return 0;
    // One lookup can be referenced by several requested features, and a single consenting one is
    // enough. If liga and dlig share a lookup and the join has only ligature bit 4, liga refuses,
    // dlig accepts and the lookup applies.
    for (int32_t r = 0; r < requestCount; ++r) {
        const int32_t index = requestIndices[r];
        if (index < 0 || index >= g->count)
            continue;
        // A request index is a position in the tag array, which applyFeatureEntries fills in entry
        // order, so it finds the entry, gate and argument directly.
        const FeatureEntry& e = g->entries[index];
        if (!e.gate || e.gate(buffer, positions, positionCount, e.argument))
            return 1;
    }
    return 0;
}

// Copies the common entries whose conditions hold, then the extras.
int32_t buildList(FeatureEntry* out, const FeatureEntry* common, int32_t commonCount,
    const AttributeMask& mask, bool upperOrSmall, bool upperOrTitling, const FeatureEntry* extra,
    int32_t extraCount, int32_t extraMax)
{
    int32_t n = 0;
    for (int32_t i = 0; i < commonCount; ++i) {
        FeatureEntry e = common[i];
        bool keep;
        // The special code must be tested first, because featureConditionHolds answers true for
        // any attribute beyond its table and would keep these entries in every run.
        if (e.attribute == kSpecial)
            keep = e.tag == fontTag("titl") ? upperOrTitling : upperOrSmall;
        else
            keep = e.attribute == AttributeNone || featureConditionHolds(mask, e.attribute, e.value);
        // A dropped entry keeps its slot with a zero tag instead of being removed, so the list
        // keeps the fixed request order and the extras keep their indices.
        if (!keep)
            e.tag = 0;
        out[n++] = e;
    }
    // Extras are not checked against the mask; their own gates, if they have one, do all the
    // filtering. Those beyond the maximum are left out so that the caller's array is not overrun.
    for (int32_t i = 0; i < extraCount && i < extraMax; ++i)
        out[n++] = extra[i];
    return n;
}

} // namespace

// Sets one bit for every attribute value seen in the range, at the attribute's base plus the
// value. Digit case 2 sets bit 7 + 2 = 9, and width variant 3 sets bit 32 + 13 + 3 = 48, which is
// bit 16 of word 1. The bases written here must agree with kAttributeBase, or features would be
// kept or dropped on another attribute's bits.
AttributeMask featureAttributeMask(const GlyphBuffer* b, int32_t first, int32_t end)
{
    AttributeMask mask { { 0, 0 } };
    auto set = [&](uint32_t bit) {
        if (bit < 64)
            mask.words[bit / 32] |= 1u << (bit % 32);
    };
    for (int32_t i = first; i < end; ++i) {
        set(0 + fsAttr2(b, i, kGlyphCaseClass));
        set(5 + fsAttr2(b, i, kGlyphTitling));
        set(7 + fsAttr2(b, i, kGlyphDigitCase));
        set(10 + fsAttr2(b, i, kGlyphDigitWidth));
        set(13 + fsAttr2(b, i, kGlyphSlashedZero));
        const uint32_t options = fsEastAsian(b, i);
        set(32 + 0 + (options & 0xF));
        set(32 + 11 + (options >> 4 & 1));
        set(32 + 13 + (options >> 5 & 7));
        set(32 + 19 + (options >> 8 & 1));
        set(32 + 21 + (options >> 9 & 1));
        set(32 + 23 + (options >> 10 & 1));
        // The first glyph's join leads out of the range, so it is left out. A run of one glyph
        // therefore sets no kerning or ligature bits, and those features are blanked.
        if (i > first) {
            const uint32_t join = b->charMap[i].high;
            const uint32_t ligatures = glyphBitsGet(join, kJoinLigatures);
            set(15 + glyphBitsGet(join, kJoinKerning));
            // Each ligature kind gets an off bit and an on bit: ligatures 6 sets 19, 22, 24 and
            // 25, so common and discretionary are on while required and historical are off.
            for (uint32_t bit = 0; bit < 4; ++bit)
                set(19 + 2 * bit + (ligatures >> bit & 1));
        }
    }
    return mask;
}

// Tells whether any glyph or join in the run had this value, by rebuilding the bit that
// featureAttributeMask set. The attribute code indexes kAttributeBase, so the order of that table
// has to follow the codes. For onum, base 7 plus value 2 tests bit 9.
bool featureConditionHolds(const AttributeMask& mask, uint8_t attribute, uint8_t value)
{
    if (attribute == AttributeNone || attribute >= sizeof(kAttributeBase))
        return true;
    const uint32_t bit = uint32_t(kAttributeBase[attribute]) + value;
    return bit < 64 && (mask.words[bit / 32] >> (bit % 32) & 1);
}

// Several codes can share a tag, as 27, 28 and 30 all give kana, and a code without a row gives
// DFLT. Tags have four characters, hence the space that pads lao.
uint32_t scriptTagOf(uint32_t code)
{
    struct Row {
        uint8_t code;
        uint32_t tag;
    };
    static constexpr Row kTags[] = { { 1, fontTag("arab") }, { 2, fontTag("armn") }, { 4, fontTag("bng2") },
        { 5, fontTag("bopo") }, { 6, fontTag("brai") }, { 9, fontTag("cans") }, { 10, fontTag("cher") },
        { 13, fontTag("cyrl") }, { 14, fontTag("dev2") }, { 16, fontTag("ethi") }, { 17, fontTag("geor") },
        { 20, fontTag("grek") }, { 21, fontTag("gjr2") }, { 22, fontTag("gur2") }, { 23, fontTag("hang") },
        { 24, fontTag("hani") }, { 26, fontTag("hebr") }, { 27, fontTag("kana") }, { 28, fontTag("kana") },
        { 30, fontTag("kana") }, { 32, fontTag("khmr") }, { 33, fontTag("knd2") }, { 34, fontTag("lao ") },
        { 35, fontTag("latn") }, { 38, fontTag("mlm2") }, { 39, fontTag("mong") }, { 40, fontTag("mymr") },
        { 42, fontTag("ogam") }, { 43, fontTag("ory2") }, { 47, fontTag("runr") }, { 49, fontTag("sinh") },
        { 51, fontTag("syrc") }, { 55, fontTag("tml2") }, { 56, fontTag("tel2") }, { 59, fontTag("thaa") },
        { 60, fontTag("thai") }, { 61, fontTag("tibt") } };
    for (const Row& row : kTags)
        if (row.code == code)
            return row.tag;
    return fontTag("DFLT");
}

uint32_t languageTagOf(const GlyphBuffer* buffer, int32_t index)
{
    const GlyphRecord& r = fsGlyph(buffer, index);
    const uint32_t kind = glyphBitsGet(r.attributes, kGlyphKind);
    // The payload is read as a locale record only for other kinds of glyph, so groups and graphics
    // have to leave before the cast and take the default language.
    if (kind == GlyphKindGroup || kind == GlyphKindGraphic)
        return fontTag("dflt");
    return localeOpenTypeTag(static_cast<const LocaleRecord*>(r.payload));
}

// Unlike the span gates, this looks at the matched positions only, so skipped glyphs between them
// may have any shape class.
bool gateShapeClassIs(const GlyphBuffer* b, const int32_t* p, int32_t n, uint32_t argument)
{
    for (int32_t i = 0; i < n; ++i)
        if (fsAttr2(b, p[i], kGlyphShapeClass) != argument)
            return false;
    return true;
}

// Returns the end of the range after the lookups ran, which may differ from the one passed in;
// callers that go on using the range must take the new value. When nothing is requested the old
// end comes back. The font is taken from the first glyph.
int32_t applyFeatureEntries(GlyphBuffer* buffer, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
    const FeatureEntry* entries, int32_t count, int32_t first, int32_t end)
{
    if (first >= end || count <= 0)
        return end;
    auto* font = static_cast<FontInstance*>(fsGlyph(buffer, first).font);
    uint32_t tags[kSubstitutionCount + kMaxExtraSubstitution];
    const int32_t n
        = count < int32_t(sizeof(tags) / sizeof(tags[0])) ? count : int32_t(sizeof(tags) / sizeof(tags[0]));
    bool any = false;
    for (int32_t i = 0; i < n; ++i) {
        tags[i] = entries[i].tag;
        any = any || tags[i];
    }
    // With every tag blanked there is nothing to look up, so the font's layout table is not
    // consulted at all.
    if (!any)
        return end;
    FeatureGate gate { { featureGate }, entries, n };
    return fontApplyFeatures(
        font, tableTag, scriptTag, languageTag, tags, n, buffer, first, end, first, end, &gate.base);
}

// The range must share one font and one locale, as both are read from its first glyph. An empty
// range, a buffer already in error or a missing font leaves everything untouched and returns the
// old end.
int32_t shapeWithFeatures(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution,
    uint32_t scriptTag, const FeatureEntry* extraSubstitution, int32_t extraSubstitutionCount,
    const FeatureEntry* extraPositioning, int32_t extraPositioningCount)
{
    if (!buffer || first >= end || buffer->error)
        return end;
    auto* font = static_cast<FontInstance*>(fsGlyph(buffer, first).font);
    if (!font)
        return end;
    const uint32_t language = languageTagOf(buffer, first);
    // Mask and case flags are taken once, before substitution, and serve both the GSUB and the
    // GPOS list.
    AttributeMask mask = featureAttributeMask(buffer, first, end);
    bool upperOrSmall = false, upperOrTitling = false;
    for (int32_t i = first; i < end; ++i) {
        const uint32_t c = fsAttr2(buffer, i, kGlyphCaseClass);
        upperOrSmall = upperOrSmall || c == 1 || c == 2;
        upperOrTitling = upperOrTitling || c == 1 || fsAttr2(buffer, i, kGlyphTitling);
    }
    if (fontHasGSUB(font)) {
        FeatureEntry list[kSubstitutionCount + kMaxExtraSubstitution];
        const int32_t n = buildList(list, kSubstitution, kSubstitutionCount, mask, upperOrSmall,
            upperOrTitling, extraSubstitution, extraSubstitutionCount, kMaxExtraSubstitution);
        end = applyFeatureEntries(buffer, kShapeGsub, scriptTag, language, list, n, first, end);
    }
    // Advances belong to the final glyphs, so they are set after substitution and over the new
    // range. The kerning and GPOS steps below then adjust them.
    setDefaultAdvances(buffer, first, end, font, deviceResolution);
    FontStatus status = 0;
    bool kerningOn = false;
    for (int32_t i = first + 1; i < end && !kerningOn; ++i)
        kerningOn = glyphBufferJoin(buffer, i, kJoinKerning) == 1;
    if (kerningOn && fontHasKernTable(font)) {
        const uint32_t kern = fontTag("kern");
        // The kern table is only a fallback: when GPOS has kern lookups for this script and
        // language, applying both would kern each pair twice.
        const bool gposKerns = fontHasGPOS(font)
            && fontHasFeatureLookups(font, &status, kShapeGpos, scriptTag, language, &kern, 1);
        if (!gposKerns) {
            for (int32_t i = first; i + 1 < end; ++i) {
                // The join before the right-hand glyph decides, so kerning can be off for one pair
                // and on for the next. The adjustment goes to the left glyph of the pair.
                if (glyphBufferJoin(buffer, i + 1, kJoinKerning) != 1)
                    continue;
                // A fresh status for each pair keeps one failed read from making later pairs look
                // failed too.
                FontStatus pair = 0;
                int32_t dx = 0, dy = 0;
                fontGetKerning(&pair, font, fsGlyph(buffer, i).glyph, fsGlyph(buffer, i + 1).glyph, &dx, &dy);
                if (pair) {
                    fontSetError(&status, pair);
                    continue;
                }
                if (dx || dy)
                    glyphBufferAddPosition(buffer, i, 0, 0, dx, dy);
            }
        }
    }
    if (fontHasGPOS(font)) {
        FeatureEntry list[kPositioningCount + kMaxExtraPositioning];
        const int32_t n = buildList(list, kPositioning, kPositioningCount, mask, upperOrSmall, upperOrTitling,
            extraPositioning, extraPositioningCount, kMaxExtraPositioning);
        applyFeatureEntries(buffer, kShapeGpos, scriptTag, language, list, n, first, end);
    }
    // A failed kern pair read only skips the pair.
    if (status && fontErrorKind(status) != FontErrorTableRead)
        glyphBufferSetError(buffer, status);
    return end;
}

} // namespace fontengine
