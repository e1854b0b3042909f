// render/software/raster/RasterEntry.cpp
#include "render/software/raster/RasterEntry.h"

#include "player/core/CorePlayer.h"
#include "player/display/BlendEntry.h"
#include "player/display/RasterFrameHooks.h"
#include "player/display/RenderTarget.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/DisplayRecords.h"
#include "render/software/raster/LineStrokeSink.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>

namespace {

ScanlineRasterizer* create(CTGlobals* globals, CorePlayer* player)
{
    // The caller owns the result and gives it back through destroy.
    return new ScanlineRasterizer(globals, player);
}

void destroy(ScanlineRasterizer* raster)
{
    delete raster;
}

void attach(ScanlineRasterizer* raster, PixelSurface* surface, const SRECT* clip, int32_t scale)
{
    raster->attach(surface, clip, scale);
}

void setClipRects(ScanlineRasterizer* raster, const SRECT* rects, int32_t count)
{
    raster->setClipRects(rects, count);
}

void reset(ScanlineRasterizer* raster)
{
    raster->reset();
}

void setBackground(
    ScanlineRasterizer* raster, uint32_t rgb, bool erase, const SRECT* eraseRects, int32_t count)
{
    raster->setBackground(rgb, erase, eraseRects, count);
}

bool addShape(
    ScanlineRasterizer* raster, REdge* edges, RColor* fills, uintptr_t clipChain, BlendStack* blendStack)
{
    // The list is walked through next, so each fill is prepared before the edges that point at it
    // are filed. An empty list prepares nothing and the edges are still handed on.
    for (RColor* fill = fills; fill; fill = fill->next) {
        // A fill prepared for another raster is prepared afresh.
        if (fill->isBuilt() && fill->raster != raster)
            fill->freeCache();
        // Runs for every fill, including one already built for this raster; only a fill built for
        // a different raster has its cache freed first.
        fill->buildCache(raster);
    }
    return raster->addShape(edges, fills, clipChain, blendStack);
}

void paint(ScanlineRasterizer* raster)
{
    // Leaves the filed edges in place, so reset is a separate step here. Without pixels or row
    // buckets it returns having painted nothing.
    raster->paint();
}

void flush(ScanlineRasterizer* raster)
{
    // Unlike paint, this also resets the raster once edges have been filed and then keeps the
    // destination, so the next batch is composited over this one.
    raster->flush();
}

void releaseBackground(ScanlineRasterizer* raster)
{
    raster->releaseBackground();
}

// What a render target asks of its raster: made with the target, told its
// scale when the target's changes, deleted with it.
ScanlineRasterizer* createForTarget(RenderTarget*, CorePlayer* player)
{
    // The globals can be null even with a player, as the main raster is made while its player is
    // still being built; ScanlineRasterizer::paint looks them up again before it asks for job
    // threads.
    return new ScanlineRasterizer(player ? player->globals() : nullptr, player);
}

void setScale(ScanlineRasterizer* raster, int32_t scale)
{
    // The painting code turns the scale into a shift by counting its trailing zero bits (4 gives
    // 2), so it has to be a power of two.
    raster->setScale(scale);
}

// The display list's frame steps (RasterFrameHooks.h).
void setBackgroundOnly(ScanlineRasterizer* raster, uint32_t rgb, bool erase)
{
    raster->setBackground(rgb, erase, nullptr, 0);
}

bool addShapeUnderClip(ScanlineRasterizer* raster, REdge* edges, RColor* fills, uintptr_t clipChain)
{
    return addShape(raster, edges, fills, clipChain, nullptr);
}

void clipOf(const ScanlineRasterizer* raster, SRECT* out)
{
    *out = raster->clip();
}

void setQualityFlags(ScanlineRasterizer* raster, uint32_t flags)
{
    raster->setQualityFlags(flags);
}

void setLinearLight(ScanlineRasterizer* raster, bool on)
{
    raster->setLinearLight(on);
}

uint16_t newLayer(ScanlineRasterizer* raster)
{
    return newBlendLayer(raster);
}

void addPlaneRect(ScanlineRasterizer* raster, const SRECT& rect, const int32_t source[4], SBitmapCore* bitmap)
{
    ScanlineRasterizer::PlaneRect plane { rect, { source[0], source[1], source[2], source[3] } };
    // A batch of one: the local rectangle and the bitmap parameter serve as arrays of length 1.
    raster->addPlaneRects(&plane, &bitmap, 1, false);
}

void releasePlaneFills(ScanlineRasterizer* raster)
{
    raster->releasePlaneFills();
}

} // namespace

void installSoftwareRaster()
{
    static const RenderTarget::RasterHooks hooks { createForTarget, destroy, setScale,
        [](ScanlineRasterizer* raster, CorePlayer* player) { raster->bindPlayer(player); } };
    RenderTarget::setRasterHooks(&hooks);
    // Entries are matched by position. reset, releaseBackground, paint and releasePlaneFills have
    // the same signature, so swapping two of them would still compile.
    static const RasterFrameHooks frame { attach, setClipRects, reset, setBackgroundOnly, releaseBackground,
        addShapeUnderClip, paint, clipOf, hitTestEdges, setQualityFlags, setLinearLight, newLayer,
        addShapeInGroups, addPlaneRect, releasePlaneFills };
    setRasterFrameHooks(&frame);
    installDisplayRecords();
    installLineStroker();
}

uint16_t newBlendLayer(ScanlineRasterizer* raster)
{
    BlendStack one;
    // One level is enough to have a number stamped; it is read back from index 0 and the stack
    // itself is dropped.
    one.depth = 1;
    raster->stampLayer(&one);
    return one.layerNumbers[0];
}

bool addShapeInGroups(
    ScanlineRasterizer* raster, REdge* edges, RColor* fills, uintptr_t clipChain, const BlendEntry* innermost)
{
    if (!innermost)
        return addShape(raster, edges, fills, clipChain, nullptr);
    // The chain runs innermost first; the stack outermost first. addShape
    // may add a level for the shape itself, so the stack is this call's.
    BlendStack stack;
    // Bounds the writes below to the stack's arrays. In a chain deeper than kMaxDepth the
    // innermost groups get the levels and the outermost are left out.
    const int32_t depth = std::min<int32_t>(innermost->depth, BlendStack::kMaxDepth);
    stack.depth = uint8_t(depth);
    int32_t level = depth - 1;
    // With depth 3 the innermost entry fills level 2, its outer level 1 and the outermost level 0.
    for (const BlendEntry* entry = innermost; entry && level >= 0; entry = entry->outer, --level) {
        stack.modes[level] = entry->mode;
        stack.layerNumbers[level] = entry->layer;
        stack.colourTransforms[level] = entry->colour;
        stack.shaders[level] = entry->shader;
    }
    // The raster numbers the top level after the shape; a group's own
    // shape sits in a normal level above it, so that the group's level
    // keeps the number every shape of the group shares.
    if (innermost->mode != kBlendNormal && depth < BlendStack::kMaxDepth) {
        // For example, two groups with a non-normal innermost mode fill levels 0 and 1; level 2
        // becomes the normal one and the depth 3. At kMaxDepth there is no room, so no level is
        // added.
        stack.modes[depth] = kBlendNormal;
        stack.depth = uint8_t(depth + 1);
    }
    // Goes through the local addShape, not straight to the raster, so that the fills are prepared
    // first.
    return addShape(raster, edges, fills, clipChain, &stack);
}

const RasterEntry& softwareRasterEntry()
{
    static const RasterEntry entry { create, destroy, attach, setClipRects, reset, setBackground, addShape,
        paint, flush, releaseBackground };
    return entry;
}
