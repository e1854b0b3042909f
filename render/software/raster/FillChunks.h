// render/software/raster/FillChunks.h
//
// The span callbacks of fills that produce their pixels (gradients,
// bitmaps): the span is cut into chunks of at most kSpanChunk pixels, each
// produced by produce(fill, x, n, out) and then written to the destination
// (paint) or composited over the raster's span (composite). An opaque fill
// outside a blend group produces straight into the span.
#pragma once

#include "render/software/raster/Compositing.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>

template <void (*produce)(RColor*, int32_t, int32_t, IPixel*)>
void paintInChunks(RColor* fill, int32_t x0, int32_t x1, bool opaque)
{
    ScanlineRasterizer* raster = fill->raster;
    if (!raster || !raster->writeSpan())
        return;
    IPixel buffer[kSpanChunk];
    for (int32_t x = x0; x < x1;) {
        const int32_t n = std::min(x1 - x, kSpanChunk);
        produce(fill, x, n, buffer);
        raster->writeSpan()(raster, x, x + n, buffer, opaque);
        x += n;
    }
}

template <void (*produce)(RColor*, int32_t, int32_t, IPixel*)>
void compositeInChunks(RColor* fill, int32_t x0, int32_t x1, IPixel* span)
{
    IPixel buffer[kSpanChunk];
    for (int32_t x = x0; x < x1;) {
        const int32_t n = std::min(x1 - x, kSpanChunk);
        if (fill->compositing == 0 && !fill->blendStack) {
            produce(fill, x, n, span + (x - x0));
        } else {
            produce(fill, x, n, buffer);
            compositeFillPixels(fill, buffer, false, span + (x - x0), n);
        }
        x += n;
    }
}
