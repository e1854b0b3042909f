// render/bitmap/bitmapdata/ChannelOps.h
//
// The per-pixel operations that combine a source bitmap into a receiver
// channel by channel, and the pixel comparison. All but threshold work on
// straight-alpha values: transparent pixels are unpremultiplied before the
// arithmetic and premultiplied afterwards. Each operation requires both
// surfaces in format 1 or 2 and does nothing otherwise.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class BitmapDataCore;
class PixelSurface;

// The source rectangle normalised and clipped to the source, and the
// destination it lands on at destPoint clipped to the receiver, trimmed to
// one size. False when nothing is left.
bool clipSourceAndDest(const SRECT& sourceRect, SPOINT destPoint, int32_t sourceWidth, int32_t sourceHeight,
    int32_t destWidth, int32_t destHeight, SRECT* source, SRECT* dest);

// Channel selectors: 1 red, 2 green, 4 blue, 8 alpha; others select nothing.
void copyChannel(BitmapDataCore* dest, PixelSurface* source, const SRECT& sourceRect, SPOINT destPoint,
    uint32_t sourceChannel, uint32_t destChannel);
void mergePixels(BitmapDataCore* dest, PixelSurface* source, const SRECT& sourceRect, SPOINT destPoint,
    const uint32_t multipliers[4]);
// tables: red, green, blue, alpha; a null table leaves its channel.
void paletteMap(PixelSurface* source, BitmapDataCore* dest, const SRECT& sourceRect, SPOINT destPoint,
    const int32_t* const tables[4]);
// operation 0 to 5: < > == != <= >=. The count of pixels that passed.
uint32_t thresholdPixels(PixelSurface* source, BitmapDataCore* dest, const SRECT& sourceRect,
    SPOINT destPoint, uint32_t thresholdValue, uint32_t colour, uint32_t mask, int32_t operation,
    bool copySource);

// 0 when equal, -3 or -4 for another width or height; 1 with *difference a
// new transparent core (not script owned, one reference) holding the
// difference pixels.
int32_t compareBitmapData(BitmapDataCore* a, BitmapDataCore* b, BitmapDataCore** difference);
