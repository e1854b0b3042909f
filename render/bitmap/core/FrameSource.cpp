// render/bitmap/core/FrameSource.cpp: the run reads a source without
// faster ones gets pixel by pixel, and the rasteriser's scratch rows.
#include "render/bitmap/core/FrameSource.h"

#include <new>

uint16_t FrameSource::readPixel16(int32_t x, int32_t y)
{
    const uint32_t word = readPixel32(x, y);
    return uint16_t(((word >> 19) & 31) << 10 | ((word >> 11) & 31) << 5 | ((word >> 3) & 31));
}

bool FrameSource::readRun32(int32_t x, int32_t y, int32_t count, uint32_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = readPixel32((x >> 16) + i, y >> 16);
    return true;
}

bool FrameSource::readRun16(int32_t x, int32_t y, int32_t count, uint16_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = readPixel16((x >> 16) + i, y >> 16);
    return true;
}

uint8_t* FrameSource::rowCache(int32_t slot, size_t bytes)
{
    if (slot < 0 || slot >= kScratchSlots)
        return nullptr;
    Scratch& scratch = m_scratch[size_t(slot)];
    if (scratch.bytes < bytes) {
        // A grown row holds nothing yet.
        scratch.key = kNoRowKey;
        scratch.count = -1;
        scratch.row.reset(new (std::nothrow) uint8_t[bytes]);
        scratch.bytes = scratch.row ? bytes : 0;
    }
    return scratch.row.get();
}

bool FrameSource::rowCacheStale(int32_t slot, uint32_t key, int32_t count)
{
    if (slot < 0 || slot >= kScratchSlots)
        return true;
    Scratch& scratch = m_scratch[size_t(slot)];
    // A longer run from the same start still holds the shorter one.
    if (key != kNoRowKey && scratch.key == key && scratch.count >= count)
        return false;
    scratch.key = key;
    scratch.count = count;
    return true;
}
