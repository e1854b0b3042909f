// text/fonts/GlyphScaler.cpp
#include "text/fonts/GlyphScaler.h"

#include "text/fonts/FixedPoint.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/TrueTypeScaler.h"

#include <cstring>

namespace fontengine {

namespace {

// Draws one glyph per request, as an outline or a coverage bitmap, through either the CFF
// charstring interpreter or the TrueType driver, chosen once at creation. Each request first
// checks the transform, then runs the glyph into a sink: the outline builder's or the
// rasterizer's. The builder, rasterizer and hint arrays all report into scaler->error, which is
// reset per request and copied to the caller's status at the end, so later steps test that one
// field. After a failure the result is empty and its advance is the translation alone.
void failGlyphScaler(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleScaler, location));
}

// Limits in 16.16 Fixed: 2000.0 is 131072000 and 24000.0 is 1572864000, both within int32_t. They
// are held in 64 bits to match what magnitude returns.
constexpr int64_t kMatrixLimit = int64_t(2000) << 16;
constexpr int64_t kTranslationLimit = int64_t(24000) << 16;

// Widens before negating, because the most negative int32_t has no positive counterpart in 32
// bits.
int64_t magnitude(int32_t v)
{
    return v < 0 ? -int64_t(v) : v;
}

// Runs the glyph into sink: setup, charstring, and once more with the
// winding reversed when darkening met a glyph drawn the other way round.
// Returns the width in Fixed font units.
int32_t drawCffGlyph(GlyphScaler* scaler, uint32_t glyphId, const GlyphTransform& t, OutlineSink* sink,
    int32_t offsetX, int32_t offsetY, void (*begin)(GlyphScaler*))
{
    CffSizeState& cff = scaler->cff;
    // A glyph number past the end draws glyph 0, so the caller gets a glyph and no error.
    if (glyphId >= cffGlyphCount(cff.font))
        glyphId = 0;
    // Both switches are copied from the flags for each glyph and must be in place before
    // cffSetupForGlyph, which takes the state they belong to.
    cff.hinting = scaler->flags & ScalerHinting ? 1 : 0;
    cff.darkening = scaler->flags & ScalerDarkening ? 1 : 0;
    cffSetupForGlyph(&cff, glyphId, { t.a, t.b, t.c, t.d }, scaler->oversampling);
    CffBuffer charstring;
    if (fontFailed(&scaler->error) || cffOpenCharstring(cff.font, glyphId, &charstring))
        return 0;
    int32_t width = 0;
    begin(scaler);
    cffRunCharstring(&cff, &scaler->error, &scaler->arrays, &charstring, sink, offsetX, offsetY, &width);
    // A negative sink area with darkening active means the contours run against the assumed
    // direction. The reverseWinding test keeps this to a single repeat.
    if (!fontFailed(&scaler->error) && cff.darkeningActive && sink->area < 0 && !cff.reverseWinding) {
        cff.reverseWinding = 1;
        // The repeat needs the cursor back at the start and a fresh begin, otherwise it would read
        // from where the first run stopped and add to what that run drew.
        charstring.cursor = charstring.start;
        begin(scaler);
        cffRunCharstring(&cff, &scaler->error, &scaler->arrays, &charstring, sink, offsetX, offsetY, &width);
    }
    cffBufferClose(&charstring);
    return width;
}

void beginOutline(GlyphScaler* scaler)
{
    outlineBuilderBegin(&scaler->builder, scaler->builder.outline, scaler->outlineForm);
}

void beginBitmap(GlyphScaler* scaler)
{
    rasterizerReset(&scaler->rasterizer);
}

// The advance of a width in font units: scaled by S with the FontMatrix,
// rotated, and translated.
void advanceOf(GlyphScaler* scaler, int32_t width, const GlyphTransform& t, int32_t* x, int32_t* y)
{
    const CffSizeState& cff = scaler->cff;
    // The width is scaled first and then turned by rxx and ryx, so a rotated line of text advances
    // in both x and y.
    const int32_t scaled = fixMul(cff.concatenated.a, width);
    *x = int32_t(int64_t(t.tx) + fixMul(cff.rxx, scaled));
    *y = int32_t(int64_t(t.ty) + fixMul(cff.ryx, scaled));
}

} // namespace

uint32_t glyphTransformCheck(const GlyphTransform* t)
{
    if (magnitude(t->a) > kMatrixLimit || magnitude(t->b) > kMatrixLimit || magnitude(t->c) > kMatrixLimit
        || magnitude(t->d) > kMatrixLimit || magnitude(t->tx) > kTranslationLimit
        || magnitude(t->ty) > kTranslationLimit)
        return fontErrorCode(FontErrorOutOfRange, FontModuleScaler, __LINE__);
    return 0;
}

GlyphScaler* glyphScalerCreate(FontAllocator* allocator, FontStatus* status, FontInstance* font,
    FontAllocator* outputAllocator, int32_t renderMode, int32_t flags)
{
    if (!font) {
        failGlyphScaler(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    // CFF wins when a font has both kinds of outline; glyf is used only when there is no CFF
    // table.
    const bool trueType = !fontHasCFF(font) && fontGetGlyfTable(font);
    if (!fontHasCFF(font) && !trueType) {
        failGlyphScaler(status, FontErrorUnsupported, __LINE__);
        return nullptr;
    }
    // Zeroed memory matters here: a failure further down calls glyphScalerDestroy on a half-built
    // scaler, whose unopened parts must read as null.
    auto* scaler = static_cast<GlyphScaler*>(
        fontAllocZeroed(allocator, status, sizeof(GlyphScaler), FontModuleScaler));
    if (!scaler)
        return nullptr;
    scaler->allocator = allocator;
    scaler->outputAllocator = outputAllocator;
    scaler->font = font;
    scaler->oversampling = 1;
    outlineBuilderInit(&scaler->builder, allocator, &scaler->error);
    rasterizerInit(&scaler->rasterizer, allocator, &scaler->error);
    fontArrayInit(&scaler->arrays.hStems, allocator, &scaler->error, sizeof(StemHint));
    fontArrayInit(&scaler->arrays.vStems, allocator, &scaler->error, sizeof(StemHint));
    fontArrayInit(&scaler->arrays.moves, allocator, &scaler->error, sizeof(HintMove));
    // Checked only after the members are initialised, so a bad argument takes the same cleanup
    // path as a failed open.
    if (renderMode < 0 || renderMode > 2 || flags < 0 || flags > 15)
        failGlyphScaler(&scaler->error, FontErrorBadArgument, __LINE__);
    scaler->renderMode = renderMode;
    scaler->flags = flags;
    scaler->kind = trueType ? 1 : 0;
    if (!fontFailed(&scaler->error) && trueType)
        ttScalerOpen(scaler, &scaler->error);
    if (!fontFailed(&scaler->error) && !trueType) {
        scaler->cff.font = cffFontOpen(allocator, &scaler->error, fontGetCFFTable(font));
        scaler->cff.instance = font;
        // Whole font units become 16.16 Fixed. The product is formed in 64 bits and clamped, so an
        // extreme emboldening saturates where it would otherwise wrap.
        scaler->cff.emboldenX = fontClamp32(int64_t(fontSyntheticBoldWidth(font)) * 65536);
        scaler->cff.emboldenY = fontClamp32(int64_t(fontSyntheticBoldStroke(font)) * 65536);
    }
    if (fontFailed(&scaler->error)) {
        // The error has to be copied out before the destroy call, since it lives inside the scaler
        // being freed.
        fontSetError(status, scaler->error);
        glyphScalerDestroy(scaler);
        return nullptr;
    }
    return scaler;
}

void glyphScalerDestroy(GlyphScaler* scaler)
{
    if (!scaler)
        return;
    // Both drivers are closed whatever the kind is; the scaler's own block goes last because the
    // parts are reached through it.
    cffFontClose(scaler->cff.font);
    ttScalerClose(scaler);
    rasterizerFree(&scaler->rasterizer);
    outlineBuilderFree(&scaler->builder);
    cffRunArraysFree(&scaler->arrays);
    fontFree(scaler->allocator, scaler);
}

void glyphScalerSetRenderMode(GlyphScaler* scaler, FontStatus* status, int32_t mode)
{
    if (mode < 0 || mode > 2) {
        failGlyphScaler(status, FontErrorBadArgument, __LINE__);
        return;
    }
    // The TrueType state depends on the mode, so a change marks it for a new setup. The comparison
    // must come before the new mode is stored, and an equal mode costs nothing.
    if (scaler->tt && mode != scaler->renderMode)
        scaler->tt->needsSetup = 1;
    scaler->renderMode = mode;
}

void glyphScalerSetFlags(GlyphScaler* scaler, FontStatus* status, int32_t flags)
{
    if (flags < 0 || flags > 15) {
        failGlyphScaler(status, FontErrorBadArgument, __LINE__);
        return;
    }
    // As with the mode, only a real change forces the TrueType setup. The CFF path rereads its
    // flags for each glyph.
    if (scaler->tt && flags != scaler->flags)
        scaler->tt->needsSetup = 1;
    scaler->flags = flags;
}

void glyphScalerSetOutlineForm(GlyphScaler* scaler, FontStatus* status, int32_t form)
{
    if (form < 0 || form > 3) {
        failGlyphScaler(status, FontErrorBadArgument, __LINE__);
        return;
    }
    scaler->outlineForm = form;
}

uint32_t glyphScalerGlyphCount(GlyphScaler* scaler)
{
    if (!scaler)
        return 0;
    return scaler->kind == 1 ? ttGlyphCount(scaler) : cffGlyphCount(scaler->cff.font);
}

void glyphScalerGetOutline(GlyphScaler* scaler, FontStatus* status, uint32_t glyphId,
    const GlyphTransform* transform, GlyphOutline* outline)
{
    scaler->error = 0;
    // An out-of-range transform becomes this request's error, which skips all drawing and leads to
    // the empty result below.
    scaler->error = glyphTransformCheck(transform);
    int32_t width = 0;
    if (!scaler->error) {
        // Set for each request because a preceding LCD bitmap leaves it at 3.
        scaler->oversampling = 1;
        scaler->builder.outline = outline;
        if (scaler->kind == 1)
            ttGetOutline(scaler, glyphId & 0xFFFF, *transform, outline);
        else
            width = drawCffGlyph(scaler, glyphId & 0xFFFF, *transform, &scaler->builder.sink, transform->tx,
                transform->ty, beginOutline);
        // Only the CFF path needs finishing here; the TrueType driver was handed the outline
        // itself.
        if (!fontFailed(&scaler->error) && scaler->kind == 0)
            outlineBuilderFinish(&scaler->builder, scaler->outputAllocator, outline);
    }
    const OutlineSink& sink = scaler->builder.sink;
    if (fontFailed(&scaler->error)) {
        outline->xMin = outline->yMin = outline->xMax = outline->yMax = 0;
        outline->wordCount = 0;
        outline->moveCount = outline->lineCount = outline->quadCount = outline->cubicCount = 0;
        outline->advanceX = transform->tx;
        outline->advanceY = transform->ty;
        fontSetError(status, scaler->error);
        return;
    }
    // A glyph that drew nothing leaves the maximum below the minimum, and its box is then given as
    // all 0.
    if (sink.xMax >= sink.xMin && sink.yMax >= sink.yMin) {
        outline->xMin = sink.xMin;
        outline->yMin = sink.yMin;
        outline->xMax = sink.xMax;
        outline->yMax = sink.yMax;
    } else {
        outline->xMin = outline->yMin = outline->xMax = outline->yMax = 0;
    }
    if (scaler->kind == 1) {
        // Added as unsigned so that an overflow wraps, which signed addition does not define.
        outline->advanceX = int32_t(uint32_t(transform->tx) + uint32_t(scaler->tt->advanceX));
        outline->advanceY = int32_t(uint32_t(transform->ty) + uint32_t(scaler->tt->advanceY));
        return;
    }
    advanceOf(scaler, width, *transform, &outline->advanceX, &outline->advanceY);
}

void glyphScalerGetBitmap(GlyphScaler* scaler, FontStatus* status, uint32_t glyphId,
    const GlyphTransform* transform, GlyphBitmap* bitmap)
{
    scaler->error = glyphTransformCheck(transform);
    const int32_t mode = scaler->renderMode;
    int32_t width = 0;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int32_t ttAdvanceX = 0, ttAdvanceY = 0;
    if (!scaler->error) {
        // LCD rendering draws three samples per pixel across, so x values are tripled until the
        // divisions by 3 near the end; y is not.
        scaler->oversampling = mode == RenderLcd ? 3 : 1;
        // Only the fractions of the translation take part in rasterising;
        // the whole pixels move the finished bitmap.
        const int32_t fractionX = (transform->tx & 0xFFFF) * scaler->oversampling;
        const int32_t fractionY = transform->ty & 0xFFFF;
        if (scaler->kind == 1)
            ttGetBitmap(scaler, glyphId & 0xFFFF, *transform, &ttAdvanceX, &ttAdvanceY);
        else
            width = drawCffGlyph(scaler, glyphId & 0xFFFF, *transform, &scaler->rasterizer.sink, fractionX,
                fractionY, beginBitmap);
        if (!fontFailed(&scaler->error))
            rasterizerFinish(&scaler->rasterizer);
        rasterizerAdjustForLcd(&scaler->rasterizer, mode, scaler->flags, &xMin, &yMin, &xMax, &yMax);
        const uint64_t needed = rasterizerBufferSize(&scaler->rasterizer);
        // The caller's buffer is grown only when too small. If growing fails, pixels and capacity
        // keep their old values, so the caller still owns a valid buffer.
        if (!fontFailed(&scaler->error) && needed > bitmap->capacity) {
            void* grown = scaler->outputAllocator && needed <= 0x7FFFFFFF
                ? scaler->outputAllocator->realloc(scaler->outputAllocator, bitmap->pixels, size_t(needed))
                : nullptr;
            if (!grown) {
                failGlyphScaler(&scaler->error, FontErrorOutputFull, __LINE__);
            } else {
                bitmap->pixels = static_cast<uint8_t*>(grown);
                bitmap->capacity = needed;
            }
        }
        if (!fontFailed(&scaler->error))
            rasterizerRender(&scaler->rasterizer, bitmap);
    }
    if (fontFailed(&scaler->error)) {
        bitmap->width = bitmap->height = bitmap->left = bitmap->bottom = bitmap->pitch = 0;
        bitmap->advanceX = transform->tx;
        bitmap->advanceY = transform->ty;
        fontSetError(status, scaler->error);
        return;
    }
    bitmap->width = xMax - xMin;
    bitmap->height = yMax - yMin;
    bitmap->left = xMin;
    bitmap->bottom = yMin;
    // Taken before the LCD division, so the pitch stays in bytes: 30 samples give pitch 30 and
    // width 10.
    bitmap->pitch = bitmap->width;
    // The CFF advance is computed without translation, because the LCD step divides it by 3 and
    // the translation, in whole pixels, must not be divided.
    const GlyphTransform origin = { 0, 0, 0, 0, 0, 0 };
    int32_t advanceX = 0, advanceY = 0;
    if (scaler->kind == 1) {
        advanceX = ttAdvanceX;
        advanceY = ttAdvanceY;
    } else {
        advanceOf(scaler, width, origin, &advanceX, &advanceY);
    }
    if (mode == RenderLcd) {
        // ScalerNoLcdFilter takes precedence over ScalerLightLcdFilter when both are set. The
        // filters run while width still counts samples.
        if (!(scaler->flags & ScalerNoLcdFilter)) {
            if (scaler->flags & ScalerLightLcdFilter)
                lcdFilterLight(&scaler->rasterizer, bitmap);
            else
                lcdFilterNormal(&scaler->rasterizer, bitmap);
        }
        bitmap->width /= 3;
        bitmap->left /= 3;
        // Adding 2 rounds a positive advance up: 10 gives 4.
        advanceX = int32_t((int64_t(advanceX) + 2) / 3);
    }
    // The shift rounds down and so pairs with the masked fraction: a tx of -0.25 rasterises at
    // 0.75 and moves the bitmap by -1.
    bitmap->left += transform->tx >> 16;
    bitmap->bottom += transform->ty >> 16;
    bitmap->advanceX = int32_t(int64_t(advanceX) + transform->tx);
    bitmap->advanceY = int32_t(int64_t(advanceY) + transform->ty);
    // Packing comes last, on the finished coverage, with the threshold of whichever driver drew
    // the glyph.
    if (mode == RenderMono)
        monoPack(scaler->kind == 1 ? scaler->tt->darkening.monoThreshold : scaler->cff.monoThreshold, bitmap);
}

} // namespace fontengine
