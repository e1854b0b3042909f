// player/display/SObjectCalc.cpp: a node's render targets and the calc pass
// that runs over the changed parts of the tree before anything is drawn:
// world matrices and colour transforms, device bounds, and the old and new
// rectangles invalidated in the render targets. Also the test that decides
// whether a surface's texture interface can draw a whole subtree.
#include <algorithm>

#include "player/core/CorePlayer.h"
#include "player/display/BitmapNodeHooks.h"
#include "player/display/BlendMode.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/NodeRegions.h"
#include "player/display/NodeState.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/PixelSurface.h"

namespace {

// Any of these means the node itself changed.
constexpr uint32_t kChangeBits
    = SObject::kContentChanged | SObject::kPositionChanged | SObject::kPixelsChanged;

// Flags the calc pass hands down beside the node's own change bits.
constexpr uint32_t kInheritHidden = 0x20000;
constexpr uint32_t kInheritInsideMask = 0x4000000;
constexpr uint32_t kInheritedNodeBits = SObject::kContentChanged | SObject::kRefreshArea
    | SObject::kPositionChanged | SObject::kPixelsChanged | SObject::kForceCalc;

// rect invalidated on target, cut to where shown says the pixels can show
// there: both reach up to the two pixels the invalidation grows by beyond
// their bounds, so a cut with no width, or one whose sides cross by less
// than twice that, still covers what both reach.
void invalidateShown(RenderTarget* target, const SRECT& rect, const SObject::ShownArea* shown)
{
    if (!shown || shown->target != target || rect.isEmpty()) {
        target->invalidateRect(rect, true);
        return;
    }
    const int64_t reach = int64_t(4) * std::max(target->rasterScale(), 1);
    const SRECT& in = shown->rect;
    int32_t lo[2] = { std::max(rect.xmin, in.xmin), std::max(rect.ymin, in.ymin) };
    int32_t hi[2] = { std::min(rect.xmax, in.xmax), std::min(rect.ymax, in.ymax) };
    for (int32_t k = 0; k < 2; ++k) {
        if (lo[k] <= hi[k])
            continue;
        if (int64_t(lo[k]) - hi[k] > reach)
            return;
        std::swap(lo[k], hi[k]);
    }
    target->invalidateRect(SRECT { lo[0], hi[0], lo[1], hi[1] }, true);
}

int16_t wrapTo16(int32_t value)
{
    return int16_t(uint16_t(uint32_t(value)));
}

int16_t multiplied(int16_t parent, int16_t node)
{
    return wrapTo16((int32_t(parent) * node) >> 8);
}

int16_t added(int16_t parentAdd, int16_t parentMultiplier, int16_t nodeAdd)
{
    return wrapTo16(int32_t(parentAdd) + ((int32_t(parentMultiplier) * nodeAdd) >> 8));
}

} // namespace

ColorTransform combineColorTransforms(const ColorTransform& parent, const ColorTransform& node)
{
    if (parent.flags == 0)
        return node;
    if (node.flags == 0)
        return parent;
    ColorTransform out;
    out.alphaMultiplier = multiplied(parent.alphaMultiplier, node.alphaMultiplier);
    out.redMultiplier = multiplied(parent.redMultiplier, node.redMultiplier);
    out.greenMultiplier = multiplied(parent.greenMultiplier, node.greenMultiplier);
    out.blueMultiplier = multiplied(parent.blueMultiplier, node.blueMultiplier);
    out.alphaOffset = added(parent.alphaOffset, parent.alphaMultiplier, node.alphaOffset);
    out.redOffset = added(parent.redOffset, parent.redMultiplier, node.redOffset);
    out.greenOffset = added(parent.greenOffset, parent.greenMultiplier, node.greenOffset);
    out.blueOffset = added(parent.blueOffset, parent.blueMultiplier, node.blueOffset);
    out.updateFlags();
    return out;
}

void SObject::setRenderTarget(RenderTarget* target)
{
    RenderTarget::assign(m_renderTarget, target);
}

RenderTarget* SObject::ensureOwnTarget(CorePlayer* player)
{
    if (!m_ownTarget) {
        DisplayList* list = displayList();
        // A node the calc pass has not reached yet: the list showing it.
        if (!list && player)
            list = player->displayListManager().listShowing(this);
        RenderTarget::assign(m_ownTarget, new RenderTarget(list, player));
    }
    return m_ownTarget;
}

bool SObject::rendersThroughOwnSurface() const
{
    return m_ownTarget && (m_ownTarget->requestedReasons & RenderTarget::kOwnSurfaceReasons) != 0
        && cacheSuspendCount() == 0;
}

void SObject::markSurfaceForRedraw()
{
    if (!rendersThroughOwnSurface())
        return;
    m_ownTarget->fullRedraw = true;
    if (const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed(); cached && cached->redrawSurface)
        cached->redrawSurface(this);
}

RenderTarget* SObject::effectiveTarget() const
{
    // Only a surface in use takes what the children invalidate; the
    // cached-surface calc step sets it (the pixels come later, at paint).
    if (rendersThroughOwnSurface() && m_ownTarget->active())
        return m_ownTarget;
    return m_renderTarget;
}

ScanlineRasterizer* SObject::getRaster() const
{
    RenderTarget* target = effectiveTarget();
    return target ? target->raster() : nullptr;
}

ScanlineRasterizer* SObject::paintingRaster() const
{
    RenderTarget* target = effectiveTarget();
    return target && target->pixelSurface() ? target->raster() : nullptr;
}

DisplayList* SObject::displayList() const
{
    return m_renderTarget ? m_renderTarget->owner() : nullptr;
}

void SObject::calcTree(const TransformState& parent, uint32_t inherited, const ShownArea* shown)
{
    // While the stream records, the node says whether it changed this
    // frame (its regions carry it, and the frame's end clears it).
    if (recordingMetrics(m_renderTarget ? nodePlayer(this) : m_parent ? nodePlayer(m_parent) : nullptr))
        setFlag(kChangedThisFrame, (m_flags & kChangeBits) != 0);
    if (inherited == 0 && (m_flags & (kChangeBits | kDescendantChanged)) == 0)
        return; // the subtree is unchanged
    // A node that never changed since it joined the tree may have no target
    // yet; its changed descendants still need one to take from it.
    if (!m_renderTarget && m_parent)
        setRenderTarget(m_parent->effectiveTarget());
    const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed();
    // The node this mask clips may be unchanged and not reached at all:
    // its surface holds the mask painted in.
    if (cached && cached->maskChanged && hasFlag(kMask))
        if (SObject* masked = maskLink(); masked && masked->getActiveMask() == this)
            cached->maskChanged(masked);
    TransformState world;
    MATRIX own = matrix; // concat may change its operands' form
    MATRIX outer = parent.matrix;
    MATRIX::concat(own, outer, &world.matrix);
    world.colorTransform = combineColorTransforms(parent.colorTransform, colorTransform());
    world.word = parent.word;

    uint32_t childFlags = inherited;
    if (hasFlag(kMask) || clipDepth() != 0)
        childFlags |= kInheritInsideMask;
    // A mask draws nothing itself, yet its children's bounds are needed.
    if (!hasFlag(kVisible) && !(childFlags & kInheritInsideMask))
        childFlags |= kInheritHidden;
    childFlags |= m_flags & kInheritedNodeBits;

    // Only a drawn bitmap's pixels changed: what the changed pixels cover is
    // painted again, not the whole node. Its render data is made afresh.
    if (childFlags == kPixelsChanged && (m_flags & kInheritedNodeBits) == kPixelsChanged && hasFlag(kDrawn)
        && m_renderTarget && !m_ownTarget && !is3DActive()) {
        SRECT pixels;
        if (takeBitmapPixelChange(this, &pixels)) {
            if (!pixels.isEmpty()) {
                const auto twips = [](int32_t v) {
                    return int32_t(std::clamp<int64_t>(int64_t(v) * 20, INT32_MIN, INT32_MAX));
                };
                const SRECT area { twips(pixels.xmin), twips(pixels.xmax), twips(pixels.ymin),
                    twips(pixels.ymax) };
                SRECT device;
                world.matrix.transformRect(area, &device);
                invalidateShown(m_renderTarget, device, shown);
            }
            freeEdges();
            clearFlags(kPixelsChanged | kDescendantChanged);
            return;
        }
    }

    if (childFlags & kChangeBits) {
        if (hasFlag(kDrawn)) {
            if (m_renderTarget)
                invalidateShown(m_renderTarget, deviceBounds, shown);
            clearFlags(kDrawn);
        }
        // Render data is in device units: a moved or recoloured node builds
        // it afresh when next drawn, or moves what it had when only its
        // place changed.
        releaseEdgesForChange((m_flags & (kContentChanged | kPixelsChanged)) != 0);
        if (m_parent)
            setRenderTarget(m_parent->effectiveTarget());
        const int32_t scale = m_renderTarget ? m_renderTarget->rasterScale() : 1;
        CorePlayer* player = m_renderTarget ? m_renderTarget->player() : nullptr;
        deviceBounds = getTransformedBounds(world.matrix, scale, player ? player->currentQMVVersion() : 43);
        if (!(childFlags & kInheritHidden) && m_renderTarget)
            invalidateShown(m_renderTarget, deviceBounds, shown);
        clearFlags(kContentChanged | kDescendantChanged | kRefreshArea | kPositionChanged | kPixelsChanged
            | kForceCalc);
    } else {
        clearFlags(kDescendantChanged | kRefreshArea);
    }
    // A node drawn through its own surface: its children draw into the
    // surface, and what changed above it reaches them only when the
    // surface must be painted again (a fade or a whole-pixel move does not).
    // A 3D node laid out this frame: its children draw into its surface in
    // its own space, and what it covers is its projected polygon.
    const bool laidOut3D
        = cached && cached->calc3DNode && is3DActive() && cacheSuspendCount() == 0 && transform3D()->laidOut;
    if (laidOut3D) {
        const bool visible = hasFlag(kVisible) && !(inherited & kInheritHidden);
        if (cached->calc3DNode(this, world, visible) == CachedSurfaceHooks::kChildrenChanged)
            childFlags |= kContentChanged;
    }
    const bool cachedNode = cached && m_ownTarget && !is3DActive() && cacheSuspendCount() == 0
        && ((m_ownTarget->requestedReasons & RenderTarget::kOwnSurfaceReasons) || m_ownTarget->extension());
    if (cachedNode) {
        const bool visible = hasFlag(kVisible) && !(inherited & kInheritHidden);
        switch (cached->calcNode(this, world, visible)) {
        case CachedSurfaceHooks::kChildrenChanged:
            childFlags |= kContentChanged;
            break;
        case CachedSurfaceHooks::kSurfaceKept:
            childFlags &= ~kChangeBits;
            break;
        case CachedSurfaceHooks::kNoSurface:
            break;
        }
    }
    // A child masked by an earlier sibling that nothing changes in this
    // pass shows only inside that mask, where the mask showed it when it
    // was last drawn too (a mask that moves, changes or is set repaints
    // its own area): the child's changes are cut to the mask's bounds, so
    // that masked content turning in its box does not repaint the corners
    // the mask hides.
    constexpr int32_t kStillMasksKept = 4;
    const SObject* stillMasks[kStillMasksKept];
    int32_t stillCount = 0;
    // Inside a mask a node's area is coverage, which its own mask does not
    // cut.
    const bool noneMoves = (childFlags & (kInheritedNodeBits | kInheritInsideMask)) == 0;
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
        const ShownArea* childShown = shown;
        ShownArea masked;
        if (child->hasFlag(kMask)) {
            if (noneMoves && (child->m_flags & (kInheritedNodeBits | kDescendantChanged)) == 0
                && stillCount < kStillMasksKept)
                stillMasks[stillCount++] = child;
        } else if (stillCount > 0 && child->maskLink() && !child->m_ownTarget && !child->is3DActive()) {
            const SObject* mask = child->getActiveMask();
            const RenderTarget* target = effectiveTarget();
            const bool still
                = mask && std::find(stillMasks, stillMasks + stillCount, mask) != stillMasks + stillCount;
            if (still && target && mask->m_renderTarget == target && !mask->m_ownTarget && !mask->is3DActive()
                && mask->subtreeBoundsKnown && !mask->subtreeBounds.isEmpty()) {
                // Under another mask the nearer one alone cuts: what
                // shows lies inside it all the same.
                masked.target = target;
                masked.rect = mask->subtreeBounds;
                childShown = &masked;
            }
        }
        child->calcTree(world, childFlags, childShown);
    }
    if (cachedNode)
        cached->afterChildren(this);
    measureSubtree();
}

// A subtree the calc pass does not reach is unchanged, and so are its
// bounds; one it reaches has its changed nodes' bounds fresh by now.
// Whatever is measured elsewhere (a drawing into a bitmap recalculates the
// subtree on the root target without tracking, then puts the old bounds
// back; a surface's children move with its pixels) stays unknown.
void SObject::measureSubtree()
{
    subtreeBoundsKnown = false;
    if (!m_renderTarget || m_renderTarget->noDirtyTracking || m_ownTarget || is3DActive())
        return;
    const DisplayList* list = m_renderTarget->owner();
    if (!list || list->rootTarget() != m_renderTarget)
        return;
    // A shape under its parent's grid is drawn where the grid puts it.
    if (m_parent && !m_parent->scale9Grid().isEmpty())
        return;
    SRECT bounds = deviceBounds;
    for (const SObject* child = m_firstChild; child; child = child->m_nextSibling) {
        if (!child->subtreeBoundsKnown)
            return;
        rectUnion(&bounds, bounds, child->subtreeBounds);
    }
    subtreeBounds = bounds;
    subtreeBoundsKnown = true;
}

bool SObject::canCompositeTree(
    CorePlayer* player, TextureInterface* textureInterface, const ColorTransform& parent)
{
    if (player)
        if (DisplayList* main = player->mainDisplayList(); main && main->getGPUCompositing())
            return true;
    drawnState |= kDrawnByInterface;
    const auto refuse = [this] {
        drawnState &= ~kDrawnByInterface;
        return false;
    };
    if (clipDepth() != 0)
        return refuse();
    if (!hasFlag(kVisible))
        return true;
    if (maskLink() && !(rendersThroughOwnSurface() && hasFlag(kMask)))
        return refuse();
    const ColorTransform combined = combineColorTransforms(parent, colorTransform());
    const uint8_t mode = blendMode();
    // A layer mode on a projected surface would need the projected
    // pixels as its group: no interface draws that.
    if (!blendModeComposites(mode) || (mode >= kBlendLayer && is3DActive()))
        return refuse();
    bool childRefused = false;
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
        if (!child->canCompositeTree(player, textureInterface, combined))
            childRefused = true;
    const ColorTransform& offered = mode <= kBlendNormal ? combined : colorTransform();
    const bool agrees = textureInterface && textureInterface->acceptsNode(this, mode, offered);
    if (!agrees || childRefused)
        return refuse();
    return true;
}
