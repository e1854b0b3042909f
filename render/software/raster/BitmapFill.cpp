// render/software/raster/BitmapFill.cpp
#include "render/software/raster/BitmapFill.h"

#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/FrameSource.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/FillChunks.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int32_t nearestInt(double v)
{
    return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX)));
}

// sqrt(p^2 + q^2) of two 16.16 values, the squares in 64 bits.
double length(int32_t p, int32_t q)
{
    return std::sqrt(double(int64_t(p) * p + int64_t(q) * q));
}

bool nearIdentity(const BitmapMatrix& m)
{
    const int32_t a = std::abs(m.a);
    return a >= 65521 && a <= 65552 && m.b == 0 && m.c == 0;
}

int32_t wrap(int64_t value, int64_t period)
{
    const int64_t r = value % period;
    return int32_t(r < 0 ? r + period : r);
}

// Pixels of a run whose positions stay in [0, period) from p by step.
int64_t stepsInside(int64_t p, int64_t step, int64_t period, int64_t limit)
{
    if (step == 0)
        return limit;
    const int64_t room = step > 0 ? (period - 1 - p) / step : p / -step;
    return std::min(limit, room + 1);
}

void transparentFallback(RColor* fill)
{
    fill->setSolid(nullptr, 0, 0, 0, 0);
    fill->buildCache(fill->raster);
}

BitmapFillData& dataOf(RColor* fill)
{
    return *static_cast<BitmapFillData*>(fill->kindData);
}

// A clamped single sample at (u, v): filtered for smoothing, else the
// fetcher's clamped pixel.
IPixel edgeSample(BitmapFillData& data, int32_t u, int32_t v)
{
    IPixel out = 0;
    if (data.smoothing())
        sampleBitmap(data.bitmap, u, v, &out, data.view);
    else
        data.bitmap->fetchPixel()(data.bitmap, u >> 16, v >> 16, &out);
    return out;
}

// The frame sources' scratch-row slot of the raster painting fill: 0 the
// calling thread, band i at i + 1.
int32_t frameSlot(const RColor* fill)
{
    return fill->raster ? std::max(fill->raster->bandIndex() + 1, 0) : 0;
}

bool inRange(const BitmapFillData& data, int32_t u, int32_t v, int32_t w, int32_t h)
{
    if (data.smoothing() && !(data.state & BitmapFillData::kWholePixels))
        return u > 0xFFFF && v > 0xFFFF && (u >> 16) < w - 1 && (v >> 16) < h - 1;
    return u >= 0 && v >= 0 && (u >> 16) < w && (v >> 16) < h;
}

// Produces the fill's pixels for [x0, x0 + n) of the current row, n at
// most kSpanChunk, with the colour table applied: edges of a clamped fill
// one at a time through the clamped sample, the interior (and every run of
// a repeated fill, cut where it would wrap) through the sampler.
void produce(RColor* fill, int32_t x0, int32_t n, IPixel* out)
{
    BitmapFillData& data = dataOf(fill);
    const int32_t w = data.bitmap->getWidth(), h = data.bitmap->getHeight();
    const int32_t y = fill->raster ? fill->raster->rowIndex() : 0;
    const BitmapMatrix& m = data.matrix;
    int64_t u = ((int64_t(m.a) * x0 + int64_t(m.c) * y)) + m.tx;
    int64_t v = ((int64_t(m.b) * x0 + int64_t(m.d) * y)) + m.ty;
    if (data.state & BitmapFillData::kAddOffsets) {
        u += data.offsets[0];
        v += data.offsets[1];
    }
    if (w <= 0 || h <= 0) {
        std::fill(out, out + n, IPixel(0));
        return;
    }
    const int32_t slot = frameSlot(fill);
    auto sample = [&](int32_t* su, int32_t* sv, int32_t count, IPixel* to) {
        if (data.frameSampler)
            data.frameSampler(data, slot, su, sv, count, to);
        else
            data.sampler(data, su, sv, count, to);
    };
    if (data.clamps()) {
        int32_t first = 0, last = n;
        auto at = [&](int32_t i, int64_t base, int32_t step) {
            return int32_t(std::clamp<int64_t>(base + int64_t(i) * step, INT32_MIN, INT32_MAX));
        };
        while (first < last && !inRange(data, at(first, u, m.a), at(first, v, m.b), w, h)) {
            out[first] = edgeSample(data, at(first, u, m.a), at(first, v, m.b));
            ++first;
        }
        while (last > first && !inRange(data, at(last - 1, u, m.a), at(last - 1, v, m.b), w, h)) {
            out[last - 1] = edgeSample(data, at(last - 1, u, m.a), at(last - 1, v, m.b));
            --last;
        }
        if (last > first) {
            int32_t pu = at(first, u, m.a), pv = at(first, v, m.b);
            sample(&pu, &pv, last - first, out + first);
        }
    } else {
        const int64_t periodU = int64_t(std::min(w, 32766)) << 16;
        const int64_t periodV = int64_t(std::min(h, 32766)) << 16;
        int64_t pu = wrap(u, periodU), pv = wrap(v, periodV);
        for (int32_t done = 0; done < n;) {
            const int64_t k
                = std::min(stepsInside(pu, m.a, periodU, n - done), stepsInside(pv, m.b, periodV, n - done));
            int32_t su = int32_t(pu), sv = int32_t(pv);
            sample(&su, &sv, int32_t(k), out + done);
            done += int32_t(k);
            pu = wrap(pu + k * m.a, periodU);
            pv = wrap(pv + k * m.b, periodV);
        }
    }
    if (data.colourTable)
        applyColourTable(*data.colourTable, out, n);
}

void bitmapPaint(RColor* fill, int32_t x0, int32_t x1, bool opaque)
{
    ScanlineRasterizer* raster = fill->raster;
    if (!raster || !raster->writeSpan())
        return;
    BitmapFillData& data = dataOf(fill);
    IPixel buffer[kSpanChunk];
    for (int32_t x = x0; x < x1;) {
        // A direct sampler writes a clamped fill's interior run straight
        // into the destination; a frame source's, the whole span at once.
        int32_t n = data.frameDirect ? x1 - x : std::min(x1 - x, kSpanChunk);
        uint8_t* row = raster->rowPixels();
        const uint32_t bytes = raster->pixelFormat() == 0 ? 2 : 4;
        if ((data.direct || data.frameDirect) && row && x >= 0 && data.clamps()) {
            const BitmapMatrix& m = data.matrix;
            const int32_t y = raster->rowIndex();
            int64_t u = int64_t(m.a) * x + int64_t(m.c) * y + m.tx,
                    v = int64_t(m.b) * x + int64_t(m.d) * y + m.ty;
            if (data.state & BitmapFillData::kAddOffsets) {
                u += data.offsets[0];
                v += data.offsets[1];
            }
            const int64_t ue = u + int64_t(n - 1) * m.a, ve = v + int64_t(n - 1) * m.b;
            const int32_t w = data.bitmap->getWidth(), h = data.bitmap->getHeight();
            auto fits = [&](int64_t p, int64_t q) {
                return p >= INT32_MIN && p <= INT32_MAX && q >= INT32_MIN && q <= INT32_MAX
                    && inRange(data, int32_t(p), int32_t(q), w, h);
            };
            uint8_t* first = row + size_t(x) * bytes;
            const bool withinMemory
                = !raster->pixelLimit() || first + size_t(n) * bytes <= raster->pixelLimit();
            if (fits(u, v) && fits(ue, ve) && withinMemory) {
                int32_t su = int32_t(u), sv = int32_t(v);
                if (data.frameDirect)
                    data.frameDirect(data, frameSlot(fill), &su, &sv, n, first);
                else
                    data.direct(data, &su, &sv, n, first);
                x += n;
                continue;
            }
        }
        n = std::min(n, kSpanChunk);
        produce(fill, x, n, buffer);
        raster->writeSpan()(raster, x, x + n, buffer, opaque);
        x += n;
    }
}

// The source words of an unscaled run [x0, x0 + n) of row y, or null when
// the run leaves the bitmap.
const uint32_t* unscaledSource(const BitmapFillData& data, int32_t x0, int32_t y, int32_t n)
{
    const BitmapMatrix& m = data.matrix;
    int64_t u = int64_t(m.a) * x0 + int64_t(m.c) * y + m.tx, v = int64_t(m.d) * y + m.ty;
    if (data.state & BitmapFillData::kAddOffsets) {
        u += data.offsets[0];
        v += data.offsets[1];
    }
    const int64_t column = u >> 16, row = v >> 16;
    const uint8_t* pixels = data.bitmap->publishedPixels();
    if (!pixels || column < 0 || row < 0 || column + n > data.bitmap->getWidth()
        || row >= data.bitmap->getHeight())
        return nullptr;
    return reinterpret_cast<const uint32_t*>(pixels + row * data.bitmap->rowBytes()) + column;
}

// A translucent unscaled 32-bit bitmap over the span: source pixels read
// directly when the run lies inside the bitmap.
void bitmapCompositeUnscaled(RColor* fill, int32_t x0, int32_t x1, IPixel* span)
{
    BitmapFillData& data = dataOf(fill);
    const int32_t y = fill->raster ? fill->raster->rowIndex() : 0;
    const uint32_t* src = fill->blendStack ? nullptr : unscaledSource(data, x0, y, x1 - x0);
    if (!src) {
        compositeInChunks<produce>(fill, x0, x1, span);
        return;
    }
    for (int32_t i = 0; i < x1 - x0; ++i) {
        const uint32_t s = src[i];
        const uint32_t alpha = s >> 24;
        if (alpha == 0)
            continue;
        span[i] = alpha == 255 ? unpackPixel(s) : sourceOver(unpackPixel(s), span[i]);
    }
}

// The steps i in [*first, *last) of p + i * step that lie in [lo, hi)
// (a side open when its flag says), within [0, n).
void stepsWithin(int64_t p, int64_t step, int64_t lo, int64_t hi, const bool (&open)[2], int32_t n,
    int32_t* first, int32_t* last)
{
    auto inside = [&](int64_t q) { return (open[0] || q >= lo) && (open[1] || q < hi); };
    if (step == 0) {
        if (!inside(p))
            *first = *last = 0;
        return;
    }
    // Walking down is walking up from the far end mirrored.
    const bool down = step < 0;
    const int64_t s = down ? -step : step;
    const int64_t q = down ? -p : p;
    const bool openLow = down ? open[1] : open[0], openHigh = down ? open[0] : open[1];
    // Mirrored, [lo, hi) becomes (-hi, -lo]: q + i s > -hi and <= -lo.
    auto stepsBelow = [&](int64_t limit, bool inclusive) -> int64_t {
        // The count of i >= 0 with q + i s < limit (or <= limit).
        const int64_t room = limit - q - (inclusive ? 0 : 1);
        return room < 0 ? 0 : room / s + 1;
    };
    int64_t from = 0, to = n;
    if (!openLow) {
        const int64_t below = down ? stepsBelow(-hi, true) : stepsBelow(lo, false);
        from = std::max<int64_t>(from, below);
    }
    if (!openHigh) {
        const int64_t below = down ? stepsBelow(-lo, true) : stepsBelow(hi, false);
        to = std::min<int64_t>(to, below);
    }
    *first = int32_t(std::clamp<int64_t>(std::max<int64_t>(from, *first), 0, n));
    *last = int32_t(std::clamp<int64_t>(std::min<int64_t>(to, *last), *first, n));
}

// The pixels [x0 + *first, x0 + *last) of the current row whose samples
// may read the ink, within [x0, x0 + n).
void inkColumns(RColor* fill, int32_t x0, int32_t n, int32_t* first, int32_t* last)
{
    const BitmapFillData& data = dataOf(fill);
    *first = *last = 0;
    if (data.inkEmpty || n <= 0)
        return;
    const BitmapMatrix& m = data.matrix;
    const int32_t y = fill->raster ? fill->raster->rowIndex() : 0;
    int64_t u = int64_t(m.a) * x0 + int64_t(m.c) * y + m.tx, v = int64_t(m.b) * x0 + int64_t(m.d) * y + m.ty;
    if (data.state & BitmapFillData::kAddOffsets) {
        u += data.offsets[0];
        v += data.offsets[1];
    }
    *last = n;
    stepsWithin(u, m.a, data.inkU[0], data.inkU[1], data.openU, n, first, last);
    stepsWithin(v, m.b, data.inkV[0], data.inkV[1], data.openV, n, first, last);
}

// The composite of a fill whose bitmap's ink is known: the pixels outside
// it sample 0, and source-over of 0 leaves the span as it is, so only the
// columns whose samples may reach the ink are composited.
void bitmapCompositeInked(RColor* fill, int32_t x0, int32_t x1, IPixel* span)
{
    BitmapFillData& data = dataOf(fill);
    // A blend group's modes may show 0 (or the fill is painted as opaque):
    // every pixel is composited.
    if (fill->blendStack || fill->compositing == 0) {
        data.inkedComposite(fill, x0, x1, span);
        return;
    }
    int32_t first = 0, last = 0;
    inkColumns(fill, x0, x1 - x0, &first, &last);
    if (first < last)
        data.inkedComposite(fill, x0 + first, x0 + last, span + first);
}

// Limits the fill's composite to its bitmap's ink when that is exact: a
// translucent fill of the bitmap itself (not a smaller level), whose colour
// table (if any) keeps 0 at 0.
void limitToInk(RColor* fill)
{
    BitmapFillData& data = dataOf(fill);
    data.inkLimited = false;
    BitmapRect ink;
    if (fill->compositing == 0 || data.bitmap != data.original || !data.bitmap->inkBound(&ink))
        return;
    if (data.colourTable) {
        IPixel zero = 0;
        applyColourTable(*data.colourTable, &zero, 1);
        if (zero != 0)
            return;
    }
    const int32_t w = data.bitmap->getWidth(), h = data.bitmap->getHeight();
    data.inkEmpty = ink.xmin > ink.xmax || ink.ymin > ink.ymax;
    if (!data.inkEmpty) {
        // A repeated fill wraps its samples: only an empty bitmap is limited.
        if (!data.clamps())
            return;
        // A sample reads its pixel, the next for smoothing, and for the box
        // filter every pixel up to a step further on; two more on each side
        // spare any rounding.
        const BitmapMatrix& m = data.matrix;
        const int64_t reachU = std::max(std::abs(int64_t(m.a)), std::abs(int64_t(m.c)));
        const int64_t reachV = std::max(std::abs(int64_t(m.b)), std::abs(int64_t(m.d)));
        const int64_t ru = 2 + (reachU >> 16) + 1, rv = 2 + (reachV >> 16) + 1;
        data.inkU[0] = (int64_t(ink.xmin) - ru) * 65536;
        data.inkU[1] = (int64_t(ink.xmax) + 1 + ru) * 65536;
        data.inkV[0] = (int64_t(ink.ymin) - rv) * 65536;
        data.inkV[1] = (int64_t(ink.ymax) + 1 + rv) * 65536;
        // A clamped fill repeats its edge pixels outward.
        data.openU[0] = ink.xmin <= 0;
        data.openU[1] = ink.xmax >= w - 1;
        data.openV[0] = ink.ymin <= 0;
        data.openV[1] = ink.ymax >= h - 1;
    }
    data.inkLimited = true;
    data.inkedComposite = fill->compositeSpan;
    fill->compositeSpan = bitmapCompositeInked;
}

void bitmapFetchPixel(RColor* fill, int32_t x)
{
    IPixel one = 0;
    int32_t first = 0, last = 1;
    if (dataOf(fill).inkLimited)
        inkColumns(fill, x, 1, &first, &last);
    if (first < last)
        produce(fill, x, 1, &one);
    fill->colour = one;
}

// The source words a translucent unscaled bitmap fill composites over
// [x0, x1) of the current row in the row's own words, and the columns
// [*first, *last) of the run its ink reaches; null when the fill takes other
// ways. The whole run must read the bitmap directly, as each of its chunks
// would; otherwise the chunks take their own ways.
const uint32_t* rowSource(
    RColor* fill, int32_t x0, int32_t x1, int32_t* first, int32_t* last, bool* clearKeepsDestination)
{
    if (fill->kind != RColor::kBitmap || fill->blendStack || fill->compositing == 0 || x0 < 0 || x1 <= x0)
        return nullptr;
    BitmapFillData& data = dataOf(fill);
    const bool inked = fill->compositeSpan == bitmapCompositeInked;
    const RColor::CompositeSpan composite = inked ? data.inkedComposite : fill->compositeSpan;
    // The unscaled composite skips a clear source; a produced span
    // composites every pixel, a clear one of any colour bytes too.
    if (composite == bitmapCompositeUnscaled)
        *clearKeepsDestination = true;
    else if (composite == compositeInChunks<produce> && (data.state & BitmapFillData::kUnscaledWords))
        *clearKeepsDestination = false;
    else
        return nullptr;
    const uint32_t* src = unscaledSource(data, x0, fill->raster ? fill->raster->rowIndex() : 0, x1 - x0);
    if (!src)
        return nullptr;
    *first = 0;
    *last = x1 - x0;
    if (inked)
        inkColumns(fill, x0, x1 - x0, first, last);
    if (*first >= *last)
        *first = *last = 0;
    return src;
}

// A row source's words over the row's, as rowSource said its clear pixels
// composite.
void compositeSourceWords(bool skipsClear, const uint32_t* src, uint32_t* dst, int32_t count, uint32_t bits)
{
    if (skipsClear)
        compositeWordsOverWords(src, dst, count, bits);
    else
        compositeEachWordOverWords(src, dst, count, bits);
}

} // namespace

bool compositeBitmapOnRow(ScanlineRasterizer* raster, RColor* fill, int32_t x0, int32_t x1)
{
    int32_t first = 0, last = 0;
    bool skipsClear = true;
    const uint32_t* src = rowSource(fill, x0, x1, &first, &last, &skipsClear);
    uint8_t* row = raster->rowPixels();
    if (!src || !row)
        return false;
    auto* out = reinterpret_cast<uint32_t*>(row) + x0;
    if (raster->pixelLimit() && reinterpret_cast<uint8_t*>(out + (x1 - x0)) > raster->pixelLimit())
        return false;
    // A row read back as opaque is written back so even where nothing
    // composites.
    const uint32_t bits
        = raster->readBackOpaque() && raster->pixelFormat() != kSurface32Premultiplied ? 0xff000000u : 0;
    if (bits) {
        for (int32_t i = 0; i < first; ++i)
            out[i] |= bits;
        for (int32_t i = last; i < x1 - x0; ++i)
            out[i] |= bits;
    }
    compositeSourceWords(skipsClear, src + first, out + first, last - first, bits);
    return true;
}

bool compositeBitmapStackOnRow(
    ScanlineRasterizer* raster, int32_t x0, int32_t x1, RColor* const* stack, int32_t count)
{
    if (count < 2 || x0 < 0 || x1 <= x0)
        return false;
    // The bottom: an opaque solid with the solids above it merged into one
    // colour first, as compositeStack merges them.
    const RColor* bottom = stack[count - 1];
    if (bottom->kind != RColor::kSolid || bottom->compositing != 0 || bottom->blendStack)
        return false;
    IPixel colour = bottom->colour;
    int32_t remaining = count - 1;
    for (; remaining > 0 && stack[remaining - 1]->kind == RColor::kSolid && !stack[remaining - 1]->blendStack;
         --remaining)
        colour = sourceOver(stack[remaining - 1]->colour, colour);
    // A word holds a lane's low byte only.
    constexpr int32_t kMostBitmaps = 8;
    if (remaining == 0 || remaining > kMostBitmaps || (colour & 0xff00ff00ff00ff00ull) != 0)
        return false;
    const uint32_t* sources[kMostBitmaps];
    int32_t firsts[kMostBitmaps], lasts[kMostBitmaps];
    bool skipsClear[kMostBitmaps];
    for (int32_t i = 0; i < remaining; ++i) {
        sources[i] = rowSource(stack[i], x0, x1, &firsts[i], &lasts[i], &skipsClear[i]);
        if (!sources[i])
            return false;
    }
    // Chunk by chunk, as the span would be composited and written: a chunk
    // the row's memory does not hold is left alone. Every lane of a
    // composite lies within a byte, so the words between the fills hold all
    // the span would.
    uint8_t* row = raster->rowPixels();
    uint8_t* limit = raster->pixelLimit();
    const uint32_t word = packPixel(colour);
    for (int32_t a = x0; a < x1; a += kSpanChunk) {
        const int32_t n = std::min(x1 - a, kSpanChunk), at = a - x0;
        uint32_t* out = row ? reinterpret_cast<uint32_t*>(row) + a : nullptr;
        if (!out || (limit && reinterpret_cast<uint8_t*>(out + n) > limit))
            continue;
        fillWords32(out, size_t(n), word);
        for (int32_t i = remaining - 1; i >= 0; --i) {
            const int32_t first = std::max(firsts[i], at), last = std::min(lasts[i], at + n);
            if (first < last)
                compositeSourceWords(skipsClear[i], sources[i] + first, out + (first - at), last - first, 0);
        }
    }
    return true;
}

bool BitmapFillSource::lockForPaint(bool frameSources)
{
    if (bitmap && bitmap->format() == SBitmapCore::kFormatFrameSource) {
        FrameSource* source = bitmap->frameSource();
        if (!frameSources || !source || source->frameInUse())
            return false;
        locked = false;
        access = nullptr;
        return true;
    }
    if (!bitmap || (!bitmap->hasBits() && !bitmap->isSurfaceBacked() && !bitmap->cacheItem()))
        return false;
    bitmap->lockBits(false);
    if (!bitmap->getPixelBuffer()) {
        bitmap->unlockBits();
        return false;
    }
    locked = true;
    access = bitmap->accessRecord();
    return true;
}

void BitmapFillSource::unlockAfterPaint()
{
    if (locked && bitmap)
        bitmap->unlockBits();
    locked = false;
    access = nullptr;
    colourTable.reset();
}

void BitmapFillSource::prepareColourTable(const ScanlineRasterizer* raster, bool translucent)
{
    colourTable.reset();
    if (!hasColourTransform)
        return;
    auto table = std::make_unique<ColourTable>();
    if (buildColourTable(raster, colourTransform, table.get(), translucent))
        colourTable = std::move(table);
}

void RColor::setBitmap(
    const ColorTransform* cx, SBitmapCore* bitmap, const MATRIX& matrix, uint8_t callerFlags, bool smoothing)
{
    freeCache();
    flags &= uint8_t(~kCacheBuilt);
    colour = 0;
    compositing = 1;
    if (!bitmap || bitmap->getWidth() == 0 || bitmap->getHeight() == 0) {
        setSolid(nullptr, 0, 0, 0, 0);
        return;
    }
    setType(kBitmap);
    BitmapFillData& data = *bitmapData();
    data.given = { matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty };
    data.original = bitmap;
    data.flags
        = uint8_t(callerFlags | BitmapFillData::kSetByFill | (smoothing ? 0 : BitmapFillData::kNeverSmooth));
    data.hasColourTransform = cx != nullptr;
    if (cx)
        data.colourTransform = *cx;
    if (bitmap->isTransparent())
        compositing = 1;
    else
        compositing = (cx && (cx->alphaMultiplier < 256 || cx->alphaOffset < 0)) ? 1 : 0;
}

void buildBitmapCache(RColor* fill, ScanlineRasterizer* raster)
{
    BitmapFillData& data = dataOf(fill);
    // 1. Start from the given matrix and bitmap; without a bitmap, paint transparent.
    data.mipHalvings = 0;
    data.matrix = data.given;
    data.bitmap = data.original;
    SBitmapCore* bitmap = data.bitmap;
    if (!bitmap) {
        transparentFallback(fill);
        return;
    }
    // 2. The bitmap's paint, composite and fetch functions.
    fill->paintSpan = bitmapPaint;
    fill->compositeSpan = compositeInChunks<produce>;
    fill->fetchPixel = bitmapFetchPixel;
    // 3. At less than half size, the smaller levels serve.
    BitmapMatrix& m = data.matrix;
    if (bitmap->format() >= SBitmapCore::kFormat8 && bitmap->format() <= SBitmapCore::kFormat32) {
        auto square = [](int32_t p, int32_t q) { return int64_t(p) * p + int64_t(q) * q; };
        double s = std::sqrt(
            double(std::min({ square(m.a, m.b), square(m.c, m.d), square(m.a, m.c), square(m.b, m.d) })));
        if (s > 0x1FFFF) {
            // Levels are made on first need, in the cache of the core's own item.
            while (SBitmapCore* level = data.bitmap->makeHalfLevel(nullptr)) {
                m = { m.a / 2, m.b / 2, m.c / 2, m.d / 2, m.tx / 2, m.ty / 2 };
                ++data.mipHalvings;
                data.bitmap = level;
                if (s < 0x40000)
                    break;
                s /= 2;
            }
        }
    }
    bitmap = data.bitmap;
    // 4. Drawn this frame: the bitmap stays in the player's cache.
    if (BitmapCacheItem* item = bitmap->cacheItem())
        item->touch();
    if (!data.lockForPaint(true)) {
        transparentFallback(fill);
        return;
    }
    // 5. The sampler's view of the bitmap.
    data.view = BitmapSamplerView {};
    data.view.fill = fill;
    data.view.bitmap = bitmap;
    data.view.dxPerPixel = m.a;
    data.view.dyPerPixel = m.b;
    data.view.dxPerRow = m.c;
    data.view.dyPerRow = m.d;
    data.view.raster = raster;
    data.view.countTransparent = fill->compositing != 0;
    // Set here, never while painting: band threads share the record.
    data.opaqueFill = fill->compositing == 0;
    data.raster = raster;
    data.prepareColourTable(raster, fill->compositing != 0);
    data.direct = nullptr;
    data.frameDirect = nullptr;
    data.frameSampler = nullptr;
    data.state = 0;
    data.offsets[0] = data.offsets[1] = 0;
    // 6. Content from version 8 offsets the samples and may use the box filter.
    const bool newer = raster->contentVersion() >= 8;
    if (newer) {
        data.state |= BitmapFillData::kAddOffsets;
        if (raster->qualityFlags() & 4)
            data.state |= BitmapFillData::kBoxAllowed;
        data.offsets[0] = std::min({ 0, m.a, m.c });
        data.offsets[1] = std::min({ 0, m.b, m.d });
    }
    // 7. Frame sources and smoothed fills pick their samplers.
    const bool frame = bitmap->format() == SBitmapCore::kFormatFrameSource;
    const bool smooth = (raster->qualityFlags() & 1) && !(data.flags & BitmapFillData::kNeverSmooth) && !frame
        && (!nearIdentity(m) || (newer && (m.tx != 0 || m.ty != 0)));
    const uint32_t destination = std::min<uint32_t>(raster->pixelFormat(), 2);
    if (frame) {
        // Frame sources are never smoothed.
        data.sampler = sampleTransparent;
        data.frameSampler = sampleNearestVideo;
        if (!data.colourTable)
            data.frameDirect = destination == 0 ? sampleNearestVideoTo555 : sampleVideoTo32;
        if (newer) {
            data.offsets[0] += nearestInt(length(m.a, m.c) / 2);
            data.offsets[1] += nearestInt(length(m.b, m.d) / 2);
        }
    } else if (smooth) {
        data.state |= BitmapFillData::kSmoothing;
        data.sampler = smoothingSamplerFor(bitmap->format());
        if (newer) {
            data.offsets[0] -= nearestInt((65536 - length(m.a, m.c)) / 2);
            data.offsets[1] -= nearestInt((65536 - length(m.b, m.d)) / 2);
        }
        if (destination != 0 && !data.colourTable && !(raster->qualityFlags() & 4)
            && bitmap->format() == SBitmapCore::kFormat32)
            data.direct = sampleBilinear32To32;
        // Unscaled steps from a whole-pixel origin: no sample has a
        // fraction, so the clamped edge sample and the run samplers both
        // give the pixel itself, and runs may reach the outer columns and
        // rows as unsmoothed ones do.
        auto unit = [](int32_t step) { return step == 0 || step == 0x10000 || step == -0x10000; };
        if (unit(m.a) && unit(m.b) && unit(m.c) && unit(m.d)
            && ((uint32_t(m.tx) + uint32_t(data.offsets[0])) & 0xFFFF) == 0
            && ((uint32_t(m.ty) + uint32_t(data.offsets[1])) & 0xFFFF) == 0)
            data.state |= BitmapFillData::kWholePixels;
    } else {
        // 8. Otherwise nearest sampling, offset to the pixel's centre for newer content.
        data.sampler = nearestSamplerFor(bitmap->format());
        if (!data.colourTable)
            data.direct = nearestDirectSamplerFor(destination, bitmap->format());
        if (newer) {
            data.offsets[0] += nearestInt(length(m.a, m.c) / 2);
            data.offsets[1] += nearestInt(length(m.b, m.d) / 2);
        }
    }
    // 9. An unscaled 32-bit composite takes the faster path; limit the fill to the ink.
    if (fill->compositing != 0 && m.a == 0x10000 && m.b == 0 && !smooth && !data.colourTable
        && bitmap->format() == SBitmapCore::kFormat32)
        fill->compositeSpan = bitmapCompositeUnscaled;
    // Smoothed from a whole pixel, its samples inside the bitmap are its
    // words: a row composites them in its own words as its span would.
    else if (fill->compositing != 0 && m.a == 0x10000 && m.b == 0 && smooth
        && (data.state & BitmapFillData::kWholePixels) && !data.colourTable
        && bitmap->format() == SBitmapCore::kFormat32 && bitmap->getWidth() <= 32766
        && bitmap->getHeight() <= 32766)
        data.state |= BitmapFillData::kUnscaledWords;
    limitToInk(fill);
}

void freeBitmapCache(RColor* fill)
{
    if (fill->kind != RColor::kBitmap || !fill->kindData)
        return;
    dataOf(fill).unlockAfterPaint();
}

// --- Perspective -----------------------------------------------------------------------

namespace {

PerspectiveFillData& perspectiveOf(RColor* fill)
{
    return *static_cast<PerspectiveFillData*>(fill->kindData);
}

uint32_t texel(const SBitmapCore* bitmap, int32_t column, int32_t row)
{
    const uint8_t* line = bitmap->publishedPixels() + ptrdiff_t(row) * bitmap->rowBytes();
    if (bitmap->format() == SBitmapCore::kFormat16)
        return expand555Word(reinterpret_cast<const uint16_t*>(line)[column]);
    return reinterpret_cast<const uint32_t*>(line)[column];
}

// The 2 x 2 texels around (fu, fv) (16.16 source pixels, texel centres on
// whole values) blended with 8-bit weights from the fractions; the
// neighbours wrap when the fill repeats, else stay on the last texel.
IPixel blendTexels(const SBitmapCore* bitmap, int64_t fu, int64_t fv, bool wraps)
{
    const int32_t w = bitmap->getWidth(), h = bitmap->getHeight();
    const int32_t column = int32_t(fu >> 16), row = int32_t(fv >> 16);
    const int32_t nc = wraps ? (column + 1) % w : std::min(column + 1, w - 1);
    const int32_t nr = wraps ? (row + 1) % h : std::min(row + 1, h - 1);
    const uint32_t fx = uint32_t(fu >> 8) & 0xFF, fy = uint32_t(fv >> 8) & 0xFF;
    const uint32_t w00 = ((256 - fx) * (256 - fy)) >> 8, w10 = (fx * (256 - fy)) >> 8;
    const uint32_t w01 = ((256 - fx) * fy) >> 8, w11 = 256 - w00 - w10 - w01;
    const uint32_t a = texel(bitmap, column, row), b = texel(bitmap, nc, row);
    const uint32_t c = texel(bitmap, column, nr), d = texel(bitmap, nc, nr);
    const uint32_t low
        = (((a & 0xFF00FF) * w00 + (b & 0xFF00FF) * w10 + (c & 0xFF00FF) * w01 + (d & 0xFF00FF) * w11) >> 8)
        & 0xFF00FF;
    const uint32_t high = (((a >> 8) & 0xFF00FF) * w00 + ((b >> 8) & 0xFF00FF) * w10
                              + ((c >> 8) & 0xFF00FF) * w01 + ((d >> 8) & 0xFF00FF) * w11)
        & 0xFF00FF00;
    return unpackPixel(low | high);
}

void perspectiveFetch(RColor* fill, int32_t x0, int32_t n, IPixel* out)
{
    PerspectiveFillData& data = perspectiveOf(fill);
    SBitmapCore* bitmap = data.bitmap;
    const int32_t y = fill->raster ? fill->raster->rowIndex() : 0;
    const int32_t w = bitmap->getWidth(), h = bitmap->getHeight();
    const uint32_t format = bitmap->format();
    const bool direct = (format == SBitmapCore::kFormat32 || format == SBitmapCore::kFormat16) && h > 1;
    // A frame source has no pixels of its own: its fetcher reads the frame.
    const bool frame = format == SBitmapCore::kFormatFrameSource;
    if ((!frame && !bitmap->publishedPixels()) || w <= 0 || h <= 0) {
        std::fill(out, out + n, IPixel(0));
        return;
    }
    const float(&p)[3][3] = data.projective;
    const float px = float(x0) + data.xOffset, py = float(y) + data.yOffset;
    float U = p[0][0] * px + p[0][1] * py + p[0][2];
    float V = p[1][0] * px + p[1][1] * py + p[1][2];
    float W = p[2][0] * px + p[2][1] * py + p[2][2];
    const bool normalised = data.sizeU < 0x7FFF && data.sizeV < 0x7FFF;
    const bool smooth = data.smoothing && (format == SBitmapCore::kFormat32 || !direct);
    for (int32_t i = 0; i < n; ++i, U += p[0][0], V += p[1][0], W += p[2][0]) {
        const float iw = W != 0.0f ? 1.0f / W : 0.0f;
        const int32_t u = int32_t(std::clamp(std::nearbyint(double(U) * iw), -2147483648.0, 2147483647.0));
        const int32_t v = int32_t(std::clamp(std::nearbyint(double(V) * iw), -2147483648.0, 2147483647.0));
        // 16.16 source pixels with texel centres on whole values: the
        // fraction of a repeating coordinate across the texture, or the
        // clamped coordinate itself.
        int64_t fu, fv;
        if (normalised) {
            fu = int64_t(w) * (uint32_t(u) & 0xFFFF);
            fv = int64_t(h) * (uint32_t(v) & 0xFFFF);
        } else {
            fu = std::clamp<int64_t>(u, 0, data.sizeU);
            fv = std::clamp<int64_t>(v, 0, data.sizeV);
        }
        if (smooth) {
            // Blending needs the neighbours on the same side of the wrap.
            if (!direct) {
                IPixel one = 0;
                BitmapSamplerView view;
                view.bitmap = bitmap;
                sampleBitmap(bitmap, int32_t(std::min<int64_t>(fu, INT32_MAX)),
                    int32_t(std::min<int64_t>(fv, INT32_MAX)), &one, view);
                out[i] = one;
            } else {
                out[i] = blendTexels(bitmap, fu, fv, normalised);
            }
            continue;
        }
        // Nearest: rounded to the nearest texel, wrapped or clamped.
        const int64_t half = normalised ? 0x7FFF : 0x8000;
        int64_t column = (fu + half) >> 16, row = (fv + half) >> 16;
        if (normalised) {
            column %= w;
            row %= h;
        }
        column = std::clamp<int64_t>(column, 0, w - 1);
        row = std::clamp<int64_t>(row, 0, h - 1);
        if (direct) {
            out[i] = unpackPixel(texel(bitmap, int32_t(column), int32_t(row)));
        } else {
            // One row high, or an indexed source: the core's own fetcher.
            IPixel one = 0;
            bitmap->fetchPixel()(bitmap, int32_t(column), int32_t(row), &one);
            out[i] = one;
        }
    }
    if (data.colourTable)
        applyColourTable(*data.colourTable, out, n);
}

void perspectiveFetchPixel(RColor* fill, int32_t x)
{
    IPixel one = 0;
    perspectiveFetch(fill, x, 1, &one);
    fill->colour = one;
}

} // namespace

void RColor::setPerspectiveFrom(const RColor* bitmapFill, const float (&projective)[3][3], float xOffset,
    float yOffset, int32_t sizeU, int32_t sizeV)
{
    freeCache();
    flags &= uint8_t(~kCacheBuilt);
    colour = 0;
    const BitmapFillData* source = bitmapFill ? bitmapFill->bitmapData() : nullptr;
    if (!source || !source->original) {
        compositing = 1;
        setSolid(nullptr, 0, 0, 0, 0);
        return;
    }
    setType(kPerspectiveBitmap);
    PerspectiveFillData& data = *perspectiveData();
    data.bitmap = source->original;
    data.flags = source->flags;
    data.hasColourTransform = source->hasColourTransform;
    data.colourTransform = source->colourTransform;
    std::copy(&projective[0][0], &projective[0][0] + 9, &data.projective[0][0]);
    data.xOffset = xOffset;
    data.yOffset = yOffset;
    data.sizeU = sizeU;
    data.sizeV = sizeV;
    compositing = bitmapFill->compositing;
}

void buildPerspectiveCache(RColor* fill, ScanlineRasterizer* raster)
{
    PerspectiveFillData& data = perspectiveOf(fill);
    if (!data.lockForPaint(true)) {
        transparentFallback(fill);
        return;
    }
    data.raster = raster;
    data.prepareColourTable(raster, fill->compositing != 0);
    // As a bitmap fill chooses: the raster's smoothing quality unless the
    // fill forbids it; frame sources are never smoothed.
    data.smoothing = (raster->qualityFlags() & 1) != 0 && !(data.flags & BitmapFillData::kNeverSmooth)
        && data.bitmap->format() != SBitmapCore::kFormatFrameSource;
    fill->paintSpan = paintInChunks<perspectiveFetch>;
    fill->compositeSpan = compositeInChunks<perspectiveFetch>;
    fill->fetchPixel = perspectiveFetchPixel;
}

void freePerspectiveCache(RColor* fill)
{
    if (fill->kind != RColor::kPerspectiveBitmap || !fill->kindData)
        return;
    perspectiveOf(fill).unlockAfterPaint();
}
