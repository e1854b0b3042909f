// player/display/SObjectRenderGPU.cpp: the drawing passes over the tree
// when the GPU renderer composites the frame. Each node's own content goes
// through the GPU node hooks in display order; a mask and a clip layer
// become a stencil mask of the renderer around what they clip, bounded by
// the device rectangle it may cover.
//
// Invariant: every beginMask is matched by endMaskContent and popMask
// before the walk leaves the node that opened it, so the renderer's mask
// depth is the same after a subtree as before it.
#include "player/core/CorePlayer.h"
#include "player/display/BlendEntry.h"
#include "player/display/BlendMode.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/FilterListHooks.h"
#include "player/display/GPUNodeHooks.h"
#include "player/display/NodeRegions.h"
#include "player/display/NodeState.h"
#include "player/display/RenderPassStop.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Mapping.h"
#include "player/display/ScrollWindow.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/TextLineEdges.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/IGPUCompositing.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<const GPUNodeHooks*> g_hooks { nullptr };

// Raster units to whole device pixels covering them; an empty rectangle
// (bounds not known) covers the largest target.
SRECT coveringPixels(const SRECT& r, int32_t scale)
{
    if (r.isEmpty())
        return SRECT { 0, 65536, 0, 65536 };
    if (scale <= 1)
        return r;
    const auto down = [scale](int32_t v) { return v >= 0 ? v / scale : -((-v + scale - 1) / scale); };
    const auto up = [scale](int32_t v) { return v >= 0 ? (v + scale - 1) / scale : -(-v / scale); };
    return SRECT { down(r.xmin), up(r.xmax), down(r.ymin), up(r.ymax) };
}

// A mask's subtree as stencil coverage, each node under its own state.
void drawMaskContent(
    const GPUNodeHooks& hooks, GPURenderer2D* renderer, SObject* node, const TransformState& state)
{
    hooks.drawNode(node, renderer, state, nullptr);
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        drawMaskContent(hooks, renderer, child, nodeStateUnder(child, state));
}

// A node drawn into a layer of its own first: its filters, or a blend mode
// that reads what lies below.
struct NodeLayer {
    bool open = false;
    SRECT pixels;
    ListedFilter* filters = nullptr;
    int32_t mode = 0;
};

// withFilters false: the node's filters already ran (into its cached
// surface), only its blend mode may need a layer.
NodeLayer openNodeLayer(
    const GPUNodeHooks& hooks, GPURenderer2D* renderer, SObject* node, int32_t scale, bool withFilters)
{
    NodeLayer layer;
    if (!hooks.beginLayer || !hooks.endLayer || !hooks.blendNeedsLayer)
        return layer;
    const FilterListHooks* lists = filterListHooks();
    const RenderTarget* own = node->ownTarget();
    layer.filters = withFilters && lists && lists->first && own ? lists->first(own->filters) : nullptr;
    layer.mode = node->blendMode();
    // A "layer" node is the group its "alpha" and "erase" descendants cut
    // through: its subtree is drawn apart and composited normally.
    if (!layer.filters && layer.mode != kBlendLayer && !hooks.blendNeedsLayer(renderer, layer.mode))
        return layer;
    layer.pixels = coveringPixels(node->deviceBounds, scale);
    layer.open = layer.filters && hooks.beginFilteredLayer ? hooks.beginFilteredLayer(renderer, layer.pixels)
                                                           : hooks.beginLayer(renderer, layer.pixels);
    return layer;
}

void closeNodeLayer(const GPUNodeHooks& hooks, GPURenderer2D* renderer, SObject* node, const NodeLayer& layer)
{
    if (!layer.open)
        return;
    // Filters scale with the view alone, as on a cached surface: the rest
    // of the node's matrix does not widen a blur or move a shadow further.
    // A target without a list of its own takes the player's main list's.
    double viewScale[2] = { 1, 1 };
    const RenderTarget* target = node->effectiveTarget();
    const DisplayList* list = target ? target->owner() : nullptr;
    if (!list && target && target->player())
        list = target->player()->mainDisplayList();
    if (list)
        list->getViewScale(viewScale);
    hooks.endLayer(renderer, layer.pixels, layer.mode, layer.filters, viewScale[0], viewScale[1]);
}

} // namespace

void setGPUNodeHooks(const GPUNodeHooks* hooks)
{
    g_hooks.store(hooks);
}

const GPUNodeHooks* gpuNodeHooks()
{
    return g_hooks.load();
}

void drawGPUMaskCoverage(GPURenderer2D* renderer, SObject* mask, const TransformState& state)
{
    if (const GPUNodeHooks* hooks = gpuNodeHooks())
        drawMaskContent(*hooks, renderer, mask, state);
}

bool SObject::refreshCachedSurfacesGPU(IGPUCompositing* g, const TransformState& parent)
{
    const CachedSurfaceHooks* surfaces = CachedSurfaceHooks::installed();
    if (!g || !surfaces || !surfaces->updateNodeGPU || (m_flags & (kVisible | kMask)) != kVisible
        || aborted(this))
        return false;
    const TransformState state = nodeStateUnder(this, parent);
    // A laid-out 3D node renders its surface where it is drawn.
    if (is3DActive())
        return false;
    if (m_ownTarget && m_ownTarget->extension() && surfaces->updateNodeGPU(this, g, state))
        return true;
    bool refreshed = false;
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
        refreshed |= child->refreshCachedSurfacesGPU(g, state);
    return refreshed;
}

void SObject::renderTreeGPU(
    GPURenderer2D* renderer, const TransformState& parent, int32_t scale, Scale9Mapping* parentScale9)
{
    const GPUNodeHooks* hooks = gpuNodeHooks();
    drawnState &= ~kNotDrawn;
    if (m_parent)
        setRenderTarget(m_parent->effectiveTarget());
    if (!hooks || (m_flags & (kVisible | kMask)) != kVisible || aborted(this))
        return;
    TransformState state = nodeStateUnder(this, parent);
    // "alpha" and "erase" act on the pixels of the layer they are drawn in;
    // off any layer they would eat the stage, so the node is not drawn, as
    // in software. In one, the node's draws take the mode through the
    // state's blend groups.
    BlendEntry cut;
    if (blendMode() == kBlendAlpha || blendMode() == kBlendErase) {
        if (!hooks->insideLayer || !hooks->insideLayer(renderer))
            return;
        if (!state.blend || state.blend->depth < BlendEntry::kMaxDepth) {
            cut.outer = state.blend;
            cut.depth = uint8_t(state.blend ? state.blend->depth + 1 : 1);
            cut.mode = blendMode();
            state.blend = &cut;
        }
    }
    const CachedSurfaceHooks* surfaces = CachedSurfaceHooks::installed();
    // A laid-out 3D node: its surface rendered on the GPU and drawn as its
    // projected polygon, its 3D children after it.
    if (surfaces && surfaces->draw3DNodeGPU && is3DActive() && cacheSuspendCount() == 0
        && transform3D()->laidOut) {
        const DisplayList* list = displayList();
        if (surfaces->draw3DNodeGPU(this, list ? list->getGPUCompositing() : nullptr, renderer, state, scale))
            return;
    }
    if (m_ownTarget && m_ownTarget->extension() && surfaces) {
        // Under the compositing interface a cached node's surface is a GPU
        // surface its subtree, mask and filters are rendered into; a
        // surface the GPU refused leaves the node to its vectors.
        const DisplayList* list = displayList();
        IGPUCompositing* g = list ? list->getGPUCompositing() : nullptr;
        if (g && surfaces->updateNodeGPU && surfaces->drawNodeGPU) {
            if (surfaces->updateNodeGPU(this, g, state)) {
                const NodeLayer layer = openNodeLayer(*hooks, renderer, this, scale, false);
                const bool drawn = surfaces->drawNodeGPU(this, g, state);
                closeNodeLayer(*hooks, renderer, this, layer);
                if (drawn) {
                    addFlags(kDrawn);
                    return;
                }
            }
        } else if (!g && surfaces->surfaceForGPU && hooks->drawCachedSurface) {
            // Without the interface (a renderer whose context offers no
            // compositing face) the surface is painted in software and
            // drawn as one textured quad.
            CachedSurfaceDraw cached;
            if (surfaces->surfaceForGPU(this, state, &cached)) {
                const NodeLayer layer = openNodeLayer(*hooks, renderer, this, scale, false);
                hooks->drawCachedSurface(renderer, cached);
                addFlags(kDrawn);
                closeNodeLayer(*hooks, renderer, this, layer);
                return;
            }
        }
    }
    // The mask first: its coverage bounds what this node shows.
    bool masked = false;
    if (SObject* mask = getActiveMask()) {
        hooks->beginMask(renderer, coveringPixels(deviceBounds, scale));
        drawMaskContent(*hooks, renderer, mask, stateUpToStage(mask->matrix, mask));
        hooks->endMaskContent(renderer);
        masked = true;
    }
    const NodeLayer layer = openNodeLayer(*hooks, renderer, this, scale, true);
    // A layer of its own holds the node's subtree, drawn there without the
    // groups of outside it.
    if (layer.open)
        state.blend = nullptr;
    // Drawn without a surface, an opaque background fills the node's
    // window (or its subtree's bounds) and a scroll window clips the node's
    // content, moved by the scroll position.
    const DisplayList* list = displayList();
    IGPUCompositing* g = m_ownTarget && list ? list->getGPUCompositing() : nullptr;
    const uint32_t reasons = g ? m_ownTarget->requestedReasons : 0;
    TransformState inner = state;
    bool windowed = false;
    if (reasons & (RenderTarget::kOpaqueBackground | RenderTarget::kScrollRect)) {
        const bool scrolls = (reasons & RenderTarget::kScrollRect) != 0;
        const RenderTarget::ScrollRect& scroll = m_ownTarget->scrollRect;
        const SRECT window
            = scrolls ? SRECT { 0, scroll.width, 0, scroll.height } : getTreeBounds(MATRIX::identity(), true);
        if (!window.isEmpty() && window.xmin < window.xmax && window.ymin < window.ymax) {
            const SurfaceRect area { window.xmin, window.xmax, window.ymin, window.ymax };
            if (reasons & RenderTarget::kOpaqueBackground) {
                g->fillRect(area, &state.matrix, 0xFF000000u | (m_ownTarget->opaqueColor & 0xFFFFFFu));
                addFlags(kDrawn);
            }
            if (scrolls) {
                g->pushClip(area, &state.matrix);
                windowed = true;
            }
        }
        if (scrolls) {
            const SPOINT by = scrollOffsetInUnits(scroll, state.matrix, scale);
            inner.matrix.tx = saturateInt32(int64_t(state.matrix.tx) - by.x);
            inner.matrix.ty = saturateInt32(int64_t(state.matrix.ty) - by.y);
        }
    }
    renderContentGPU(renderer, inner, scale, parentScale9);
    if (windowed)
        g->popClip();
    closeNodeLayer(*hooks, renderer, this, layer);
    if (masked)
        hooks->popMask(renderer);
}

void SObject::renderContentGPU(
    GPURenderer2D* renderer, const TransformState& state, int32_t scale, Scale9Mapping* parentScale9)
{
    const GPUNodeHooks* hooks = gpuNodeHooks();
    if (!hooks)
        return;
    Scale9Mapping own;
    Scale9Mapping* scale9 = getScale9Mapping(nodePlayer(this), state.matrix, &own, parentScale9);
    const NodeRegionSpan region(nodePlayer(this));
    TextLineUpdateMetric lineMetric;
    const bool drew = drawsOwnContent(this, state);
    if (drew) {
        lineMetric.start(this);
        if (!hooks->drawNode(this, renderer, state, scale9))
            drawnState |= kNotDrawn;
        addFlags(kDrawn);
    }
    for (SObject* child = m_firstChild; child;) {
        if (aborted(this))
            break;
        if (child->clipDepth() != 0) {
            child = child->renderClipBracketGPU(renderer, state, scale, scale9);
        } else {
            child->renderTreeGPU(renderer, state, scale, scale9);
            child = child->m_nextSibling;
        }
    }
    // What the node drew, after its children (a container without bounds
    // of its own is reported around theirs).
    if (drew || deviceBounds.isEmpty())
        region.report(".rend.update.object", this, deviceBounds);
}

SObject* SObject::renderClipBracketGPU(
    GPURenderer2D* renderer, const TransformState& parent, int32_t scale, Scale9Mapping* parentScale9)
{
    const GPUNodeHooks* hooks = gpuNodeHooks();
    const int32_t last = clipDepth();
    if (m_parent)
        setRenderTarget(m_parent->effectiveTarget());
    const NodeRegionSpan region(nodePlayer(this));
    // A clip with empty bounds clips nothing: the siblings draw unclipped.
    bool clips = hooks && (m_firstChild || !deviceBounds.isEmpty());
    if (clips) {
        // What the clipped siblings may cover, within the clip's bounds.
        SRECT area;
        area.setEmpty();
        for (SObject* at = m_nextSibling; at && at->depth <= last; at = at->m_nextSibling) {
            if (at->deviceBounds.isEmpty())
                continue;
            if (area.isEmpty())
                area = at->deviceBounds;
            else
                rectUnion(&area, area, at->deviceBounds);
        }
        SRECT pixels = coveringPixels(area, scale);
        if (!deviceBounds.isEmpty()) {
            const SRECT own = coveringPixels(deviceBounds, scale);
            pixels.xmin = std::max(pixels.xmin, own.xmin);
            pixels.xmax = std::min(pixels.xmax, own.xmax);
            pixels.ymin = std::max(pixels.ymin, own.ymin);
            pixels.ymax = std::min(pixels.ymax, own.ymax);
        }
        hooks->beginMask(renderer, pixels);
        const TransformState state = nodeStateUnder(this, parent);
        bool shaped = true;
        if (m_firstChild)
            drawMaskContent(*hooks, renderer, this, state);
        else
            shaped = hooks->drawNode(this, renderer, state, nullptr);
        addFlags(kDrawn);
        hooks->endMaskContent(renderer);
        // An edit-text field that gave the stencil nothing (no glyph,
        // border or background) clips nothing, as its empty mask fill does
        // in software.
        if (!shaped && characterType() == CharacterDefinition::kEditText) {
            hooks->popMask(renderer);
            clips = false;
        }
    }
    SObject* at = m_nextSibling;
    while (at && at->depth <= last) {
        if (aborted(this))
            break;
        if (at->clipDepth() != 0) {
            at = at->renderClipBracketGPU(renderer, parent, scale, parentScale9);
        } else {
            at->renderTreeGPU(renderer, parent, scale, parentScale9);
            at = at->m_nextSibling;
        }
    }
    if (clips)
        hooks->popMask(renderer);
    region.report(".rend.update.object.clipbracket", this, deviceBounds);
    return at;
}
