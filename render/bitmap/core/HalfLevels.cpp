// render/bitmap/core/HalfLevels.cpp
#include "render/bitmap/core/HalfLevels.h"

#include "render/bitmap/core/BitmapDefinition.h"
#include "render/bitmap/core/HalfLevelCacheItem.h"
#include "render/bitmap/core/PixelFetch.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t sourceWord(const uint8_t* row, uint32_t format, int32_t x, const uint32_t* palette)
{
    // Words are copied out with memcpy, so a row needs no particular alignment. Only 32-bit
    // sources reach the default case, because halveBlock turns other formats away first.
    switch (format) {
    case SBitmapCore::kFormat8:
        // Entry 0 of the palette is its count word, so index 0 reads palette[1]. Without a palette
        // every pixel is transparent black.
        return palette ? palette[1 + row[x]] : 0;
    case SBitmapCore::kFormat16: {
        uint16_t word;
        std::memcpy(&word, row + 2 * ptrdiff_t(x), 2);
        return expand555Word(word);
    }
    default: {
        uint32_t word;
        std::memcpy(&word, row + 4 * ptrdiff_t(x), 4);
        return word;
    }
    }
}

// The average of four words, channel by channel; each channel's sum fits
// its lane pair of 10 bits, so the two interleaved halves never carry.
uint32_t averageOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    constexpr uint32_t kLanes = 0x00FF00FF;
    const uint32_t low = ((a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes)) >> 2;
    const uint32_t high
        = (((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes)) >> 2;
    // Masking after the shift matters: the upper lane's two lowest sum bits slide into bits 14 and
    // 15. For example, red values 1, 1, 1, 0 sum to 3 at bit 16, which shifts to 0xC000 and must
    // be dropped, leaving red 0.
    return (low & kLanes) | ((high & kLanes) << 8);
}

} // namespace

void halveBlock(const uint8_t* source, int32_t sourceStride, uint32_t sourceFormat, uint8_t* dest,
    int32_t destStride, int32_t width, int32_t height, const uint32_t* palette)
{
    if (sourceFormat != SBitmapCore::kFormat8 && sourceFormat != SBitmapCore::kFormat16
        && sourceFormat != SBitmapCore::kFormat32)
        return;
    // Halving in place depends on this top-down, left-to-right order. With 32-bit pixels, output x
    // ends at byte 4x + 3 while the next read starts at byte 8x + 8, so no write overtakes a pixel
    // still to be read.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* top = source + ptrdiff_t(2 * y) * sourceStride;
        const uint8_t* bottom = top + sourceStride;
        uint8_t* out = dest + ptrdiff_t(y) * destStride;
        for (int32_t x = 0; x < width; ++x) {
            // All four are read before the write: halving in place is safe.
            const uint32_t word = averageOfFour(sourceWord(top, sourceFormat, 2 * x, palette),
                sourceWord(top, sourceFormat, 2 * x + 1, palette),
                sourceWord(bottom, sourceFormat, 2 * x, palette),
                sourceWord(bottom, sourceFormat, 2 * x + 1, palette));
            std::memcpy(out + 4 * ptrdiff_t(x), &word, 4);
        }
    }
}

void swapSampleBytes(uint8_t* buffer, uint64_t length, uint32_t format)
{
    if (format == SBitmapCore::kFormat32) {
        // Bytes 11 22 33 44 become 44 33 22 11, which a little-endian processor loads as
        // 0x11223344. A tail shorter than one sample stays as it is.
        for (uint64_t i = 0; i + 4 <= length; i += 4) {
            std::swap(buffer[i], buffer[i + 3]);
            std::swap(buffer[i + 1], buffer[i + 2]);
        }
    } else if (format == SBitmapCore::kFormat16) {
        for (uint64_t i = 0; i + 2 <= length; i += 2)
            std::swap(buffer[i], buffer[i + 1]);
    }
}

bool coreBitsPurgeable(const SBitmapCore* core, const BitmapCache* cache)
{
    // Without a cache there is no processor count to ask for, so the lock rule applies.
    if (!cache || cache->processorCount() >= 2)
        return core->lockCount() == 0;
    return core->isSurfaceBacked() || core->hasBits();
}

uint64_t HalfLevelCacheItem::byteSize() const
{
    // Both factors are widened before multiplying, since a product of two 32-bit values can pass
    // 32 bits: 131072 bytes by 32768 rows is 4 GiB.
    return uint64_t(uint32_t(m_level->rowBytes())) * uint64_t(uint32_t(m_level->getHeight()));
}

bool HalfLevelCacheItem::canPurge() const
{
    return coreBitsPurgeable(m_level, owner());
}

void HalfLevelCacheItem::purge()
{
    m_level->releasePixels(false);
}

void HalfLevelCacheItem::rebuild()
{
    if (m_busy)
        return;
    m_busy = true;
    m_level->rebuildLevel(nullptr);
    m_busy = false;
}

SBitmapCore* SBitmapCore::makeHalfLevel(BitmapCache* cache)
{
    if (m_noHalfLevels)
        return nullptr;
    // A core has one half level at most; a repeated call returns it and ignores the cache
    // argument.
    if (m_halfLevel)
        return m_halfLevel;
    const int32_t width = m_width;
    const int32_t height = m_height;
    // Both sides must be even so that every level pixel has a full 2 x 2 block. A 12 x 8 core
    // gives 6 x 4, then 3 x 2, where the chain ends.
    if (width < 2 || height < 2 || (width & 1) || (height & 1))
        return nullptr;
    if (!cache && m_cacheItem)
        cache = m_cacheItem->owner();
    auto* level = new SBitmapCore();
    // Sized without pixels: the first use builds them.
    level->setupWithoutPixels(kFormat32, width / 2, height / 2);
    // The new level has no pixels to examine, so what is known about transparency is taken from
    // this core.
    level->m_transparent = m_transparent;
    level->m_transparentBorder = m_transparentBorder;
    level->m_borderChecked = m_borderChecked;
    level->m_cacheItem = new HalfLevelCacheItem(cache, level);
    setHalfLevel(level);
    return level;
}

void SBitmapCore::updateLevels(const BitmapRect& rect)
{
    BitmapRect halved = rect;
    for (SBitmapCore* level = m_halfLevel; level; level = level->m_halfLevel) {
        // The rectangle is halved even for a level that is skipped, so deeper levels still get the
        // right area. Inclusive maxima halve correctly: columns 3 to 6 touch level columns 1 to 3.
        // Going from larger to smaller lets each level average from an ancestor already brought up
        // to date.
        halved = { halved.xmin / 2, halved.xmax / 2, halved.ymin / 2, halved.ymax / 2 };
        if (level->hasBits())
            level->rebuildLevel(&halved);
    }
}

void SBitmapCore::rebuildLevel(const BitmapRect* rect)
{
    SBitmapCore* parent = m_parent;
    if (!parent)
        return;
    const int32_t width = m_width;
    const int32_t height = m_height;
    // 1. The area, maxima inclusive in rect.
    const int32_t x0 = rect ? std::max(rect->xmin, 0) : 0;
    const int32_t x1 = rect ? std::min(width, rect->xmax + 1) : width;
    const int32_t y0 = rect ? std::max(rect->ymin, 0) : 0;
    const int32_t y1 = rect ? std::min(height, rect->ymax + 1) : height;
    if (x0 >= x1 || y0 >= y1) {
        if (m_cacheItem)
            m_cacheItem->addToCache();
        return;
    }
    // 2. The nearest ancestor with pixels; f doubles with every step up
    // (the source is 2f times the level's size).
    SBitmapCore* source = parent;
    uint32_t f = 1;
    // Example: for the 1/8 level, when only the root has pixels, the walk passes the 1/4 and 1/2
    // levels and ends with f = 4, a source 8 times larger.
    while (!source->hasBits() && !source->isSurfaceBacked() && source->m_parent) {
        source = source->m_parent;
        f *= 2;
    }
    // 3. A root without pixels: decoded straight at the reduced scale when
    // at most 8 times larger, else through the level 8 times smaller.
    if (!source->hasBits() && !source->isSurfaceBacked()) {
        // If the reduced decode is not possible or returns false, control goes on to step 4 and
        // locks the root itself.
        if (f <= 4) {
            if (!hasBits() && source->m_definition
                && source->m_definition->decodeReduced(this, source, 2 * f)) {
                if (m_cacheItem)
                    m_cacheItem->addToCache();
                return;
            }
        } else {
            SBitmapCore* eighth = source->m_halfLevel ? source->m_halfLevel->m_halfLevel : nullptr;
            eighth = eighth ? eighth->m_halfLevel : nullptr;
            if (!eighth || eighth == this)
                return;
            // The 1/8 level is built whole, even when rect asks for a part. Its own walk to this
            // root ends with f = 4, so it takes the branch above and the recursion goes no deeper.
            eighth->rebuildLevel(nullptr);
            source = eighth;
            // The source is now 8 times smaller, so f shrinks alike: a 1/16 level arrives with f =
            // 8 and leaves with f = 1, a single halving.
            f /= 8;
        }
    }
    // 4. Lock the source's pixels.
    source->lockBits(false);
    // From here on every return must first unlock the source.
    const uint8_t* pixels = source->publishedPixels();
    if (!pixels) {
        source->unlockBits();
        return;
    }
    // 5. Rows 32-byte aligned; whoever holds a lock on the level keeps it.
    if (!hasBits()) {
        const int32_t locks = m_lockCount;
        setup(kFormat32, width, height, nullptr, true, false);
        m_lockCount = locks;
        m_transparent = source->m_transparent;
        if (!hasBits()) {
            source->unlockBits();
            return;
        }
        if (m_lockCount > 0)
            m_pixels = m_bits.get();
    }
    // 6. Halvings k = log2(2f): all but the last into a scratch band of f
    // rows of f x (x1 - x0) pixels.
    const int32_t columns = x1 - x0;
    // The product starts in 64 bits so that the limit is tested on the true size. With f = 4 and
    // 100 columns the band is 4 rows of 400 pixels, 6400 bytes.
    const uint64_t scratchBytes = uint64_t(f) * f * uint64_t(columns) * 4;
    uint8_t* scratch = nullptr;
    if (f > 1) {
        if (scratchBytes > kMaxByteSize
            || !(scratch = static_cast<uint8_t*>(
                     VHgc::systemAlloc(size_t(scratchBytes), VHgc::kSystemAllocCanFail)))) {
            source->unlockBits();
            return;
        }
    }
    const int32_t sourceStride = source->rowBytes();
    const uint32_t sourceFormat = source->format();
    const uint32_t sourceBytesPerPixel = bitsPerPixelOfFormat(sourceFormat) / 8;
    const uint32_t* palette = source->palette();
    uint8_t* bits = m_bits.get();
    const int32_t stride = m_rowBytes;
    // One level pixel covers band x band source pixels, so with f = 4 level row 10 starts at
    // source row 80.
    const int32_t band = int32_t(2 * f);
    // 7. Halve each row of blocks, through the scratch band when more than once.
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* from
            = pixels + ptrdiff_t(band) * y * sourceStride + ptrdiff_t(band) * x0 * sourceBytesPerPixel;
        uint8_t* to = bits + ptrdiff_t(y) * stride + ptrdiff_t(x0) * 4;
        if (f == 1) {
            halveBlock(from, sourceStride, sourceFormat, to, stride, columns, 1, palette);
            continue;
        }
        int32_t side = int32_t(f);
        // This first pass alone sees the source's format and palette; the scratch it fills is
        // 32-bit, so later passes need no palette.
        halveBlock(
            from, sourceStride, sourceFormat, scratch, side * columns * 4, side * columns, side, palette);
        // With f = 4, the first pass turned 8 source rows into 4, this loop makes them 2, and the
        // last call writes 1 into the level. With f = 2 the loop does not run. Each pass packs its
        // rows at half the previous stride, which is what halveBlock requires to work in place.
        while (side > 2) {
            halveBlock(scratch, side * columns * 4, kFormat32, scratch, side / 2 * columns * 4,
                side / 2 * columns, side / 2, nullptr);
            side /= 2;
        }
        halveBlock(scratch, 2 * columns * 4, kFormat32, to, stride, columns, 1, nullptr);
    }
    // 8. Free the scratch, unlock and put the level in the cache.
    if (scratch)
        VHgc::systemFree(scratch);
    source->unlockBits();
    if (m_cacheItem)
        m_cacheItem->addToCache();
}
