// player/display/DisplayListRender.cpp: one frame's paint of a display
// list into its display context, in its least form: the dirty area is
// filled with the background colour (or cleared when the context asks
// for it). The render passes that submit the tree's shapes to the raster
// grow here.
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "render/bitmap/core/PixelSurface.h"

namespace {

// Raster units to pixels: an arithmetic shift by log2 of scales 2 to 16;
// other scales are pixels already. Changed rectangles are grown by two
// pixels a side when recorded, so the shift never loses a touched pixel.
SRECT toPixels(const SRECT& r, int32_t scale)
{
    int shift;
    switch (scale) {
    case 2:
        shift = 1;
        break;
    case 4:
        shift = 2;
        break;
    case 8:
        shift = 3;
        break;
    case 16:
        shift = 4;
        break;
    default:
        return r;
    }
    return SRECT { r.xmin >> shift, r.xmax >> shift, r.ymin >> shift, r.ymax >> shift };
}

// DisplayGPULock use while a frame is painted.
constexpr int32_t kPaintFrame = 1;

} // namespace

int32_t DisplayList::collectDirtyRects(SRECT rects[4]) const
{
    const RenderTarget& target = *m_rootTarget;
    if (!target.pixelSurface())
        return 0;
    const int32_t scale = target.rasterScale();
    int32_t count = 0;
    for (int32_t i = 0; i < target.dirtyCount() && count < RenderTarget::kMaxDirtyRects; ++i) {
        const SRECT& dirty = target.dirtyRect(i);
        if (dirty.isEmpty() || dirty.xmin >= dirty.xmax || dirty.ymin >= dirty.ymax)
            continue;
        rects[count++] = toPixels(dirty, scale);
    }
    return count;
}

void DisplayList::render()
{
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    RenderTarget& target = *m_rootTarget;
    PixelSurface* surface = target.pixelSurface();
    if (!entry || !m_displayContext || !surface)
        return;
    const int32_t scale = target.rasterScale() > 0 ? target.rasterScale() : 1;
    if (!entry->beginFrame(m_displayContext, scale)) {
        // Nothing is painted now; everything is at the next allowed frame.
        invalidateAll();
        return;
    }
    SRECT rects[RenderTarget::kMaxDirtyRects];
    const int32_t count = collectDirtyRects(rects);
    const bool fill = m_backgroundColor >= 0;
    if (count > 0 && (fill || entry->clearsDirtyArea(m_displayContext))) {
        // An opaque background, or transparent black.
        const uint32_t colour = fill ? 0xFF000000u | (uint32_t(m_backgroundColor) & 0xFFFFFFu) : 0;
        const bool held = entry->enterGPULock(m_displayContext, kPaintFrame);
        for (int32_t i = 0; i < count; ++i)
            surface->fillRect(
                SurfaceRect { rects[i].xmin, rects[i].xmax, rects[i].ymin, rects[i].ymax }, colour);
        if (held)
            entry->leaveGPULock(m_displayContext);
    }
    target.clearDirty();
    entry->endFrame(m_displayContext);
}
