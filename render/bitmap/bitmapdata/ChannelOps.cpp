// render/bitmap/bitmapdata/ChannelOps.cpp
#include "render/bitmap/bitmapdata/ChannelOps.h"

#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/Blit.h"
#include "render/software/raster/Pixel.h"
#include "render/software/raster/PixelOps.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Accepts null, so callers may pass a surface pointer unchecked. The row loops read pixels as
// 32-bit words and rely on this test having passed.
bool isBitmapDataFormat(const PixelSurface* surface)
{
    return surface && surface->hasPixels()
        && (surface->format() == kSurface32Opaque || surface->format() == kSurface32Premultiplied);
}

// Both surfaces locked (nested) for one operation: rows of the source
// rectangle and the destination rectangle of equal size.
class PixelPair {
public:
    // Each failure returns early with the base addresses still null, so ready() is false; the lock
    // flags record how far it got.
    PixelPair(PixelSurface* source, PixelSurface* dest, const SRECT& sourceRect, const SRECT& destRect)
        : m_source(source)
        , m_dest(dest)
    {
        if (!isBitmapDataFormat(source) || !isBitmapDataFormat(dest))
            return;
        const SurfaceRect s { sourceRect.xmin, sourceRect.xmax, sourceRect.ymin, sourceRect.ymax };
        const SurfaceRect d { destRect.xmin, destRect.xmax, destRect.ymin, destRect.ymax };
        if (!source->lock(&s))
            return;
        // Recorded before the destination is tried, so that if the second lock fails the
        // destructor still releases the first.
        m_sourceLocked = true;
        if (!dest->lock(&d))
            return;
        m_destLocked = true;
        m_sourceBase = source->pixelAddress(s, &m_sourceStride);
        m_destBase = dest->pixelAddress(d, &m_destStride);
        // The size comes from the source rectangle alone. The destination rectangle must be
        // equally large, as clipSourceAndDest makes it, or forEach would step outside the locked
        // area.
        m_width = sourceRect.xmax - sourceRect.xmin;
        m_height = sourceRect.ymax - sourceRect.ymin;
    }
    ~PixelPair()
    {
        // Releases in the reverse order of locking, and only the locks that were obtained.
        if (m_destLocked)
            m_dest->unlock();
        if (m_sourceLocked)
            m_source->unlock();
    }
    PixelPair(const PixelPair&) = delete;
    PixelPair& operator=(const PixelPair&) = delete;

    // Must be true before the format queries or forEach are used; they do not test the surfaces
    // themselves.
    bool ready() const { return m_sourceBase && m_destBase; }
    bool sourceTransparent() const { return m_source->format() == kSurface32Premultiplied; }
    bool destTransparent() const { return m_dest->format() == kSurface32Premultiplied; }

    // f(sourceWord, destWord&) for every pixel pair, rows top-down.
    template <class F> void forEach(F&& f)
    {
        for (int32_t y = 0; y < m_height; ++y) {
            // The row offset is computed in 64 bits: 40000 rows of 60000 bytes are 2.4 billion,
            // more than a 32-bit int holds.
            const auto* s = reinterpret_cast<const uint32_t*>(m_sourceBase + int64_t(y) * m_sourceStride);
            auto* d = reinterpret_cast<uint32_t*>(m_destBase + int64_t(y) * m_destStride);
            for (int32_t x = 0; x < m_width; ++x)
                f(s[x], d[x]);
        }
    }

private:
    PixelSurface* m_source;
    PixelSurface* m_dest;
    bool m_sourceLocked = false;
    bool m_destLocked = false;
    const uint8_t* m_sourceBase = nullptr;
    uint8_t* m_destBase = nullptr;
    int32_t m_sourceStride = 0;
    int32_t m_destStride = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// Runs f over the clipped pair of rectangles of source and dest.
template <class F>
void walkPairs(PixelSurface* source, PixelSurface* dest, const SRECT& sourceRect, SPOINT destPoint, F&& f)
{
    // Comes before clipping because it also rejects null surfaces, whose width and height are read
    // next.
    if (!isBitmapDataFormat(source) || !isBitmapDataFormat(dest))
        return;
    SRECT s, d;
    if (!clipSourceAndDest(
            sourceRect, destPoint, source->width(), source->height(), dest->width(), dest->height(), &s, &d))
        return;
    // The pair lives until this function returns, so f runs with both surfaces locked. f is called
    // at most once, and not at all when clipping leaves nothing or a lock fails.
    PixelPair pair(source, dest, s, d);
    if (pair.ready())
        f(pair);
}

uint32_t straight(uint32_t word, bool transparent)
{
    // An opaque surface's word has nothing to divide out and is returned whole, top byte included.
    return transparent ? unpremultiplyPixel(word) : word;
}

uint32_t stored(uint32_t value, bool transparent)
{
    // The alpha byte is set to 255 before scaling so that it ends up as the alpha itself. Scaling
    // the original word would apply alpha twice, turning 128 into about 64.
    return transparent ? scalePixelByAlpha(value | 0xFF000000u, value >> 24) : value | 0xFF000000u;
}

// ((m x s + (256 - m) x d) mod 65536) >> 8 in 32-bit arithmetic: larger
// multipliers wrap.
uint32_t blend(uint32_t m, uint32_t s, uint32_t d)
{
    // With m 128, s 200 and d 100 the sum is 38400 and the result 150; m 256 gives s and m 0 gives
    // d. Above 256 the second factor wraps: m 512 gives 76800, which is 11264 after the mask, so
    // 44. The mask also keeps the result within a byte.
    return ((m * s + (256u - m) * d) & 0xFFFFu) >> 8;
}

} // namespace

bool clipSourceAndDest(const SRECT& sourceRect, SPOINT destPoint, int32_t sourceWidth, int32_t sourceHeight,
    int32_t destWidth, int32_t destHeight, SRECT* source, SRECT* dest)
{
    // Asked of the edges as given, before they are put in order.
    if (sourceRect.isEmpty())
        return false;
    const int64_t left = std::min(sourceRect.xmin, sourceRect.xmax),
                  right = std::max(sourceRect.xmin, sourceRect.xmax);
    const int64_t top = std::min(sourceRect.ymin, sourceRect.ymax),
                  bottom = std::max(sourceRect.ymin, sourceRect.ymax);
    // In 64 bits, saturated at the end: no edge wraps.
    int64_t sx0 = std::max<int64_t>(left, 0), sx1 = std::min<int64_t>(right, sourceWidth);
    int64_t sy0 = std::max<int64_t>(top, 0), sy1 = std::min<int64_t>(bottom, sourceHeight);
    // The destination starts as far in as the source was cut: a source from -10 to 20 at point 5
    // becomes 0 to 20, landing on 15 to 35.
    int64_t dx0 = destPoint.x + (sx0 - left), dy0 = destPoint.y + (sy0 - top);
    int64_t dx1 = dx0 + (sx1 - sx0), dy1 = dy0 + (sy1 - sy0);
    // Trim both by what the receiver cuts off.
    if (dx0 < 0) {
        // dx0 is negative here, so subtracting it moves the source edge inwards: a destination at
        // -4 drops the first four source columns.
        sx0 -= dx0;
        dx0 = 0;
    }
    if (dy0 < 0) {
        sy0 -= dy0;
        dy0 = 0;
    }
    if (dx1 > destWidth) {
        // Only the far edge moves, by the overhang: a destination ending at 110 on a receiver 100
        // wide drops the last ten source columns.
        sx1 -= dx1 - destWidth;
        dx1 = destWidth;
    }
    if (dy1 > destHeight) {
        sy1 -= dy1 - destHeight;
        dy1 = destHeight;
    }
    // Clipping can leave edges crossed, for instance when the rectangle lies wholly beyond the
    // source, so this tests for less than as well as equal.
    if (sx1 <= sx0 || sy1 <= sy0 || dx1 <= dx0 || dy1 <= dy0)
        return false;
    *source = { saturateInt32(sx0), saturateInt32(sx1), saturateInt32(sy0), saturateInt32(sy1) };
    *dest = { saturateInt32(dx0), saturateInt32(dx1), saturateInt32(dy0), saturateInt32(dy1) };
    return true;
}

void copyChannel(BitmapDataCore* dest, PixelSurface* source, const SRECT& sourceRect, SPOINT destPoint,
    uint32_t sourceChannel, uint32_t destChannel)
{
    // A selector that names no channel gives a negative shift. As the source it supplies 0; as the
    // destination it leaves the channels as they were.
    const int from = argbChannelShift(sourceChannel), to = argbChannelShift(destChannel);
    walkPairs(source, dest->surface(), sourceRect, destPoint, [&](PixelPair& pair) {
        const bool st = pair.sourceTransparent(), dt = pair.destTransparent();
        pair.forEach([&](uint32_t s, uint32_t& d) {
            const uint32_t v = from < 0 ? 0 : (straight(s, st) >> from) & 0xFF;
            uint32_t out = straight(d, dt);
            // The target byte is cleared and then filled. Copying red 0x40 into the blue of
            // 0xFF102030 gives 0xFF102040. Working on straight values lets a new alpha apply to
            // full colours, not to ones already dimmed by the old alpha.
            if (to >= 0)
                out = (out & ~(0xFFu << to)) | (v << to);
            // The alpha of d, so that copying into alpha is seen only on a
            // transparent receiver.
            d = dt ? scalePixelByAlpha(out | 0xFF000000u, out >> 24) : out | 0xFF000000u;
        });
    });
}

void mergePixels(BitmapDataCore* dest, PixelSurface* source, const SRECT& sourceRect, SPOINT destPoint,
    const uint32_t multipliers[4])
{
    walkPairs(source, dest->surface(), sourceRect, destPoint, [&](PixelPair& pair) {
        const bool st = pair.sourceTransparent(), dt = pair.destTransparent();
        pair.forEach([&](uint32_t sw, uint32_t& dw) {
            const uint32_t s = straight(sw, st), d = straight(dw, dt);
            uint32_t colours = 0;
            for (int i = 0; i < 3; ++i) {
                // Gives 16, 8 and 0 for red, green and blue, matching the order of multipliers.
                // blend returns at most 255, so no channel spills into its neighbour.
                const int shift = 16 - 8 * i;
                colours |= blend(multipliers[i], (s >> shift) & 0xFF, (d >> shift) & 0xFF) << shift;
            }
            // An opaque receiver keeps full alpha, so the alpha multiplier has no effect on it.
            if (!dt) {
                dw = 0xFF000000u | colours;
                return;
            }
            const uint32_t alpha = blend(multipliers[3], s >> 24, d >> 24);
            dw = scalePixelByAlpha(0xFF000000u | colours, alpha);
        });
    });
}

void paletteMap(PixelSurface* source, BitmapDataCore* dest, const SRECT& sourceRect, SPOINT destPoint,
    const int32_t* const tables[4])
{
    walkPairs(source, dest->surface(), sourceRect, destPoint, [&](PixelPair& pair) {
        const bool st = pair.sourceTransparent(), dt = pair.destTransparent();
        // In the order of tables: red, green, blue, alpha.
        static constexpr int kShifts[4] = { 16, 8, 0, 24 };
        pair.forEach([&](uint32_t sw, uint32_t& dw) {
            const uint32_t s = straight(sw, st);
            // The contributions are added, not or-ed, so overlapping entries carry: two tables
            // that both give 0x80 make 0x100, which is a green of 1. The sum wraps at 32 bits.
            uint32_t c = 0;
            for (int i = 0; i < 4; ++i) {
                const int shift = kShifts[i];
                // Table entries are whole words and may reach any channel.
                c += tables[i] ? uint32_t(tables[i][(s >> shift) & 0xFF]) : s & (0xFFu << shift);
            }
            // The top byte of the sum becomes the alpha on a transparent receiver and is replaced
            // by 255 on an opaque one.
            dw = stored(c, dt);
        });
    });
}

uint32_t thresholdPixels(PixelSurface* source, BitmapDataCore* dest, const SRECT& sourceRect,
    SPOINT destPoint, uint32_t thresholdValue, uint32_t colour, uint32_t mask, int32_t operation,
    bool copySource)
{
    // Premultiplied whatever the receiver's format.
    const uint32_t write = scalePixelByAlpha(colour | 0xFF000000u, colour >> 24);
    // The threshold is masked like the pixels, so bits outside the mask never decide. With mask
    // 0x00FF0000 and threshold 0x00800000, the pixel 0xFF904020 compares as 0x00900000 and passes
    // ">".
    const uint32_t t = thresholdValue & mask;
    uint32_t count = 0;
    walkPairs(source, dest->surface(), sourceRect, destPoint, [&](PixelPair& pair) {
        pair.forEach([&](uint32_t s, uint32_t& d) {
            // The stored word is compared, premultiplied on a transparent source. The comparison
            // is unsigned over the whole word, so under a full mask alpha weighs most.
            const uint32_t v = s & mask;
            bool pass = false;
            switch (operation) {
            case 0:
                pass = v < t;
                break;
            case 1:
                pass = v > t;
                break;
            case 2:
                pass = v == t;
                break;
            case 3:
                pass = v != t;
                break;
            case 4:
                pass = v <= t;
                break;
            case 5:
                pass = v >= t;
                break;
            default:
                break;
            }
            if (pass) {
                d = write;
                ++count;
            } else if (copySource) {
                d = s;
            }
        });
    });
    return count;
}

int32_t compareBitmapData(BitmapDataCore* a, BitmapDataCore* b, BitmapDataCore** difference)
{
    *difference = nullptr;
    // Width is tested first, so bitmaps that differ in both sizes give -3.
    if (a->getWidth() != b->getWidth())
        return -3;
    if (a->getHeight() != b->getHeight())
        return -4;
    // Straight-alpha differences, 0 where the pixels are equal; none at all
    // when every pair is.
    std::unique_ptr<MemoryPixelSurface> straightDifference = compareBitmaps(a->surface(), b->surface());
    if (!straightDifference || !straightDifference->lock(nullptr))
        return 0;
    auto* result = new BitmapDataCore(a->player(), a->getWidth(), a->getHeight(), true, 0, false);
    // On this path the temporary is unlocked and the new core's only reference dropped, and the
    // caller sees a null difference.
    if (!result->hasPixels()) {
        straightDifference->unlock();
        result->removeUser(nullptr);
        return 0;
    }
    for (int32_t y = 0; y < result->getHeight(); ++y) {
        int32_t stride = 0;
        const auto* row = reinterpret_cast<const uint32_t*>(
            straightDifference->pixelAddress({ 0, result->getWidth(), y, y + 1 }, &stride));
        // Zero words are skipped because the new core already starts out as 0. A row without an
        // address is passed over.
        for (int32_t x = 0; row && x < result->getWidth(); ++x)
            if (row[x])
                result->setPixel32(x, y, row[x]);
    }
    straightDifference->unlock();
    *difference = result;
    // The core's one reference passes to the caller, which has to drop it.
    return 1;
}
