// text/fonts/GlyphScaler.h
//
// The glyph scaler: one glyph of an open FontInstance as an outline (path
// segments in Fixed device pixels, y up) or a coverage bitmap, under the
// caller's transform.
//
// Usual order of use: glyphScalerCreate over a FontInstance (the scaler
// must not outlive it), set the render mode, flags and outline form, then
// glyphScalerGetOutline or glyphScalerGetBitmap per glyph with the
// caller's GlyphOutline or GlyphBitmap, whose buffers persist between
// requests and only grow (through the output allocator); finally
// glyphScalerDestroy. Derived values (decomposed transform, darkening,
// blue zones) are cached against the request matrix, so runs of glyphs at
// one size cost one setup. One scaler is used by one thread at a time.
//
// A CFF-flavoured font is drawn from its charstrings (CffFont and its
// hints), a TrueType-flavoured one by the TrueType driver (TrueTypeScaler).
#pragma once

#include "text/fonts/CffCharstring.h"
#include "text/fonts/CoverageRasterizer.h"

namespace fontengine {

struct FontInstance;
struct TTScalerState;

// The caller's request: a, b, c, d map em space to device pixels (a point
// (x, y) goes to (a x + c y, b x + d y)); tx, ty translate. All Fixed.
struct GlyphTransform {
    int32_t a, b, c, d;
    int32_t tx, ty;
};

enum ScalerFlags : int32_t {
    ScalerHinting = 1,
    ScalerDarkening = 2,
    ScalerNoLcdFilter = 4,
    ScalerLightLcdFilter = 8,
};

struct GlyphScaler {
    int32_t kind; // 0 CFF, 1 TrueType
    FontAllocator* allocator;
    FontAllocator* outputAllocator;
    FontStatus error; // this call's
    FontInstance* font;
    int32_t renderMode;
    int32_t flags;
    int32_t outlineForm;
    int32_t oversampling;
    OutlineBuilder builder;
    CoverageRasterizer rasterizer;
    CffSizeState cff;
    CffRunArrays arrays;
    TTScalerState* tt; // kind 1
};

GlyphScaler* glyphScalerCreate(FontAllocator* allocator, FontStatus* status, FontInstance* font,
    FontAllocator* outputAllocator, int32_t renderMode, int32_t flags);
void glyphScalerDestroy(GlyphScaler* scaler);
void glyphScalerSetRenderMode(GlyphScaler* scaler, FontStatus* status, int32_t mode);
void glyphScalerSetFlags(GlyphScaler* scaler, FontStatus* status, int32_t flags);
void glyphScalerSetOutlineForm(GlyphScaler* scaler, FontStatus* status, int32_t form);
uint32_t glyphScalerGlyphCount(GlyphScaler* scaler);
void glyphScalerGetOutline(GlyphScaler* scaler, FontStatus* status, uint32_t glyphId,
    const GlyphTransform* transform, GlyphOutline* outline);
void glyphScalerGetBitmap(GlyphScaler* scaler, FontStatus* status, uint32_t glyphId,
    const GlyphTransform* transform, GlyphBitmap* bitmap);
// FontErrorOutOfRange when |a|, |b|, |c| or |d| exceeds 2000.0 or |tx| or
// |ty| exceeds 24000.0 (the bounds pass); else 0.
uint32_t glyphTransformCheck(const GlyphTransform* transform);

} // namespace fontengine
