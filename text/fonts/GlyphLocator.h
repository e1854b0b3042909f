// text/fonts/GlyphLocator.h
//
// The loca/glyf pair: where a glyph's TrueType data lies in glyf and the box
// of its glyph header.
#pragma once

#include "text/fonts/MetricsTables.h"

namespace fontengine {

struct GlyphLocator {
    FontAllocator* allocator;
    FontTable* glyf; // owned by the FontInstance
    FontTable* loca; // owned by the FontInstance
};

GlyphLocator* glyphLocatorCreate(
    FontAllocator* allocator, FontStatus* status, FontTable* loca, FontTable* glyf);
void glyphLocatorDestroy(GlyphLocator* locator);
// Offset and length of the glyph's data in glyf (long format: 32-bit
// offsets; short: 16-bit halves). A loca whose next offset lies before the
// glyph's own is FontErrorBadData with length 0.
void glyphLocatorFind(FontStatus* status, GlyphLocator* locator, int32_t longFormat, uint32_t glyph,
    uint32_t* offset, uint32_t* length);
// The glyph header's box; all 0 for an empty glyph.
void glyphLocatorBounds(
    FontStatus* status, GlyphLocator* locator, int32_t longFormat, uint32_t glyph, FontBox* box);

} // namespace fontengine
