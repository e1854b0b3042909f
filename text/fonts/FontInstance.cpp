// text/fonts/FontInstance.cpp
#include "text/fonts/FontInstance.h"
#include "text/fonts/LayoutTables.h"

#include <initializer_list>

namespace fontengine {

namespace {

// Packs the kind, this module's number and a location into one error code. Callers pass __LINE__
// as the location, so each failing place in this file reports a different code.
void failFontInstance(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleInstance, location));
}

// The table readers in the order fontClose releases and fontPurgeTables
// purges them.
constexpr FontTable* FontInstance::*kReaders[] = {
    &FontInstance::cmapTable,
    &FontInstance::hmtxTable,
    &FontInstance::vmtxTable,
    &FontInstance::gsubTable,
    &FontInstance::gposTable,
    &FontInstance::gdefTable,
    &FontInstance::vorgTable,
    &FontInstance::kernTable,
    &FontInstance::nameTable,
    &FontInstance::cffTable,
    &FontInstance::locaTable,
    &FontInstance::glyfTable,
    &FontInstance::hdmxTable,
    &FontInstance::cvtTable,
    &FontInstance::prepTable,
    &FontInstance::fpgmTable,
    &FontInstance::maxpTable,
};

// The character-map records fontOpen looks for, in this order: Unicode
// full repertoire, then BMP, then the older Unicode encodings, then symbol.
constexpr struct {
    // These are the platform and encoding numbers of a cmap encoding record. Platform 3 is
    // Windows, where encoding 10 covers all of Unicode, 1 the BMP and 0 a symbol font; platform 0
    // is Unicode.
    uint32_t platform;
    uint32_t encoding;
} kEncodings[] = { { 3, 10 }, { 0, 4 }, { 3, 1 }, { 0, 3 }, { 0, 2 }, { 0, 1 }, { 0, 0 }, { 3, 0 } };

// The tag parameter is a reference to five chars, so only a four-character literal with its
// terminator compiles. Short tags need their padding space, as in "cvt " and "CFF ". Whoever
// receives the reader has to release it or store it in a field listed in kReaders.
FontTable* openTable(FontInstance* font, FontStatus* status, const char (&tag)[5])
{
    return font->accessor->openTable(font->allocator, status, font->accessor, font->faceIndex, fontTag(tag));
}

// hhea/hmtx or vhea/vmtx: the header's count of long metrics, then the
// metrics table when the header left the status clear.
FontTable* openMetrics(FontInstance* font, FontStatus* status, const char (&headerTag)[5],
    const char (&metricsTag)[5], FontTable** metricsReader, MetricsTable** metrics)
{
    // The header reader is returned rather than released because fontOpen still takes the line
    // metrics from hhea. The metrics reader goes straight into the instance, so fontClose owns it
    // from that moment.
    FontTable* header = openTable(font, status, headerTag);
    if (!header)
        return nullptr;
    // hmtx and vmtx do not say how many full advance and bearing pairs they hold. That count
    // stands only in the header table, which is why the header has to be read first.
    const uint32_t count = metricsHeaderCount(font->allocator, status, header);
    // The header is handed back on failure too, so that fontOpen can release it.
    if (fontFailed(status))
        return header;
    *metricsReader = openTable(font, status, metricsTag);
    if (*metricsReader)
        *metrics = metricsTableCreate(font->allocator, status, *metricsReader, count);
    return header;
}

// Used both when openCharMap gives up and by fontClose. The two subtables are closed through the
// CharMap, so they go before it. The pointers are cleared because fontClose runs this again after
// a failed openCharMap, and must then find nothing left to close. The cmap reader stays open for
// fontClose to release.
void dropCharMap(FontInstance* font)
{
    charMapCloseVariations(font->charMap, font->variationSubtable);
    charMapCloseSubtable(font->charMap, font->charMapSubtable);
    charMapDestroy(font->charMap);
    font->variationSubtable = nullptr;
    font->charMapSubtable = nullptr;
    font->charMap = nullptr;
}

// Chooses the character map. A font with no usable map (none of the
// records, or a subtable that cannot be opened, whatever the reason) is
// FontErrorBadData.
void openCharMap(FontInstance* font, FontStatus* status)
{
    // cmap is required, unlike most tables opened here: without it the whole open fails.
    font->cmapTable = openTable(font, status, "cmap");
    if (!font->cmapTable) {
        failFontInstance(status, FontErrorBadData, __LINE__);
        return;
    }
    font->charMap = charMapCreate(font->allocator, status, font->cmapTable);
    if (!font->charMap)
        return;
    // Stays -1 when no record matches. The subtable is then never opened, and the null check below
    // treats both cases as one failure.
    int32_t index = -1;
    for (const auto& wanted : kEncodings) {
        index = charMapFindEncoding(font->charMap, status, wanted.platform, wanted.encoding);
        if (index >= 0) {
            // The symbol record is last in kEncodings, so this is set only for a font that offers
            // none of the Unicode records. fontSymbolCharCode depends on it.
            font->symbolEncoded = wanted.platform == 3 && wanted.encoding == 0;
            break;
        }
    }
    // The subtable reports why it cannot be opened on a word of its own:
    // to the caller every such map is unusable, except when memory ran out.
    FontStatus own = 0;
    if (index >= 0)
        font->charMapSubtable = charMapOpenSubtable(font->charMap, &own, index);
    if (!font->charMapSubtable) {
        if (fontErrorKind(own) == FontErrorNoMemory)
            fontSetError(status, own);
        failFontInstance(status, FontErrorBadData, __LINE__);
        dropCharMap(font);
        return;
    }
    // Platform 0, encoding 5 is the record for Unicode variation sequences. It maps pairs of
    // character and selector, so it cannot serve as the main map and is missing from kEncodings. A
    // font without it still opens.
    const int32_t variations = charMapFindEncoding(font->charMap, status, 0, 5);
    if (variations >= 0)
        font->variationSubtable = charMapOpenVariations(font->charMap, status, variations);
    CharMapSubtable* subtable = font->charMapSubtable;
    // Fills the table that fontGlyphForChar reads without a search: code 65 ('A') lands in slot
    // 33. The loop stops at the first error, and the map is then dropped as a whole, so a
    // half-filled table is never used.
    for (uint32_t code = 32; code < 128 && !fontFailed(status); ++code)
        font->asciiGlyphs[code - 32] = uint16_t(subtable->lookup(subtable, status, code));
    if (fontFailed(status))
        dropCharMap(font);
}

// Fills both sets of baselines, 0 horizontal and 1 vertical, from BASE or from substitutes. The
// substitutes use ascender, descender and unitsPerEm, so fontOpen must have settled those first.
void readBaselines(FontInstance* font, FontStatus* status)
{
    // BASE is optional. With a null reader each coordinate lookup answers false and every value
    // below comes from its fallback.
    FontTable* base = openTable(font, status, "BASE");
    const uint32_t script = fontTag("DFLT");
    for (int32_t d = 0; d < 2; ++d) {
        FontBaselines& b = font->baselines[d];
        int32_t value = 0;
        auto coordinate = [&](const char(&tag)[5]) {
            return base
                && baseTableCoordinate(font->allocator, status, base, script, fontTag(tag), d, &value);
        };
        // Without BASE, the vertical roman baseline is moved by the descender so that the descent
        // falls on 0. With ascender 800 and descender -200, horizontal gives roman 0, ascent 800,
        // descent -200; vertical gives 200, 1000 and 0.
        b.roman = coordinate("romn") ? value : (d == 0 ? 0 : -font->descender);
        b.ascent = b.roman + font->ascender;
        b.descent = b.roman + font->descender;
        const bool hasIdeo = coordinate("ideo");
        // Copied because the next lookup writes to the same variable, and the ideographic bottom
        // is still needed after it.
        const int32_t ideo = value;
        if (coordinate("idtp"))
            b.ideographicTop = value;
        else if (hasIdeo)
            b.ideographicTop = ideo + font->unitsPerEm;
        else
            b.ideographicTop = b.ascent;
        // With "ideo" at -120, no "idtp" and 1000 units per em, the top is 880, the bottom -120
        // and the centre 380. With neither tag the box is simply ascent to descent.
        b.ideographicBottom = hasIdeo ? ideo : b.descent;
        b.ideographicCentre = (b.ideographicTop + b.ideographicBottom) / 2;
    }
    fontTableRelease(base);
}

} // namespace

// Builds an instance in one pass. Most steps do not stop at an error; they leave it in status, and
// the check at the end turns a failed open into null. The status must therefore be clear on entry,
// since that check cannot tell an old error from a new one. The accessor is only borrowed and
// stays the caller's on success and on failure.
FontInstance* fontOpen(FontAllocator* allocator, FontStatus* status, FontFileAccessor* accessor,
    uint32_t faceIndex, const FontOpenOptions* options)
{
    if (!accessor || !accessor->openTable) {
        failFontInstance(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    // Zeroed memory matters here: a field not reached yet reads as null or 0, so fontClose can
    // take down an instance at any stage of opening.
    auto* font = static_cast<FontInstance*>(
        fontAllocZeroed(allocator, status, sizeof(FontInstance), FontModuleInstance));
    if (!font)
        return nullptr;
    font->allocator = allocator;
    font->accessor = accessor;
    font->faceIndex = faceIndex;

    // Metrics headers and per-glyph metrics.
    FontTable* hhea = openMetrics(font, status, "hhea", "hmtx", &font->hmtxTable, &font->horizontalMetrics);
    // vhea serves only for its count of long metrics. Line metrics come from the horizontal side
    // alone.
    FontTable* vhea = openMetrics(font, status, "vhea", "vmtx", &font->vmtxTable, &font->verticalMetrics);

    // head, then the line metrics from OS/2's typo values, hhea or the
    // defaults.
    FontTable* head = openTable(font, status, "head");
    FontTable* os2 = openTable(font, status, "OS/2");
    FontTable* post = openTable(font, status, "post");
    // A missing head fails the open, but the remaining steps still run with unitsPerEm 0 until the
    // final check.
    if (!head)
        failFontInstance(status, FontErrorBadData, __LINE__);
    else
        headRead(allocator, status, head, &font->headFlags, &font->unitsPerEm, &font->boundingBox,
            &font->macStyle, &font->indexToLocFormat);
    // Bits 0 and 1 of macStyle mark a face that is already bold or italic. Emboldening or slanting
    // is requested only when the caller wants a style the face lacks, so this has to follow
    // headRead.
    if (options) {
        font->syntheticBold = options->boldWanted && !(font->macStyle & 1);
        font->syntheticItalic = options->italicWanted && !(font->macStyle & 2);
    }
    const int32_t unitsPerEm = font->unitsPerEm;
    LineMetrics hheaLine = {};
    // The hhea descender is kept apart from the chosen one, because OS/2 may win below while
    // fontGetHheaDescender must still answer from hhea.
    if (hhea) {
        hheaLine = metricsHeaderLineMetrics(allocator, status, hhea);
        font->hheaDescender = hheaLine.descender;
    } else {
        font->hheaDescender = fontDefaultMetric(unitsPerEm, -558);
    }
    const LineMetrics typo = os2 ? os2TypoMetrics(status, os2) : LineMetrics {};
    // An OS/2 table whose typo values are all zero, or whose ascender is not above its descender,
    // fails this test and leaves the choice to hhea or the defaults.
    if (os2 && typo.ascender > typo.descender) {
        font->ascender = typo.ascender;
        font->descender = typo.descender;
        font->lineGap = typo.lineGap;
        // Some fonts store the typo descender as a positive distance. A negative hhea descender
        // reveals this: typo 200 beside hhea -250 becomes -200. Without hhea the value is kept as
        // it stands.
        if (hhea && hheaLine.descender < 0 && typo.descender > 0)
            font->descender = -typo.descender;
    } else if (hhea) {
        font->ascender = hheaLine.ascender;
        font->descender = hheaLine.descender;
        font->lineGap = hheaLine.lineGap;
    } else {
        font->ascender = fontDefaultMetric(unitsPerEm, 1481);
        font->descender = fontDefaultMetric(unitsPerEm, -558);
        font->lineGap = fontDefaultMetric(unitsPerEm, 410);
    }

    // OS/2's other values and post's underline, or their defaults.
    if (os2) {
        const uint32_t contrast = os2Contrast(status, os2);
        // Read only by fontSyntheticBoldStroke, which halves its stroke for such faces.
        font->highContrast = contrast >= 5 && contrast <= 9;
        font->subscript = os2SubscriptMetrics(status, os2);
        font->superscript = os2SuperscriptMetrics(status, os2);
        const StrokeMetrics strikeout = os2StrikeoutMetrics(status, os2);
        font->strikeoutPosition = strikeout.position;
        font->strikeoutSize = strikeout.size;
        font->weightClass = int32_t(os2WeightClass(status, os2));
    } else {
        auto metric = [&](int32_t k) { return fontDefaultMetric(unitsPerEm, k); };
        font->subscript = { metric(1229), metric(1331), metric(0), metric(154) };
        font->superscript = { metric(1229), metric(1331), metric(0), metric(717) };
        font->strikeoutPosition = metric(537);
        font->strikeoutSize = metric(102);
        // Marks the absence of OS/2, so callers can tell it from a weight the font states.
        font->weightClass = -1;
    }
    if (post) {
        const StrokeMetrics underline = postUnderlineMetrics(status, post);
        font->underlinePosition = underline.position;
        font->underlineThickness = underline.size;
    } else {
        font->underlinePosition = fontDefaultMetric(unitsPerEm, -153);
        font->underlineThickness = fontDefaultMetric(unitsPerEm, 102);
    }
    // Everything needed from these three has been copied into the instance, so their readers are
    // not kept. Some may be null here.
    fontTableRelease(head);
    fontTableRelease(os2);
    fontTableRelease(post);

    // Skipped after an earlier error. The instance is going to be closed anyway, and the map would
    // only be built to be thrown away.
    if (!fontFailed(status))
        openCharMap(font, status);

    font->kernTable = openTable(font, status, "kern");
    // An empty kern table counts as absent. The pointer is cleared after the release so that
    // fontClose does not release the reader a second time and fontHasKernTable answers 0.
    if (font->kernTable && font->kernTable->length(font->kernTable) == 0) {
        fontTableRelease(font->kernTable);
        font->kernTable = nullptr;
    }
    if (font->kernTable)
        font->kerning = kernTableCreate(allocator, status, font->kernTable);

    // GDEF's reader is kept for the layout module, with the summary of its
    // first glyph-class range.
    font->gdefTable = openTable(font, status, "GDEF");
    if (font->gdefTable)
        font->gdefSummary = gdefSummaryCreate(allocator, status, font->gdefTable);

    // Must follow the choice of line metrics above, which supply its fallbacks.
    readBaselines(font, status);

    // Outlines: TrueType when both loca and glyf exist, else CFF.
    if (!fontFailed(status)) {
        font->locaTable = openTable(font, status, "loca");
        if (font->locaTable)
            font->glyfTable = openTable(font, status, "glyf");
    }
    // A font with loca but no glyf takes the CFF branch and keeps its loca reader. The hinting
    // tables and maxp are opened only for TrueType outlines, so their getters return null for a
    // CFF font.
    if (font->locaTable && font->glyfTable) {
        font->cvtTable = openTable(font, status, "cvt ");
        font->prepTable = openTable(font, status, "prep");
        font->fpgmTable = openTable(font, status, "fpgm");
        font->maxpTable = openTable(font, status, "maxp");
        font->glyphLocator = glyphLocatorCreate(allocator, status, font->locaTable, font->glyfTable);
    } else {
        font->cffTable = openTable(font, status, "CFF ");
    }

    font->gsubTable = openTable(font, status, "GSUB");
    font->gposTable = openTable(font, status, "GPOS");
    font->vorgTable = openTable(font, status, "VORG");
    font->nameTable = openTable(font, status, "name");
    font->hdmxTable = openTable(font, status, "hdmx");
    // Set explicitly because the zeroed memory would read as an answer already found.
    font->toolchainStamped = -1;

    fontTableRelease(hhea);
    fontTableRelease(vhea);
    // The single exit for errors gathered on the way: fontClose frees whatever was built so far.
    if (fontFailed(status)) {
        fontClose(font);
        return nullptr;
    }
    return font;
}

// With null options, both synthetic style flags stay 0.
FontInstance* fontOpenDefault(
    FontAllocator* allocator, FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex)
{
    return fontOpen(allocator, status, accessor, faceIndex, nullptr);
}

// Takes down the objects built over the tables before the readers they were built from, and the
// instance itself last. It also serves fontOpen for a half-built instance, so any of these
// pointers may be null. The accessor is left alone.
void fontClose(FontInstance* font)
{
    if (!font)
        return;
    if (font->clientDataDestroy && font->clientData)
        font->clientDataDestroy(font->clientData);
    glyphLocatorDestroy(font->glyphLocator);
    dropCharMap(font);
    metricsTableDestroy(font->horizontalMetrics);
    metricsTableDestroy(font->verticalMetrics);
    kernTableDestroy(font->kerning);
    gdefSummaryDestroy(font->gdefSummary);
    otCoverageCacheDestroy(font->coverageCache);
    for (FontTable* FontInstance::*reader : kReaders)
        fontTableRelease(font->*reader);
    fontFree(font->allocator, font);
}

// The instance takes over data when destroy is given: the old data is destroyed here on
// replacement, or in fontClose. The old value goes before the new one is stored, so data must not
// be the pointer already held with a destroy function. Null data just drops the old one.
void fontSetClientData(FontInstance* font, void* data, FontClientDataDestroy destroy)
{
    if (!font)
        return;
    if (font->clientDataDestroy && font->clientData)
        font->clientDataDestroy(font->clientData);
    font->clientData = data;
    font->clientDataDestroy = destroy;
}

void* fontGetClientData(FontInstance* font)
{
    return font ? font->clientData : nullptr;
}

// Returns 0, the .notdef glyph, when there is no map. Codes 32 to 127 are answered from
// asciiGlyphs and never touch status.
uint32_t fontGlyphForChar(FontStatus* status, FontInstance* font, uint32_t code)
{
    if (!font || !font->charMapSubtable)
        return 0;
    if (code >= 32 && code < 128)
        return font->asciiGlyphs[code - 32];
    return font->charMapSubtable->lookup(font->charMapSubtable, status, code);
}

// Returns a character code, not a glyph. Codes pass through unchanged for fonts that are not
// symbol encoded, for codes above 255 and for codes the font maps directly.
uint32_t fontSymbolCharCode(FontStatus* status, FontInstance* font, uint32_t code)
{
    if (!font || !font->symbolEncoded)
        return code;
    if (code > 255 || fontGlyphForChar(status, font, code))
        return code;
    // Symbol fonts place their characters in the private-use rows 0xF0-0xF2.
    for (uint32_t row : { 0xF000u, 0xF100u, 0xF200u }) {
        // The rows have a zero low byte, so the OR places the code inside the row: 0x41 is tried
        // as 0xF041, 0xF141 and 0xF241, and the first with a glyph wins.
        if (fontGlyphForChar(status, font, code | row))
            return code | row;
    }
    return code;
}

uint32_t fontGlyphForVariant(FontStatus* status, FontInstance* font, uint32_t code, uint32_t selector)
{
    if (!font || !font->variationSubtable)
        return 0;
    // The ordinary subtable goes along because a variation table may list a sequence as using the
    // character's default glyph, which only the ordinary map knows.
    return charMapVariantGlyph(font->variationSubtable, status, font->charMapSubtable, code, selector);
}

int32_t fontGetUnitsPerEm(FontStatus*, FontInstance* font)
{
    return font ? font->unitsPerEm : 0;
}

int32_t fontGetAdvanceWidth(FontStatus* status, FontInstance* font, uint32_t glyph)
{
    if (!font || !font->horizontalMetrics)
        return 0;
    return int32_t(metricsTableAdvance(status, font->horizontalMetrics, glyph));
}

int32_t fontGetLeftSideBearing(FontStatus* status, FontInstance* font, uint32_t glyph)
{
    if (!font || !font->horizontalMetrics)
        return 0;
    return metricsTableSideBearing(status, font->horizontalMetrics, glyph);
}

int32_t fontGetAdvanceHeight(FontStatus* status, FontInstance* font, uint32_t glyph)
{
    if (!font)
        return 0;
    // Without vertical metrics each glyph advances by one em.
    if (!font->verticalMetrics)
        return font->unitsPerEm;
    return int32_t(metricsTableAdvance(status, font->verticalMetrics, glyph));
}

int32_t fontGetTopSideBearing(FontStatus* status, FontInstance* font, uint32_t glyph)
{
    if (!font || !font->verticalMetrics)
        return 0;
    return metricsTableSideBearing(status, font->verticalMetrics, glyph);
}

// Tries three sources in order: VORG, then the top of the glyph's outline plus its top side
// bearing, then the ideographic top of the horizontal baselines. The second needs a glyphLocator,
// so CFF fonts without VORG go to the third.
int32_t fontGetVerticalOrigin(FontStatus* status, FontInstance* font, uint32_t glyph)
{
    if (!font)
        return 0;
    if (font->vorgTable)
        return vorgOriginY(font->vorgTable, status, glyph);
    if (font->verticalMetrics && font->glyphLocator) {
        FontBox box;
        glyphLocatorBounds(status, font->glyphLocator, font->indexToLocFormat != 0, glyph, &box);
        // A glyph reaching up to 750 with a top side bearing of 130 has its origin at 880.
        return box.yMax + metricsTableSideBearing(status, font->verticalMetrics, glyph);
    }
    return font->baselines[0].ideographicTop;
}

// Gives the advance in whole pixels. A width the font stores for this exact size is preferred to
// scaling the design advance.
int32_t fontGetDeviceAdvance(FontStatus* status, FontInstance* font, uint32_t glyph, int32_t pixelSize)
{
    if (!font)
        return 0;
    if (font->hdmxTable) {
        const int32_t width = hdmxWidth(font->hdmxTable, glyph, uint32_t(pixelSize));
        // -1 means hdmx has no width to offer, so the scaled advance is used instead.
        if (width != -1)
            return width;
    }
    const int32_t advance = fontGetAdvanceWidth(status, font, glyph);
    // Shifted as unsigned, so that a size beyond 2^20 wraps instead of
    // overflowing.
    auto eleven = [](int32_t v) { return int32_t(uint32_t(v) << 11); };
    // Works with 11 fraction bits; adding 1024, one half, before the shift rounds to the nearest
    // pixel. Advance 1229 at size 16 with 2048 units per em is 9.60 pixels, held as 19664; adding
    // 1024 and shifting gives 10. The sum is made in 64 bits so that the addition cannot overflow.
    return int32_t(
        (int64_t(fix11MulDiv(eleven(advance), eleven(pixelSize), eleven(font->unitsPerEm))) + 1024) >> 11);
}

// Both outputs are zeroed first, so they are defined for a null font or one without kerning.
// Neither pointer may be null.
void fontGetKerning(
    FontStatus* status, FontInstance* font, uint32_t left, uint32_t right, int32_t* dx, int32_t* dy)
{
    *dx = 0;
    *dy = 0;
    if (font && font->kerning)
        kernTablePairValue(font->kerning, status, left, right, dx, dy);
}

void fontGetLineMetrics(FontStatus*, FontInstance* font, int32_t* ascent, int32_t* descent, int32_t* lineGap)
{
    *ascent = font ? font->ascender : 0;
    *descent = font ? font->descender : 0;
    *lineGap = font ? font->lineGap : 0;
}

void fontGetBoundingBox(
    FontStatus*, FontInstance* font, int32_t* xMin, int32_t* yMin, int32_t* xMax, int32_t* yMax)
{
    const FontBox box = font ? font->boundingBox : FontBox {};
    *xMin = box.xMin;
    *yMin = box.yMin;
    *xMax = box.xMax;
    *yMax = box.yMax;
}

static void scriptOuts(
    const ScriptMetrics& m, int32_t* xSize, int32_t* ySize, int32_t* xOffset, int32_t* yOffset)
{
    *xSize = m.xSize;
    *ySize = m.ySize;
    *xOffset = m.xOffset;
    *yOffset = m.yOffset;
}

void fontGetSubscriptMetrics(
    FontStatus*, FontInstance* font, int32_t* xSize, int32_t* ySize, int32_t* xOffset, int32_t* yOffset)
{
    scriptOuts(font ? font->subscript : ScriptMetrics {}, xSize, ySize, xOffset, yOffset);
}

void fontGetSuperscriptMetrics(
    FontStatus*, FontInstance* font, int32_t* xSize, int32_t* ySize, int32_t* xOffset, int32_t* yOffset)
{
    scriptOuts(font ? font->superscript : ScriptMetrics {}, xSize, ySize, xOffset, yOffset);
}

void fontGetUnderlineMetrics(FontStatus*, FontInstance* font, int32_t* position, int32_t* thickness)
{
    *position = font ? font->underlinePosition : 0;
    *thickness = font ? font->underlineThickness : 0;
}

void fontGetStrikeoutMetrics(FontStatus*, FontInstance* font, int32_t* position, int32_t* size)
{
    *position = font ? font->strikeoutPosition : 0;
    *size = font ? font->strikeoutSize : 0;
}

// The index is checked before the font, so a bad index is reported even for a null font. A
// negative index arrives as a large unsigned value and is refused too. Any nonzero vertical
// selects the vertical set.
int32_t fontGetBaseline(FontStatus* status, FontInstance* font, uint32_t index, int32_t vertical)
{
    if (index > 5) {
        failFontInstance(status, FontErrorBadArgument, __LINE__);
        return 0;
    }
    if (!font)
        return 0;
    const FontBaselines& b = font->baselines[vertical ? 1 : 0];
    // The order is part of the interface and follows FontBaselines: index 3 is roman, for example.
    // Reordering it changes what callers get without any compile error.
    const int32_t values[6]
        = { b.ideographicTop, b.ideographicCentre, b.ideographicBottom, b.roman, b.ascent, b.descent };
    return values[index];
}

// Mind the order of the outputs: bottoms before tops, and vertical before horizontal in each pair.
// All four have the same type, so a swap compiles silently.
void fontGetIdeographicBounds(FontStatus*, FontInstance* font, int32_t* verticalBottom,
    int32_t* horizontalBottom, int32_t* verticalTop, int32_t* horizontalTop)
{
    const FontBaselines none = {};
    const FontBaselines& h = font ? font->baselines[0] : none;
    const FontBaselines& v = font ? font->baselines[1] : none;
    *verticalBottom = v.ideographicBottom;
    *horizontalBottom = h.ideographicBottom;
    *verticalTop = v.ideographicTop;
    *horizontalTop = h.ideographicTop;
}

uint32_t fontIsSymbolEncoded(FontInstance* font)
{
    return font ? font->symbolEncoded : 0;
}
// Passes on the accessor's own kind value, so the accessor must still be alive.
uint32_t fontIsPlatformFont(FontInstance* font)
{
    return font ? font->accessor->kind : 0;
}
// Tells whether the outlines come from CFF. fontOpen does not look for that table when loca and
// glyf are both present, so the answer is then 0 whatever else the file holds.
uint32_t fontHasCFF(FontInstance* font)
{
    return font && font->cffTable;
}
uint32_t fontHasGSUB(FontInstance* font)
{
    return font && font->gsubTable;
}
uint32_t fontHasGPOS(FontInstance* font)
{
    return font && font->gposTable;
}
// vmtx is opened only after vhea was read, so a font with vmtx but no vhea answers 0.
uint32_t fontHasVerticalMetrics(FontInstance* font)
{
    return font && font->vmtxTable;
}
// fontOpen keeps no kern reader of length 0.
uint32_t fontHasKernTable(FontInstance* font)
{
    return font && font->kernTable;
}
uint32_t fontGetIndexToLocFormat(FontInstance* font)
{
    return font ? font->indexToLocFormat : 0;
}
// Bit 3 of the head flags asks for whole pixel sizes in scaling: flags 0x000B give 1, flags 0x0003
// give 0.
uint32_t fontHasIntegerPpem(FontInstance* font)
{
    return font ? (font->headFlags >> 3) & 1 : 0;
}
int32_t fontGetHheaDescender(FontInstance* font)
{
    return font ? font->hheaDescender : 0;
}
uint32_t fontWantsSyntheticBold(FontInstance* font)
{
    return font ? font->syntheticBold : 0;
}
uint32_t fontWantsSyntheticItalic(FontInstance* font)
{
    return font ? font->syntheticItalic : 0;
}
// -1 stands for a null font as well as for one without OS/2.
int32_t fontGetWeightClass(FontInstance* font)
{
    return font ? font->weightClass : -1;
}

// Three percent of the em, rounded down: 30 for 1000 units, 61 for 2048. It is 0 unless bold is
// being synthesized.
int32_t fontSyntheticBoldWidth(FontInstance* font)
{
    return font && font->syntheticBold ? font->unitsPerEm * 3 / 100 : 0;
}

// Two percent of the em, or one percent for a high-contrast face: 40 or 20 for 2048 units.
// Multiplying before dividing keeps the integer result from collapsing to 0.
int32_t fontSyntheticBoldStroke(FontInstance* font)
{
    if (!font || !font->syntheticBold)
        return 0;
    return font->unitsPerEm * (font->highContrast ? 1 : 2) / 100;
}

FontTable* fontGetCFFTable(FontInstance* font)
{
    return font ? font->cffTable : nullptr;
}
FontTable* fontGetMaxpTable(FontInstance* font)
{
    return font ? font->maxpTable : nullptr;
}
FontTable* fontGetGlyfTable(FontInstance* font)
{
    return font ? font->glyfTable : nullptr;
}
// Not proof of TrueType outlines: the reader is kept even when glyf is missing.
FontTable* fontGetLocaTable(FontInstance* font)
{
    return font ? font->locaTable : nullptr;
}
FontTable* fontGetFpgmTable(FontInstance* font)
{
    return font ? font->fpgmTable : nullptr;
}
FontTable* fontGetPrepTable(FontInstance* font)
{
    return font ? font->prepTable : nullptr;
}
FontTable* fontGetCvtTable(FontInstance* font)
{
    return font ? font->cvtTable : nullptr;
}
FontTable* fontGetHdmxTable(FontInstance* font)
{
    return font ? font->hdmxTable : nullptr;
}

void fontReleaseTable(FontInstance*)
{
}

// The readers themselves stay open, and values already copied into the instance, such as
// asciiGlyphs and the line metrics, are unaffected. The purge operation is optional for readers
// and accessor alike, hence the null checks.
void fontPurgeTables(FontInstance* font)
{
    if (!font)
        return;
    for (FontTable* FontInstance::*reader : kReaders) {
        FontTable* table = font->*reader;
        if (table && table->purge)
            table->purge(table);
    }
    if (font->accessor->purge)
        font->accessor->purge(font->accessor);
}

} // namespace fontengine
