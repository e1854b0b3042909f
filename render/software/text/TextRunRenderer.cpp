// render/software/text/TextRunRenderer.cpp
#include "render/software/text/TextRunRenderer.h"

#include <cstdlib>

#include "render/software/text/TextRunArithmetic.h"

using namespace textrun;

// Measures runs of text for a field, either from an embedded font's own tables or through the
// device operations of a subclass. The outermost begin picks one of the two modes, and measuring
// and metrics follow it until another outermost begin or a reset. The embedded path asks the
// subclass for the font and its code table, finds each code's glyph index there, and uses that
// index to read the advance table behind it. Offsets are checked against the font's length before
// those reads.
bool isSpaceChar(uint32_t code)
{
    return code == 32 || code == 160 || (code >= 8192 && code <= 8203) || code == 8239 || code == 8287
        || code == 12288 || code == 65279;
}

TextRunRenderer::TextRunRenderer(RichEdit* owner)
    : m_owner(owner)
    , m_contentVersion(kVersionWithoutOwner)
{
}

// A cache made with a drawer of the subclass was freed by it.
TextRunRenderer::~TextRunRenderer() = default;

// The drawer matters only when a cache is made: an existing cache of the same renderer is returned
// whichever drawer is passed.
GlyphTextureCache* TextRunRenderer::deviceGlyphCacheFor(
    GlyphTextureCache::Drawer& drawer, GPURenderer2D& renderer)
{
    // A cache's textures are its renderer's: another renderer gets its own.
    if (m_deviceGlyphCache && m_deviceGlyphCache->renderer() != &renderer)
        freeDeviceGlyphCache();
    if (!m_deviceGlyphCache)
        m_deviceGlyphCache = new GlyphTextureCache(drawer, renderer);
    return m_deviceGlyphCache;
}

void TextRunRenderer::resetDeviceGlyphCacheFont()
{
    if (m_deviceGlyphCache)
        m_deviceGlyphCache->clearCurrentFontKey();
}

void TextRunRenderer::freeDeviceGlyphCache()
{
    // The cache leaves its renderer's list and tells its drawer, which
    // forgets it here.
    GlyphTextureCache* cache = m_deviceGlyphCache;
    // Cleared before the delete, so the member no longer points at the cache while its destructor
    // calls back. Without a cache this deletes null, which does nothing.
    m_deviceGlyphCache = nullptr;
    delete cache;
}

void TextRunRenderer::begin(PixelSurface* surface)
{
    // A nested begin may switch the surface; passing null keeps the current one.
    if (surface)
        m_surface = surface;
    if (++m_depth != 1)
        return;
    // A clip of the previous bracket must not carry over, so setClip has to come after the
    // outermost begin.
    m_hasFieldClip = false;
    m_mode = ownerEmbedsFonts() ? kEmbeddedFonts : kDeviceFonts;
    if (m_mode == kDeviceFonts)
        deviceBegin();
}

bool TextRunRenderer::end()
{
    // An end without a begin is ignored; decrementing the unsigned depth here would wrap it.
    if (m_depth == 0)
        return false;
    if (--m_depth != 0)
        return false;
    releaseScissor();
    m_hasGpuClip = false;
    // The mode itself stays set, so measuring after the bracket still uses the bracket's choice.
    if (m_mode == kDeviceFonts)
        deviceEnd();
    return true;
}

// The depth is left alone, so brackets still open need their matching ends. With the mode at
// kNone, measuring asks the owner again.
void TextRunRenderer::reset()
{
    m_surface = nullptr;
    m_mode = kNone;
    releaseScissor();
    m_hasGpuClip = false;
}

int32_t TextRunRenderer::quotient(int32_t a, int32_t b) const
{
    if (b == 0)
        return 0;
    // Negating as unsigned wraps, so INT32_MIN gives INT32_MIN.
    if (b == -1)
        return int32_t(0u - uint32_t(a)); // INT32_MIN / -1 would trap
    return a / b;
}

bool TextRunRenderer::embeddedMode() const
{
    return m_mode == kNone ? ownerEmbedsFonts() : m_mode == kEmbeddedFonts;
}

double TextRunRenderer::measureRun(
    TextRunChars chars, const uint16_t* next, int32_t count, int32_t* lastKerning, double x)
{
    const bool embedded = m_mode == kNone ? ownerEmbedsFonts() : m_mode == kEmbeddedFonts;
    if (embedded)
        return measureEmbeddedRun(chars, next, count, lastKerning);
    if (lastKerning)
        *lastKerning = 0;
    return count > 0 ? deviceMeasureRun(chars, next, count, x) : 0;
}

void TextRunRenderer::getFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle)
{
    const bool embedded = m_mode == kNone ? ownerEmbedsFonts() : m_mode == kEmbeddedFonts;
    if (embedded)
        embeddedFontMetrics(ascent, descent, middle);
    else
        deviceFontMetrics(ascent, descent, middle);
}

// Binary search, so the codes must ascend. With codes 32, 65, 66, 97, 98, looking for 97 tries
// index 2 (66), then index 3, and returns 3.
uint16_t TextRunRenderer::glyphIndexOf(const EmbeddedFont* font, int64_t codeTableOffset, uint16_t code) const
{
    if (!font || font->tagCode == 91 || font->glyphCount == 0)
        return kNoGlyph;
    const int64_t width = codeWidth(font);
    if (codeTableOffset < 0 || codeTableOffset + font->glyphCount * width > font->length)
        return kNoGlyph;
    const uint8_t* table = font->data + codeTableOffset;
    int32_t lo = 0;
    int32_t hi = font->glyphCount - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const uint32_t at = width == 2 ? readU16At(table, mid * 2) : table[mid];
        if (at == code)
            return uint16_t(mid);
        if (at < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return kNoGlyph;
}

bool TextRunRenderer::codeTableOffsetOf(const EmbeddedFont* font, int64_t* offset)
{
    *offset = 0;
    // This refusal is silent; only an offset outside the data aborts the script.
    if (!font || (font->tagCode != 48 && font->tagCode != 75) || !(font->flags & EmbeddedFont::kHasLayout))
        return false;
    const bool wide = font->flags & EmbeddedFont::kWideOffsets;
    // The code table's offset is the entry after one offset per glyph: with 100 glyphs it is at
    // byte 400 when wide, at 200 otherwise.
    const int64_t at = int64_t(font->glyphCount) * (wide ? 4 : 2);
    const int64_t size = wide ? 4 : 2;
    if (!font->data || at + size > font->length) {
        abortExecution();
        return false;
    }
    const int64_t value = wide ? int64_t(readU32At(font->data, at)) : int64_t(readU16At(font->data, at));
    if (value > font->length) {
        abortExecution();
        return false;
    }
    *offset = value;
    return true;
}

TextRunRenderer::EmbeddedRunOptions TextRunRenderer::embeddedRunOptions(
    const EmbeddedFont* font, int64_t codeTable) const
{
    EmbeddedRunOptions run;
    // The advance table follows the code table and the three line metrics.
    run.advances = codeTable + font->glyphCount * codeWidth(font) + 6;
    // Widened before taking the absolute value, because the size may be negative and INT32_MIN has
    // no positive 32-bit counterpart.
    run.size = std::llabs(int64_t(fontSizeTwips()));
    run.em = font->emSquare();
    run.snap = m_contentVersion >= 7 && (font->flags & EmbeddedFont::kSmallText);
    run.kern = m_contentVersion >= 8 && kerningEnabled();
    run.spacing = m_contentVersion >= 8 ? letterSpacing() : 0;
    return run;
}

int64_t TextRunRenderer::kerningAfter(const EmbeddedFont* font, const EmbeddedRunOptions& run,
    TextRunChars chars, const uint16_t* next, int32_t i, int32_t count) const
{
    if (!run.kern)
        return 0;
    // Inside the run the neighbour comes from the run itself; next serves only the last character.
    // A zero code counts as no neighbour.
    const uint16_t following = i + 1 < count ? chars.at(i + 1) : (next ? *next : 0);
    return following ? font->kerningOf(chars.at(i), following) : 0;
}

double TextRunRenderer::measureEmbeddedRun(
    TextRunChars chars, const uint16_t* next, int32_t count, int32_t* lastKerning)
{
    if (lastKerning)
        *lastKerning = 0;
    int64_t codeTable = 0;
    const EmbeddedFont* font = count > 0 ? findEmbeddedFont(&codeTable) : nullptr;
    if (!font)
        return 0;
    const EmbeddedRunOptions run = embeddedRunOptions(font, codeTable);
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t code = chars.at(i);
        const uint16_t glyph = glyphIndexOf(font, codeTable, code);
        // A character without a glyph adds neither advance nor letter spacing, and if it is the
        // last one, lastKerning stays 0.
        if (glyph == kNoGlyph)
            continue;
        const int64_t at = run.advances + int64_t(glyph) * 2;
        // The partial sum is dropped, so a damaged table measures 0 rather than part of the run.
        if (at + 2 > font->length) {
            abortExecution();
            return 0;
        }
        const int64_t kerning = kerningAfter(font, run, chars, next, i, count);
        // Each glyph is truncated to whole twips before summing, so scaling the total of the
        // advances instead could give another width. Size 240, advance 512, kerning -20, em 1024
        // and spacing 20 give 240 * 492 / 1024 = 115, plus 20 = 135.
        int64_t width = run.size * (int64_t(readU16At(font->data, at)) + kerning) / run.em + run.spacing;
        if (run.snap)
            width = roundUpToPixel(width);
        sum += width;
        // With the same numbers this is 20 * 240 / 1024 = 4: negative kerning is reported as a
        // positive amount.
        if (i == count - 1 && lastKerning)
            *lastKerning = int32_t(-kerning * run.size / run.em);
    }
    return double(sum);
}

void TextRunRenderer::embeddedFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle)
{
    *ascent = *descent = *middle = 0;
    int64_t codeTable = 0;
    const EmbeddedFont* font = findEmbeddedFont(&codeTable);
    if (!font)
        return;
    // The metrics start right after the code table. Only the first two 16-bit values are read,
    // hence 4 bytes here although the advances start 6 bytes on.
    const int64_t at = codeTable + font->glyphCount * codeWidth(font);
    if (at + 4 > font->length) {
        abortExecution();
        return;
    }
    // Size 240, em 1024 and stored values 900 and 200 give ascent 210, descent 46 and middle 128.
    const int64_t size = std::llabs(int64_t(fontSizeTwips()));
    const int64_t em = font->emSquare();
    *ascent = int32_t(size * readU16At(font->data, at) / em);
    *descent = int32_t(size * readU16At(font->data, at + 2) / em);
    *middle = (*descent + *ascent) / 2;
}
