// text/classic/Saffron.cpp
#include "text/classic/Saffron.h"

#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/BitmapQuad.h"
#include "player/display/DisplayList.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "text/classic/CachedGlyphNode.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/GlyphShape.h"
#include "text/classic/base/ContrastTables.h"
#include "text/classic/base/CoverageBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Only the built-in settings table is loaded here; the two glyph caches wait for the first call of
// outlineCache() or bitmapCache().
Saffron::Saffron(int32_t rootVersion)
    : version(rootVersion)
{
    CSMTable::loadBuiltinSettings(&m_builtinTable);
}

// Hands CTGlobals the functions that create, destroy and purge a renderer. The purge hook stores
// the frame time in now before it purges; drawCachedGlyphs passes that same value to its cache
// lookups and insertions.
void Saffron::install()
{
    CTGlobals::GlyphRendererHooks hooks;
    hooks.create = [](int32_t rootVersion) { return new Saffron(rootVersion); };
    hooks.destroy = [](Saffron* saffron) { delete saffron; };
    hooks.purgeCaches = [](Saffron* saffron, uint32_t frameTime, uint32_t stampLimit) {
        saffron->now = frameTime;
        purgeCaches(saffron, stampLimit);
    };
    CTGlobals::setGlyphRendererHooks(hooks);
}

Saffron::~Saffron()
{
    GlyphCache::destroy(m_outlineCache);
    GlyphCache::destroy(m_bitmapCache);
}

// Makes the cache on first use. A failed creation leaves the member null, so the next call tries
// again.
GlyphCache* Saffron::outlineCache()
{
    if (!m_outlineCache)
        m_outlineCache = GlyphCache::create(
            kOutlineCacheBudget, kMaxEntries, GlyphCache::kPlainValues, kHashBits, kOutlineKeyWords);
    return m_outlineCache;
}

GlyphCache* Saffron::bitmapCache()
{
    if (!m_bitmapCache)
        m_bitmapCache = GlyphCache::create(
            kBitmapCacheBudget, kMaxEntries, GlyphCache::kBitmapValues, kHashBits, kBitmapKeyWords);
    return m_bitmapCache;
}

void Saffron::recreateCaches()
{
    GlyphCache::destroy(m_outlineCache);
    GlyphCache::destroy(m_bitmapCache);
    // The accessors create a cache only while its member is null; without this reset they would
    // return the destroyed ones. Cache pointers taken before this call are no longer valid.
    m_outlineCache = m_bitmapCache = nullptr;
    outlineCache();
    bitmapCache();
}

// Only clears the shape's hint values and flags; the renderer, font and player play no part in the
// result.
void Saffron::attachGlyphHints(Saffron*, const GlyphFont*, GlyphShape* shape, CorePlayer*)
{
    if (!shape)
        return;
    std::fill(std::begin(shape->hintValues), std::end(shape->hintValues), uint16_t(0));
    shape->hintFlags = 0;
}

void Saffron::purgeCaches(Saffron* saffron, uint32_t stampLimit)
{
    if (!saffron)
        return;
    // The same lock is held by addGlyph and drawCachedGlyphs over their cache work, so no entry is
    // purged between its lookup and its use.
    std::lock_guard<std::recursive_mutex> hold(saffron->m_glyphLock);
    GlyphCache::purgeOlderThan(saffron->m_outlineCache, stampLimit);
    GlyphCache::purgeOlderThan(saffron->m_bitmapCache, stampLimit);
}

// Size in pixels to hint an outline for: quarterPixels / 4 times the scale of the axis the glyph's
// height runs along. 48 quarters at scaleY 1.5 give 18 for upright text; a quarter turn takes
// scaleX instead.
double glyphHintSize(int32_t gridFit, int32_t quarterPixels, float rotation, float scaleX, float scaleY)
{
    if (gridFit == 1 || gridFit == 2) {
        // Rounding absorbs the short value of pi: a quarter turn of 1.5708 comes out as 90.02 and
        // rounds to 90. Negative angles pass the remainder tests too, as -90 % 90 is 0.
        const long degrees = std::lrint(rotation / 3.141 * 180);
        if (degrees % 180 == 0)
            return quarterPixels * double(scaleY) / 4;
        if (degrees % 90 == 0)
            return quarterPixels * double(scaleX) / 4;
    }
    // Without grid fitting, or at other angles, the result is the same for every text size.
    return 1024;
}

namespace {

int32_t saturate(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Floor of a 16.16 value in whole pixels.
int32_t wholePixels(int32_t fixed)
{
    // The shift rounds down for negatives too, which matches the fraction taken with & 0xFFFF:
    // -0.25 is -1 whole pixel plus 0.75.
    return fixed >> 16;
}

// Rows of the engine's bitmap into ours, both from the lowest y upwards,
// each byte through the contrast table when one applies.
void copyGlyphCoverage(const fontengine::GlyphBitmap& from, CoverageBitmap* to, const uint8_t* contrast)
{
    // Source rows are pitch bytes apart and may carry padding; the destination's are packed at
    // exactly width bytes.
    for (int32_t row = 0; row < to->height; ++row) {
        const uint8_t* in = from.pixels + int64_t(row) * from.pitch;
        uint8_t* out = to->pixels + size_t(row) * to->width;
        if (!contrast) {
            std::memcpy(out, in, to->width);
            continue;
        }
        for (int32_t i = 0; i < to->width; ++i)
            out[i] = contrast[in[i]];
    }
}

} // namespace

// Queues one item per glyph on node->items, each holding its own reference to a bitmap, which
// queueCachedGlyphs later passes to a run. Glyphs come as 12-byte records: x and y as 32-bit
// integers, a 16-bit glyph code, and two bytes that are not read. A glyph that fails to draw is
// skipped and the rest go on.
void Saffron::drawCachedGlyphs(Saffron* saffron, CachedGlyphNode* node, GlyphFont* font,
    const uint8_t* glyphs, int32_t count, const MATRIX& matrix, const fontengine::GlyphTransform& glyphMatrix,
    uint32_t colour, uint32_t flags)
{
    using namespace fontengine;
    // 1. A node with a player and a glyph render node.
    if (!saffron || !node || !node->contentPlayer || !font || !glyphs || count <= 0)
        return;
    if (!font->openFontEngine())
        return;
    // 2. GPU-composited text goes through its colour's contrast table.
    const int32_t contrastClass = node->gpuComposited ? brightnessClassOf(colour) : 0;
    const uint8_t* contrast = contrastClass ? contrastTable(contrastClass) : nullptr;
    // 3. Only unsheared, unrotated-or-quarter-turned matrices are cached.
    const bool cacheable = glyphMatrix.a == 0 || glyphMatrix.b == 0;
    const uint32_t wholePixel = flags & kWholePixel;
    const uint32_t identity = fontDefinitionHash(font, node->contentPlayer);
    // The player's version fills the upper half and the content version the lower; the mask keeps
    // a large or negative content version out of the upper half.
    const uint32_t version = uint32_t(node->contentPlayer->currentQMVVersion()) << 16
        | (uint32_t(node->contentVersion) & 0xFFFF);
    const bool floatMatrix = matrix.isFloat();
    const double ma = floatMatrix ? matrix.fa() : matrix.a / 65536.0;
    const double mb = floatMatrix ? matrix.fb() : matrix.b / 65536.0;
    const double mc = floatMatrix ? matrix.fc() : matrix.c / 65536.0;
    const double md = floatMatrix ? matrix.fd() : matrix.d / 65536.0;

    // Held for the whole run: the position a lookup returns must still be good at the insertion,
    // and a found bitmap must survive until it is retained.
    std::lock_guard<std::recursive_mutex> hold(saffron->m_glyphLock);
    GlyphCache* cache = cacheable ? saffron->bitmapCache() : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = glyphs + size_t(i) * 12;
        int32_t x, y;
        uint16_t glyph;
        // Copied bytewise because the records need not be aligned for 32-bit reads.
        std::memcpy(&x, entry, 4);
        std::memcpy(&y, entry + 4, 4);
        std::memcpy(&glyph, entry + 8, 2);
        // 4. The position in 16.16 device pixels, quantised to quarter
        // pixels (whole pixels on the axis the flag snaps).
        const double lx = double(x) * 32;
        const double ly = double(y) * 32;
        const double dx = ma * lx + mc * ly + matrix.tx;
        const double dy = mb * lx + md * ly + matrix.ty;
        // Clamped before the cast, since converting a double that is out of range is undefined; a
        // NaN or infinite position becomes 0.
        const int32_t px = saturate(std::isfinite(dx) ? int64_t(std::clamp(dx, -2e9, 2e9)) : 0);
        const int32_t py = saturate(std::isfinite(dy) ? int64_t(std::clamp(dy, -2e9, 2e9)) : 0);
        // Rounds to the nearest quarter, with ties going up in x and down in y: 1.125 becomes 1.25
        // in x but 1.0 in y.
        int32_t qx = saturate((int64_t(px) + 0x2000) & ~int64_t(0x3FFF));
        int32_t qy = saturate((int64_t(py) + 0x1FFF) & ~int64_t(0x3FFF));
        // Starts again from px, not from qx, to avoid rounding twice: 0.375 would first become 0.5
        // and then 1, while directly it gives 0.
        if (glyphMatrix.b != 0 && glyphMatrix.a == 0 && wholePixel)
            qx = saturate((int64_t(px) + 0x8000) & ~int64_t(0xFFFF));
        if (glyphMatrix.b == 0 && wholePixel)
            qy = saturate((int64_t(py) + 0x7FFF) & ~int64_t(0xFFFF));

        // Only the fractions of the position enter the key, so a glyph at 3.25 and at 10.25 shares
        // one bitmap, with at most 16 variants per glyph and matrix. The glyph matrix's own
        // translation is left out because it is overwritten before drawing.
        const uint32_t key[kBitmapKeyWords] = { 0x10000u | wholePixel, identity, glyph,
            (uint32_t(qx) & 0xFFFF) << 16 | (uint32_t(qy) & 0xC000), uint32_t(glyphMatrix.a),
            uint32_t(glyphMatrix.b), uint32_t(glyphMatrix.c), uint32_t(glyphMatrix.d),
            uint32_t(contrastClass), version, 0 };
        CoverageBitmap* bitmap = nullptr;
        GlyphCache::Position position = nullptr;
        if (cache) {
            bool found = false;
            bitmap = static_cast<CoverageBitmap*>(
                GlyphCache::lookup(cache, key, true, &found, saffron->now, &position));
        }
        bool ownReference = false;
        if (!bitmap) {
            // The engine draws the glyph at the position's fraction; the whole
            // pixels are added back when it is queued.
            GlyphTransform at = glyphMatrix;
            at.tx = qx & 0xFFFF;
            at.ty = qy & 0xFFFF;
            FontStatus status = 0;
            // This is the font's single scratch bitmap, overwritten by the next glyph drawn, so
            // its pixels are copied out below.
            GlyphBitmap& drawn = font->bitmap;
            glyphScalerGetBitmap(font->scaler, &status, glyph, &at, &drawn);
            // An empty glyph without pixels is not an error; it is queued with zero width or
            // height.
            if (status || drawn.width < 0 || drawn.height < 0 || (drawn.width && !drawn.pixels))
                continue;
            bitmap = CoverageBitmap::create(
                CoverageBitmap::kCoverage, uint32_t(drawn.width), uint32_t(drawn.height), 12);
            if (!bitmap)
                continue;
            copyGlyphCoverage(drawn, bitmap, contrast);
            bitmap->info[0] = uint32_t(drawn.left);
            bitmap->info[1] = uint32_t(drawn.bottom);
            // A successful insertion makes the creation reference the cache's.
            ownReference = !cache || GlyphCache::insert(cache, position, key, bitmap, saffron->now) != 0;
        }
        CachedGlyphItem item {};
        // The bitmap's offsets are signed, hence the cast back from info. With y upwards, a bottom
        // of -3, a whole-pixel y of 10 and a height of 12 give top -19 and bottom -7 with y
        // downwards.
        item.left = saturate(int64_t(int32_t(bitmap->info[0])) + wholePixels(qx));
        item.right = saturate(int64_t(item.left) + bitmap->width);
        item.top = saturate(-(int64_t(int32_t(bitmap->info[1])) + wholePixels(qy) + bitmap->height));
        item.bottom = saturate(int64_t(item.top) + bitmap->height);
        item.bitmap = bitmap;
        item.glyph = glyph;
        item.x = x;
        item.y = y;
        bitmap->retain();
        node->items.push_back(item);
        // A bitmap no cache keeps lives only as long as its queued glyph.
        if (ownReference)
            CoverageBitmap::release(bitmap);
    }
}

// Prepares the run that takes the cached glyphs. A GPU run is only given its renderer and context,
// leaving the node alone; otherwise a new glyph fill goes to the head of the node's colours, with
// edges over the area. Null means there is nothing to paint into, which queueCachedGlyphs accepts.
GlyphRunFill* Saffron::beginCachedGlyphNode(Saffron* saffron, SObject* node, const CachedGlyphNode& cached,
    const SRECT& area, int32_t rasterScale, GlyphRunFill* gpuRun)
{
    if (!saffron || !node)
        return nullptr;
    const GlyphRunContext context { cached.contentPlayer, cached.contentVersion, cached.gpuComposited };
    if (gpuRun) {
        gpuRun->setRenderer(saffron);
        gpuRun->setContext(context);
        return gpuRun;
    }
    // Without the raster's record table the node could not free the fill.
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || area.isEmpty())
        return nullptr;
    RenderTarget* target = node->renderTarget();
    ScanlineRasterizer* raster = target && target->pixelSurface() ? target->raster() : nullptr;
    RColor* colour = hooks->newColor(raster, node->colors);
    colour->setType(RColor::kGlyphGrey);
    colour->raster = raster;
    GlyphRunFill* run = colour->glyphRun();
    run->setRenderer(saffron);
    run->setContext(context);
    node->colors = colour;
    // Both helpers move outwards to multiples of 4: -5 goes down to -8 and up to -4. The upper
    // limit is itself a multiple of 4, so clamping keeps the alignment.
    const auto down
        = [](int32_t v) { return int32_t(std::max<int64_t>(int64_t(v) & ~int64_t(3), INT32_MIN)); };
    const auto up = [](int32_t v) {
        return int32_t(std::min<int64_t>((int64_t(v) + 3) & ~int64_t(3), INT32_MAX & ~3));
    };
    SRECT snapped;
    snapped.xmin = down(area.xmin);
    snapped.ymin = down(area.ymin);
    snapped.xmax = up(area.xmax);
    snapped.ymax = up(area.ymax);
    addTransformedRectEdges(snapped, MATRIX {}, rasterScale, colour, nullptr, cached.contentVersion,
        node->displayList(), cached.contentPlayer, &node->edges);
    if (raster && raster->surface())
        colour->buildCache(raster);
    return run;
}

// Moves the queued glyphs into the run and leaves the node's queue empty. Without a run they are
// dropped, so they cannot turn up in a later draw.
void Saffron::queueCachedGlyphs(CachedGlyphNode* cached, GlyphRunFill* run, uint32_t colour)
{
    if (!cached)
        return;
    if (!run) {
        cached->clear();
        return;
    }
    // The raster blends premultiplied colours; the GPU's atlas takes them
    // as they are.
    uint32_t shown = colour;
    // 0x80FF8000 becomes 0x80804000: red is 255 * 129 / 256 = 128 and green 128 * 129 / 256 = 64.
    // Full alpha would scale by 256 / 256, so skipping it changes nothing.
    if (!cached->gpuComposited && (colour >> 24) < 255) {
        const uint32_t alpha = colour >> 24;
        const auto scaled
            = [&](int shift) { return (((colour >> shift) & 0xFF) * (alpha + 1) >> 8) << shift; };
        shown = alpha << 24 | scaled(16) | scaled(8) | scaled(0);
    }
    for (CachedGlyphItem& queued : cached->items) {
        GlyphDrawItem item;
        item.top = queued.top;
        item.bottom = queued.bottom;
        item.colour = shown;
        item.glyphCode = queued.glyph;
        item.bitmap = queued.bitmap;
        item.left = queued.left;
        item.right = queued.right;
        item.bitmapTop = queued.top;
        item.bitmapBottom = queued.bottom;
        // Taken from the colour as given, not from the premultiplied one, so that scaling by alpha
        // does not shift the class.
        item.luminanceClass = uint8_t(brightnessClassOf(colour));
        // Must follow the copy into item above; clearing the pointer leaves the reference with one
        // owner when the queue is emptied.
        queued.bitmap = nullptr; // the run holds the reference now
        run->addRenderedGlyph(item);
    }
    cached->items.clear();
}
