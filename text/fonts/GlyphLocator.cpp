// text/fonts/GlyphLocator.cpp
#include "text/fonts/GlyphLocator.h"

namespace fontengine {

namespace {

// Turns a glyph number into the byte range of its data in glyf and reads the glyph's box from the
// header there. The bounds call goes through the find call, so both share one treatment of a null
// locator and of bad loca data, and a zero length is the signal that there is nothing to read. The
// locator borrows both tables and frees only its own block, and errors land in the caller's
// status.
void failGlyphLocator(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleMetrics, location));
}

} // namespace

GlyphLocator* glyphLocatorCreate(
    FontAllocator* allocator, FontStatus* status, FontTable* loca, FontTable* glyf)
{
    if (!allocator || !loca || !glyf) {
        failGlyphLocator(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    auto* locator = static_cast<GlyphLocator*>(
        fontAllocZeroed(allocator, status, sizeof(GlyphLocator), FontModuleMetrics));
    if (!locator)
        return nullptr;
    locator->allocator = allocator;
    locator->glyf = glyf;
    locator->loca = loca;
    return locator;
}

void glyphLocatorDestroy(GlyphLocator* locator)
{
    if (locator)
        fontFree(locator->allocator, locator);
}

void glyphLocatorFind(FontStatus* status, GlyphLocator* locator, int32_t longFormat, uint32_t glyph,
    uint32_t* offset, uint32_t* length)
{
    *offset = 0;
    *length = 0;
    if (!locator) {
        failGlyphLocator(status, FontErrorBadArgument, __LINE__);
        return;
    }
    FontTable* loca = locator->loca;
    uint32_t start = 0;
    uint32_t next = 0;
    if (longFormat) {
        // Entry glyph + 1 closes the range. The product is formed in 64 bits, so a large glyph
        // number cannot wrap to a low table position.
        start = loca->readU32(loca, status, 4 * int64_t(glyph));
        next = loca->readU32(loca, status, 4 * int64_t(glyph) + 4);
    } else {
        // Short entries hold half the offset: glyph 3 reads bytes 6 and 8, and values 50 and 60
        // give offset 100 and length 20.
        start = 2 * loca->readU16(loca, status, 2 * int64_t(glyph));
        next = 2 * loca->readU16(loca, status, 2 * int64_t(glyph) + 2);
    }
    // Offsets only grow: a glyph that ended before it began would have a
    // length near 2^32 and send its reader far past its data.
    if (next < start) {
        failGlyphLocator(status, FontErrorBadData, __LINE__);
        return;
    }
    *offset = start;
    *length = next - start;
}

void glyphLocatorBounds(
    FontStatus* status, GlyphLocator* locator, int32_t longFormat, uint32_t glyph, FontBox* box)
{
    *box = {};
    uint32_t offset = 0;
    uint32_t length = 0;
    glyphLocatorFind(status, locator, longFormat, glyph, &offset, &length);
    // A null locator also leaves here with length 0, before locator->glyf is touched.
    if (length == 0)
        return;
    FontTable* glyf = locator->glyf;
    // The header's first two bytes are the contour count, so the box begins at byte 2.
    box->xMin = glyf->readS16(glyf, status, int64_t(offset) + 2);
    box->yMin = glyf->readS16(glyf, status, int64_t(offset) + 4);
    box->xMax = glyf->readS16(glyf, status, int64_t(offset) + 6);
    box->yMax = glyf->readS16(glyf, status, int64_t(offset) + 8);
}

} // namespace fontengine
