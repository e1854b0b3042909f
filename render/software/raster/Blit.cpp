// render/software/raster/Blit.cpp
#include "render/software/raster/Blit.h"

#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/BlitSpans.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/PixelOps.h"
#include "runtime/gc/FatalErrors.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Must be the same number in registerBackgroundJob and startJob, and distinct from kBlitJob: each
// runner casts its void pointer to its own band type, so a mix-up would read one struct as the
// other.
constexpr int kColorTransformJob = 3;
constexpr int kBlitJob = 4;
// Both the length of the workers arrays and the count passed to reserveThreads, so the two cannot
// drift apart. With the calling thread's own band that allows up to 16 bands.
constexpr int32_t kMaxWorkers = 15;

// Brings a 64-bit sum back to 32 bits by pinning it to the nearest limit. 2147483000 + 1000
// becomes 2147483647, still far to the right, where a wrapped sum would turn negative and land
// left of the surface.
int32_t saturate(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rectangles that do not meet come out reversed rather than zeroed: 0..10 with 20..30 gives
// 20..10. Callers therefore test isEmpty before using the result as a size.
SurfaceRect intersect(const SurfaceRect& a, const SurfaceRect& b)
{
    return { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
        std::min(a.ymax, b.ymax) };
}

// One band of a blit, copied for each worker.
struct BlitBand {
    // Copied with its pointers, which stay borrowed: the locks taken on the surface or bitmap must
    // outlast the band's job.
    BlitSource src;
    PixelSurface* dst = nullptr;
    // Null for an unmasked blit; alphaRect is then not read.
    PixelSurface* alpha = nullptr;
    // The source, destination and mask rectangles must agree in size. Only dstRect is used to
    // count rows and pixels, so a smaller source or mask rectangle would be read past its edge.
    SurfaceRect srcRect;
    SurfaceRect dstRect;
    SurfaceRect alphaRect;
    bool replace = false;
};

constexpr int64_t kFetchLine = 64;
constexpr int32_t kRowsAhead = 3;

// Touches one address per 64 bytes, then the last byte, because a row need not start on a line
// boundary. With 100 bytes starting 60 into a line, the loop touches offsets 60 and 124, the first
// two lines; the last byte, at 159, lies in a third.
void fetchRow(const uint8_t* row, int64_t bytes)
{
    for (int64_t at = 0; at < bytes; at += kFetchLine)
        __builtin_prefetch(row + at);
    __builtin_prefetch(row + bytes - 1);
}

// Runs on workers and on the calling thread alike, so it takes no locks itself: blitPixels holds
// them around all bands. Bands write separate destination rows, which is what lets them run side
// by side.
void blitPixelBand(const BlitBand& band)
{
    const BlitTables& tables = blitTables();
    const uint32_t dstFormat = band.dst->format();
    // 1. A mask makes every source a premultiplied row.
    const uint32_t index = band.alpha ? 2 : band.src.format;
    // Keeps the indexes into the span and widen tables in range. It is also where a bitmap that
    // initFromBitmap gave format 3 stops, with nothing drawn.
    if (band.src.format > 2 || dstFormat > 2)
        return;
    // Three entries per destination format, one for each source format: destination 1 with source
    // 0 is entry 3, and the same destination with a mask is entry 5.
    BlitSpanFunction op = tables.spans[dstFormat * 3 + index];
    // Replacing matters only from premultiplied to premultiplied, where the row is copied instead
    // of blended. A masked row counts as premultiplied too, so it then overwrites the destination
    // with the masked pixels.
    if (band.replace && index == 2 && dstFormat == 2)
        op = blitSpanCopy32;
    if (!op || band.dstRect.isEmpty() || !band.dst->hasPixels() || !band.src.hasPixels())
        return;
    // 3. Each surface's first row, and the span to run.
    int32_t dstStride = 0, srcStride = 0, alphaStride = 0;
    uint8_t* dstRow = band.dst->pixelAddress(band.dstRect, &dstStride);
    const uint8_t* srcRow = band.src.pixelAddress(band.srcRect, &srcStride);
    if (!dstRow || !srcRow)
        return;
    const int32_t width = band.dstRect.xmax - band.dstRect.xmin;
    BlitSpanOp span;
    span.count = width;
    // Row and column are destination surface coordinates, not offsets in the band, so a span
    // function is told the same position for a pixel however the rows were shared out.
    span.row = band.dstRect.ymin;
    span.column = uint32_t(band.dstRect.xmin);
    // 4. Without alpha, copy row by row.
    if (!band.alpha) {
        // A cut from a larger sheet reads short runs far apart, which the
        // hardware's stream detection does not follow (each row of a wide
        // sheet starts on another page): the rows a few ahead are asked for
        // while this one is copied.
        const int64_t rowBytes = int64_t(width) * (band.src.format == 0 ? 2 : 4);
        // Only when the gap between rows exceeds one line. A run of 100 32-bit pixels takes 400
        // bytes, so the stride must be above 464; a source copied at its full width with a tight
        // stride goes without.
        const bool fetchAhead = srcStride > rowBytes + kFetchLine;
        for (int32_t y = band.dstRect.ymin; y < band.dstRect.ymax; ++y) {
            // The row asked for must still belong to the rectangle. With ymax 10, y = 6 fetches
            // row 9, the last one, and from y = 7 on nothing more is fetched.
            if (fetchAhead && band.dstRect.ymax - y > kRowsAhead)
                fetchRow(srcRow + int64_t(srcStride) * kRowsAhead, rowBytes);
            span.dst = dstRow;
            span.src = srcRow;
            op(span);
            dstRow += dstStride;
            srcRow += srcStride;
            ++span.row;
        }
        return;
    }
    // 5. Through a row buffer: widened, masked, then blended.
    const uint8_t* alphaRow = band.alpha->pixelAddress(band.alphaRect, &alphaStride);
    if (!alphaRow)
        return;
    // Decides once, for all rows, whether the mask is read as 32-bit pixels. A 16-bit mask must
    // not reach maskSpanByAlpha, which is handed 32-bit pixels.
    const bool maskHasAlpha = band.alpha->format() != kSurface16Opaque;
    // The byte size of width + 1 pixels must fit size_t. This can only trigger where size_t is 32
    // bits wide.
    if (uint64_t(width) + 1 > SIZE_MAX / sizeof(uint32_t))
        VHgc::abortTooLargeAllocation();
    // Local to the call, so bands running at the same time never share a row buffer.
    std::vector<uint32_t> buffer(static_cast<size_t>(width) + 1);
    BlitSpanOp widen;
    widen.count = width;
    widen.dst = buffer.data();
    for (int32_t y = band.dstRect.ymin; y < band.dstRect.ymax; ++y) {
        widen.src = srcRow;
        // Rewrites the buffer from the source for each row, before masking. The mask thus scales a
        // copy: the source stays unchanged and no row inherits the masking of the one before.
        tables.widen[band.src.format](widen);
        // A 16-bit mask is opaque everywhere: nothing to mask.
        if (maskHasAlpha)
            maskSpanByAlpha(buffer.data(), reinterpret_cast<const uint32_t*>(alphaRow), width);
        span.dst = dstRow;
        span.src = buffer.data();
        op(span);
        dstRow += dstStride;
        srcRow += srcStride;
        alphaRow += alphaStride;
        ++span.row;
    }
}

// The job entry point. The band is only borrowed, so its owner must keep it alive until waitForJob
// has returned.
void runBlitBand(void* data)
{
    blitPixelBand(*static_cast<const BlitBand*>(data));
}

// Cuts rows [ymin, ymax) of each rectangle into n + 1 bands of
// (rows / (n + 1)) rows, the last taking the rest.
SurfaceRect bandOf(const SurfaceRect& rect, int32_t band, int32_t bands, int32_t bandRows)
{
    SurfaceRect part = rect;
    // Ten rows from 0 in four bands have bandRows 2 and give 0..2, 2..4, 4..6 and 6..10. With
    // fewer rows than bands bandRows is 0: the leading bands are empty and return early, and the
    // last one does all the work.
    part.ymin = rect.ymin + band * bandRows;
    if (band + 1 < bands)
        part.ymax = part.ymin + bandRows;
    return part;
}

// Holds a slice of the caller's rectangle before clipping; each band clips its own slice to the
// surface.
struct ColorTransformBand {
    PixelSurface* surface = nullptr;
    SurfaceRect rect;
    ColorTransform cx;
};

void applyColorTransformBand(const ColorTransformBand& band)
{
    PixelSurface* surface = band.surface;
    // 1. Clip to the surface; 16-bit surfaces are left alone.
    const SurfaceRect rect = intersect(band.rect, { 0, surface->width(), 0, surface->height() });
    // Also ends bands that fall wholly outside the surface, which happens when the caller's
    // rectangle reaches past it.
    if (rect.isEmpty() || surface->format() == kSurface16Opaque)
        return;
    int32_t stride = 0;
    uint8_t* row = surface->pixelAddress(rect, &stride);
    if (!row)
        return;
    const int32_t width = rect.xmax - rect.xmin;
    const ColorTransform& cx = band.cx;
    // 2. Alpha only: every lane times the multiplier.
    if (cx.redMultiplier == 256 && cx.greenMultiplier == 256 && cx.blueMultiplier == 256 && cx.redOffset == 0
        && cx.greenOffset == 0 && cx.blueOffset == 0 && cx.alphaOffset == 0) {
        // Held to 0..256, where 256 leaves a lane unchanged. A larger factor could carry out of
        // one 8-bit lane into the next in the packed multiplication below.
        const uint32_t m = uint32_t(std::clamp<int32_t>(cx.alphaMultiplier, 0, 256));
        for (int32_t y = rect.ymin; y < rect.ymax; ++y, row += stride) {
            auto* pixels = reinterpret_cast<uint32_t*>(row);
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = pixels[x];
                // Two lanes per multiplication. The low pair is multiplied and shifted back down;
                // the high pair is shifted down first, so its product already lands in place. With
                // m = 128, 0x80402010 gives 0x00200008 and 0x40001000, together 0x40201008: each
                // lane halved.
                pixels[x]
                    = (((p & 0x00FF00FF) * m >> 8) & 0x00FF00FF) | (((p >> 8) & 0x00FF00FF) * m & 0xFF00FF00);
            }
        }
        return;
    }
    // 3. Through a colour table; transparent pixels stay transparent.
    ColourTable table;
    if (isAlphaScaleOnly(cx)) {
        fillColourTable(cx, &table, 3);
    } else {
        // True when the transform cannot lower alpha and the surface is not premultiplied. A
        // multiplier of 256 with offset 10 qualifies on an opaque surface; 255 does not.
        const bool keepsAlpha = cx.alphaMultiplier >= 256 && cx.alphaOffset >= 0
            && surface->format() != kSurface32Premultiplied;
        fillColourTable(cx, &table, keepsAlpha ? 0 : 1);
        // Has to follow the fill, which would overwrite it. Without it a positive alpha offset,
        // say 40, would lift alpha 0 to 40 and make empty pixels visible.
        table.maps[3][0] = 0;
    }
    if (uint64_t(width) * sizeof(IPixel) > UINT32_MAX)
        VHgc::abortTooLargeAllocation();
    // One row of intermediate pixels, reused for each row of the band and private to it.
    std::vector<IPixel> buffer(static_cast<size_t>(width));
    for (int32_t y = rect.ymin; y < rect.ymax; ++y, row += stride) {
        auto* pixels = reinterpret_cast<uint32_t*>(row);
        // The row is unpacked whole, mapped in the buffer and packed back over the same pixels, so
        // the surface is changed in place.
        unpackPixels(pixels, buffer.data(), width);
        applyColourTable(table, buffer.data(), width);
        packPixels(buffer.data(), pixels, width);
    }
}

void runColorTransformBand(void* data)
{
    applyColorTransformBand(*static_cast<const ColorTransformBand*>(data));
}

// Both types list xmin, xmax, ymin, ymax in that order; the conversion exists for rectMapEdges,
// which works on SRECT.
SRECT toSRECT(const SurfaceRect& r)
{
    return { r.xmin, r.xmax, r.ymin, r.ymax };
}

SurfaceRect fromSRECT(const SRECT& r)
{
    return { r.xmin, r.xmax, r.ymin, r.ymax };
}

// The maxima are exclusive, so xmax equal to width is still inside. Emptiness is not tested here.
bool inside(const SurfaceRect& r, int32_t width, int32_t height)
{
    return r.xmin >= 0 && r.ymin >= 0 && r.xmax <= width && r.ymax <= height;
}

} // namespace

// Takes no lock: blitPixels locks a surface source itself. A null surface gets size 0 by 0, which
// clipping then rejects.
void BlitSource::initFromSurface(PixelSurface* from)
{
    surface = from;
    bitmap = nullptr;
    width = from ? from->width() : 0;
    height = from ? from->height() : 0;
    format = from ? from->format() : 0;
}

// Locks the bitmap and leaves it locked, so each call with a bitmap needs a matching release()
// once the blits from it are done.
void BlitSource::initFromBitmap(SBitmapCore* from)
{
    surface = nullptr;
    bitmap = from;
    width = height = 0;
    format = 2;
    if (!from)
        return;
    from->lockBits(false);
    width = from->getWidth();
    height = from->getHeight();
    if (from->format() == SBitmapCore::kFormat16)
        format = 0;
    else if (from->format() == SBitmapCore::kFormat32)
        format = from->isTransparent() ? 2 : 1;
    else
        format = 3; // no span function reads other bitmap formats
}

// Clearing the pointer makes a second call do nothing instead of unlocking twice. A surface source
// is not touched.
void BlitSource::release()
{
    if (bitmap)
        bitmap->unlockBits();
    bitmap = nullptr;
}

bool BlitSource::hasPixels() const
{
    if (surface)
        return surface->hasPixels();
    return bitmap && bitmap->publishedPixels();
}

// For a 32-bit bitmap with 256 bytes per row, a rectangle starting at x 10, y 3 begins 3 * 256 +
// 10 * 4 = 808 bytes in. The products are 64-bit so that large bitmaps do not overflow, and the
// bitmap's pixels must stay locked while the address is in use.
const uint8_t* BlitSource::pixelAddress(const SurfaceRect& rect, int32_t* stride) const
{
    if (surface)
        return surface->pixelAddress(rect, stride);
    if (!bitmap || !bitmap->publishedPixels())
        return nullptr;
    *stride = bitmap->rowBytes();
    return bitmap->publishedPixels() + int64_t(*stride) * rect.ymin
        + int64_t(bitsPerPixelOfFormat(bitmap->format()) / 8) * rect.xmin;
}

// Source x -10..40 of a 100-wide source, sent to x 5 of a 30-wide destination: the source clips to
// 0..40, which lands on 15..55 since the 10 lost pixels still count. The destination clips that to
// 15..30, and the 25 pixels cut there bring the source to 0..15.
bool clipBlitRects(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
    const SurfaceRect& srcRect, SPOINT dstPoint, SurfaceRect* src, SurfaceRect* dst)
{
    // 1. Normalise the source rectangle and clip it to the source.
    const SurfaceRect whole { std::min(srcRect.xmin, srcRect.xmax), std::max(srcRect.xmin, srcRect.xmax),
        std::min(srcRect.ymin, srcRect.ymax), std::max(srcRect.ymin, srcRect.ymax) };
    SurfaceRect s = intersect(whole, { 0, srcWidth, 0, srcHeight });
    if (s.isEmpty())
        return false;
    // 2. Where it lands on the destination.
    SurfaceRect d { saturate(int64_t(dstPoint.x) + s.xmin - whole.xmin),
        saturate(int64_t(dstPoint.x) + s.xmax - whole.xmin),
        saturate(int64_t(dstPoint.y) + s.ymin - whole.ymin),
        saturate(int64_t(dstPoint.y) + s.ymax - whole.ymin) };
    // 3. Clip that to the destination, trimming the source to match.
    const SurfaceRect clipped = intersect(d, { 0, dstWidth, 0, dstHeight });
    // Each source edge moves by what its destination edge lost, so pixels keep their pairing one
    // to one.
    s.xmin = saturate(int64_t(s.xmin) + clipped.xmin - d.xmin);
    s.xmax = saturate(int64_t(s.xmax) - (int64_t(d.xmax) - clipped.xmax));
    s.ymin = saturate(int64_t(s.ymin) + clipped.ymin - d.ymin);
    s.ymax = saturate(int64_t(s.ymax) - (int64_t(d.ymax) - clipped.ymax));
    // 4. Hand back both rectangles, which must agree in size.
    *src = s;
    *dst = clipped;
    // Saturated edges can leave the two sizes different, and the span loops rely on equal sizes,
    // so such a pair is refused.
    return !s.isEmpty() && !clipped.isEmpty() && s.xmax - s.xmin == clipped.xmax - clipped.xmin
        && s.ymax - s.ymin == clipped.ymax - clipped.ymin;
}

// Reads and writes both rectangles: they may already be changed when it answers false. Unlike
// clipBlitRects it does not swap the edges of a reversed source.
bool clipCopyRects(int32_t srcWidth, int32_t srcHeight, const PixelSurface* surface, SurfaceRect* srcRect,
    SurfaceRect* dstRect)
{
    if (!surface)
        return false;
    const SRECT src = toSRECT(*srcRect);
    const SRECT srcClipped = toSRECT(intersect(*srcRect, { 0, srcWidth, 0, srcHeight }));
    SRECT dst = toSRECT(*dstRect);
    rectMapEdges(&dst, src, srcClipped);
    const SRECT dstClipped
        = toSRECT(intersect(fromSRECT(dst), { 0, surface->width(), 0, surface->height() }));
    SRECT srcFinal = srcClipped;
    // Measured from the destination as already adjusted for the source clip, not from the caller's
    // rectangle; otherwise the first clip would be counted twice.
    rectMapEdges(&srcFinal, dst, dstClipped);
    *srcRect = fromSRECT(srcFinal);
    *dstRect = fromSRECT(dstClipped);
    // The remapping wraps in 32 bits: rectangles of extreme size could land
    // outside their surfaces, so the result is checked, not assumed.
    return !srcRect->isEmpty() && !dstRect->isEmpty()
        && srcRect->xmax - srcRect->xmin == dstRect->xmax - dstRect->xmin
        && srcRect->ymax - srcRect->ymin == dstRect->ymax - dstRect->ymin
        && inside(*srcRect, srcWidth, srcHeight) && inside(*dstRect, surface->width(), surface->height());
}

// Narrows two clips of one source, one made against the destination and one against the mask, to
// their common part. Source 0..50 to 10..60 and mask source 20..80 to 0..60 become source 20..50,
// destination 30..60 and mask 0..30, each 30 wide. Each source must match its own destination in
// size on entry.
bool alignBlitRects(SurfaceRect* src, SurfaceRect* dst, SurfaceRect* alphaSrc, SurfaceRect* alphaDst)
{
    // Each edge: the source that reaches less far moves the other, and the
    // other's destination follows.
    auto raise = [](int32_t& a, int32_t& b, int32_t& aDst, int32_t& bDst) {
        if (a < b) {
            aDst += b - a;
            a = b;
        } else {
            bDst += a - b;
            b = a;
        }
    };
    auto lower = [](int32_t& a, int32_t& b, int32_t& aDst, int32_t& bDst) {
        if (a > b) {
            aDst -= a - b;
            a = b;
        } else {
            bDst -= b - a;
            b = a;
        }
    };
    raise(src->xmin, alphaSrc->xmin, dst->xmin, alphaDst->xmin);
    lower(src->xmax, alphaSrc->xmax, dst->xmax, alphaDst->xmax);
    raise(src->ymin, alphaSrc->ymin, dst->ymin, alphaDst->ymin);
    lower(src->ymax, alphaSrc->ymax, dst->ymax, alphaDst->ymax);
    // Clips with no source pixel in common leave reversed edges, which are reported here as
    // nothing to blit.
    return !src->isEmpty() && !dst->isEmpty() && !alphaSrc->isEmpty() && !alphaDst->isEmpty();
}

// A bitmap source must already be locked by initFromBitmap. True means that an area was left after
// clipping and all locks were taken, not that a span function existed for the formats. dstRectOut
// is written before locking, so it can be set even when the answer is false.
bool blitPixels(BlitSource& src, PixelSurface* dst, const SurfaceRect& srcRect, SPOINT dstPoint,
    PixelSurface* alpha, const SPOINT* alphaPoint, bool replace, SurfaceRect* dstRectOut,
    BackgroundThreadManager* threads)
{
    // Comes before any job starts, since the workers read the same tables.
    installBlitSpanFunctions();
    // 1. Pixels a GPU texture backs are copied as they are: the backing
    // takes them whole.
    IGPUCompositing* backing = dst && (dst->flags() & kBlitGpuBacked) ? dst->gpuCompositing() : nullptr;
    if (backing)
        replace = true;
    // 2. Nothing to blit, or nothing left once clipped.
    if (!dst || srcRect.isEmpty())
        return false;
    BlitBand band;
    band.src = src;
    band.dst = dst;
    band.replace = replace;
    if (!clipBlitRects(src.width, src.height, dst->width(), dst->height(), srcRect, dstPoint, &band.srcRect,
            &band.dstRect))
        return false;
    // A mask without a position or without pixels is ignored and the blit goes ahead unmasked. A
    // mask that is used but does not overlap the area ends the call instead.
    if (alpha && alphaPoint && alpha->hasPixels()) {
        SurfaceRect alphaSrc;
        if (!clipBlitRects(src.width, src.height, alpha->width(), alpha->height(), srcRect, *alphaPoint,
                &alphaSrc, &band.alphaRect)
            || !alignBlitRects(&band.srcRect, &band.dstRect, &alphaSrc, &band.alphaRect))
            return false;
        band.alpha = alpha;
    }
    // 3. Report the destination area.
    if (dstRectOut)
        *dstRectOut = band.dstRect;
    // 4. Lock the surfaces.
    if (src.surface && !src.surface->lock(&band.srcRect))
        return false;
    // Every failure from here on gives back the locks taken before it, so a false return leaves
    // none held.
    if (!dst->lock(&band.dstRect)) {
        if (src.surface)
            src.surface->unlock();
        return false;
    }
    if (band.alpha && !band.alpha->lock(&band.alphaRect)) {
        dst->unlock();
        if (src.surface)
            src.surface->unlock();
        return false;
    }
    // 5. Share the rows out among reserved workers and this thread.
    BackgroundThread* workers[kMaxWorkers] = {};
    int32_t reserved = 0;
    const int32_t rows = band.dstRect.ymax - band.dstRect.ymin;
    if (threads && blitWantsWorkers(band.dstRect.xmax - band.dstRect.xmin, rows)) {
        registerBackgroundJob(kBlitJob, runBlitBand);
        // May reserve no worker at all; reserved then stays 0 and the single band runs on this
        // thread.
        reserved = threads->reserveThreads(kMaxWorkers, workers, true);
    }
    const int32_t bands = reserved + 1;
    const int32_t bandRows = rows / bands;
    // Sized once and not resized afterwards, because the workers hold pointers to its elements.
    std::vector<BlitBand> parts(static_cast<size_t>(bands), band);
    for (int32_t i = 0; i < bands; ++i) {
        // All three rectangles are cut with the same band height, which keeps source, destination
        // and mask rows together. 102 rows with three workers make bands of 25, 25, 25 and 27.
        parts[size_t(i)].srcRect = bandOf(band.srcRect, i, bands, bandRows);
        parts[size_t(i)].dstRect = bandOf(band.dstRect, i, bands, bandRows);
        parts[size_t(i)].alphaRect = bandOf(band.alphaRect, i, bands, bandRows);
    }
    for (int32_t i = 0; i < reserved; ++i)
        workers[i]->startJob(kBlitJob, &parts[size_t(i)]);
    // The last band, which also carries the leftover rows, runs here while the workers do theirs.
    blitPixelBand(parts[size_t(reserved)]);
    // Has to finish before the unlocks and before parts goes away: until then workers use both the
    // pixels and their bands.
    for (int32_t i = 0; i < reserved; ++i)
        workers[i]->waitForJob();
    // 6. Unlock.
    if (band.alpha)
        band.alpha->unlock();
    dst->unlock();
    if (src.surface)
        src.surface->unlock();
    // The backing's copy of the rectangle is stale now.
    if (backing)
        backing->presentRect(band.dstRect, 0);
    return true;
}

// Does nothing when cx.flags is 0, whatever the multipliers hold. The lock is the last condition
// tested, so no early return leaves the surface locked.
void applyColorTransformToSurface(PixelSurface* surface, const SurfaceRect& rect, const ColorTransform& cx,
    BackgroundThreadManager* threads)
{
    // 1. Only a real transform, on a surface with pixels, once locked.
    if (!surface || cx.flags == 0 || !surface->hasPixels() || !surface->lock(&rect))
        return;
    // 2. No size threshold: a colour transform is worth sharing out.
    BackgroundThread* workers[kMaxWorkers] = {};
    int32_t reserved = 0;
    if (threads) {
        registerBackgroundJob(kColorTransformJob, runColorTransformBand);
        reserved = threads->reserveThreads(kMaxWorkers, workers, true);
    }
    const int32_t bands = reserved + 1;
    // Counted from the unclipped rectangle. If it reaches past the surface, some bands have little
    // or nothing to do, but the pixels covered are the same.
    const int32_t bandRows = (rect.ymax - rect.ymin) / bands;
    std::vector<ColorTransformBand> parts(static_cast<size_t>(bands));
    for (int32_t i = 0; i < bands; ++i)
        parts[size_t(i)] = { surface, bandOf(rect, i, bands, bandRows), cx };
    for (int32_t i = 0; i < reserved; ++i)
        workers[i]->startJob(kColorTransformJob, &parts[size_t(i)]);
    applyColorTransformBand(parts[size_t(reserved)]);
    for (int32_t i = 0; i < reserved; ++i)
        workers[i]->waitForJob();
    surface->unlock();
}

// Null stands for several outcomes: unequal sizes, a 16-bit surface, a failed lock or allocation,
// and surfaces that are equal. The caller cannot tell them apart.
std::unique_ptr<MemoryPixelSurface> compareBitmaps(PixelSurface* a, PixelSurface* b)
{
    // 1. Two surfaces of one size with 32-bit pixels, both locked.
    if (!a || !b || a->width() != b->width() || a->height() != b->height())
        return nullptr;
    if (!a->hasPixels() || !b->hasPixels() || a->format() == kSurface16Opaque
        || b->format() == kSurface16Opaque)
        return nullptr;
    if (!a->lock(nullptr))
        return nullptr;
    if (!b->lock(nullptr)) {
        a->unlock();
        return nullptr;
    }
    std::unique_ptr<MemoryPixelSurface> result;
    uint8_t* out = nullptr;
    int32_t outStride = 0;
    const int32_t width = a->width();
    for (int32_t y = 0; y < a->height(); ++y) {
        const SurfaceRect row { 0, width, y, y + 1 };
        int32_t strideA = 0, strideB = 0;
        const auto* pa = reinterpret_cast<const uint32_t*>(a->pixelAddress(row, &strideA));
        const auto* pb = reinterpret_cast<const uint32_t*>(b->pixelAddress(row, &strideB));
        // Ends the comparison but keeps the differences found so far, and still passes through the
        // unlocks below.
        if (!pa || !pb)
            break;
        for (int32_t x = 0; x < width; ++x) {
            // 2. Equal pixels (opaque ones read with full alpha) make no difference.
            uint32_t t = pa[x] | (a->format() == kSurface32Opaque ? 0xFF000000u : 0);
            // The top byte of an opaque pixel carries no meaning, so it is forced to full;
            // otherwise stray values there would count as differences.
            uint32_t u = pb[x] | (b->format() == kSurface32Opaque ? 0xFF000000u : 0);
            if (t == u)
                continue;
            // 3. The result surface, made at the first difference.
            if (!result) {
                result = std::make_unique<MemoryPixelSurface>(
                    a->owner(), a->ownerLock(), width, a->height(), kSurface32Premultiplied);
                if (!result->hasPixels() || !result->lock(nullptr)) {
                    // Dropped before the two inputs are unlocked and null is returned, so a failed
                    // result is not mistaken for a difference image.
                    result.reset();
                    b->unlock();
                    a->unlock();
                    return nullptr;
                }
                out = result->getPixels();
                outStride = result->getRowBytes();
            }
            if (a->format() == kSurface32Premultiplied)
                t = unpremultiplyPixel(t);
            if (b->format() == kSurface32Premultiplied)
                u = unpremultiplyPixel(u);
            // 4. The colour difference per channel, or else the alpha difference over white.
            uint32_t diff;
            // Colour takes precedence: a pixel that differs in both colour and alpha shows only
            // its colour difference, at full alpha.
            if ((t & 0x00FFFFFF) != (u & 0x00FFFFFF)) {
                diff = 0xFF000000u;
                // Each channel wraps modulo 256 on its own, with no borrow from its neighbour:
                // 0x10 against 0x30 gives 0xE0, not a distance of 0x20.
                for (int shift = 0; shift < 24; shift += 8)
                    diff |= (((t >> shift) - (u >> shift)) & 0xFF) << shift;
            } else {
                // The alpha difference wraps the same way: 0x80 against 0xFF gives 0x81FFFFFF.
                diff = ((((t >> 24) - (u >> 24)) & 0xFF) << 24) | 0x00FFFFFFu;
            }
            reinterpret_cast<uint32_t*>(out + ptrdiff_t(y) * outStride)[x] = diff;
        }
    }
    if (result)
        result->unlock();
    // 5. Unlock and return the result, none when the surfaces are equal.
    b->unlock();
    a->unlock();
    return result;
}
