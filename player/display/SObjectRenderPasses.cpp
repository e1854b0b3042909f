// player/display/SObjectRenderPasses.cpp: the software drawing passes over
// the tree after the calc pass: each node's render data into the raster in
// display order, clip layers bracketing the siblings they clip, and masks
// filed as clip fills under which the masked node draws.
#include "player/core/CorePlayer.h"
#include "player/display/BlendEntry.h"
#include "player/display/BlendMode.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DeviceText.h"
#include "player/display/DisplayList.h"
#include "player/display/EditTextEdges.h"
#include "player/display/NodeRegions.h"
#include "player/display/NodeState.h"
#include "player/display/RasterFrameHooks.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderPassStop.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Mapping.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/TextLineEdges.h"
#include "player/movie/CharacterDefinition.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The matrix chain from node up to its list's stage: what a mask draws
// with when it is not drawn in its own place.
TransformState chainState(const SObject* node)
{
    return stateUpToStage(node->matrix, node);
}

// Builds the subtree's render data for a mask and files copies of its
// edges, pointing at clipFill, on owner's edges2. An edge between two fills
// of the mask lies inside it and is left out. A field's fills are joined as
// a union: its glyphs and border lie over its background.
void collectMaskEdges(SObject* owner, SObject* node, const TransformState& state, RColor* clipFill)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    node->buildRenderData(nodePlayer(owner), state, nullptr, false, false);
    if (node->characterType() == CharacterDefinition::kEditText) {
        owner->edges2 = unionMaskEdges(node->edges, clipFill, owner->edges2);
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            collectMaskEdges(owner, child, nodeStateUnder(child, state), clipFill);
        return;
    }
    for (const REdge* edge = node->edges; edge;) {
        EdgeFields fields;
        REdge* next = nullptr;
        hooks->readEdge(edge, &fields, &next);
        edge = next;
        if (fields.fill0 && fields.fill1)
            continue;
        if (!fields.fill0 && !fields.fill1)
            continue; // a stroke's outline edge without a fill
        fields.fill0 = clipFill;
        fields.fill1 = nullptr;
        fields.fillMode = 2;
        owner->edges2 = hooks->newEdge(fields, owner->edges2);
    }
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        collectMaskEdges(owner, child, nodeStateUnder(child, state), clipFill);
}

// Twice the integral of x over the edge's rows, top to bottom: x(t) y'(t)
// is a cubic in t, which Simpson's rule integrates exactly.
double twiceXAlongRows(const EdgeFields& e)
{
    if (e.isLine)
        return (double(e.x1) + e.x2) * (double(e.y2) - e.y1);
    const double middle = (double(e.x1) + 2.0 * e.cx + e.x2) / 4.0;
    const double top = double(e.x1) * 2.0 * (double(e.cy) - e.y1);
    const double bottom = double(e.x2) * 2.0 * (double(e.y2) - e.cy);
    return (top + 4.0 * middle * (double(e.y2) - e.y1) + bottom) / 3.0;
}

} // namespace

REdge* unionMaskEdges(const REdge* edges, RColor* clipFill, REdge* chain)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || !edges)
        return chain;
    constexpr uint8_t kToggled = 1;
    constexpr uint8_t kTwoFills = 0;
    constexpr uint8_t kWinding = 2;
    // The count's top bit: adding 128 toggles it and leaves the bits below.
    constexpr uint8_t kTopBit = 128;
    // 1. Each winding fill's area, weighted by its winding: a row's count
    // rises by an edge's direction where the scan crosses it, so the area
    // right of an edge counts its direction, and the rows' far ends cancel
    // over a closed outline.
    std::vector<EdgeFields> kept;
    std::vector<std::pair<RColor*, double>> areas;
    for (const REdge* edge = edges; edge;) {
        EdgeFields f;
        REdge* next = nullptr;
        hooks->readEdge(edge, &f, &next);
        edge = next;
        // A two-fill edge between two fills lies inside the union; with one
        // fill it toggles that fill.
        if (f.fillMode == kTwoFills && (f.fill0 != nullptr) == (f.fill1 != nullptr))
            continue;
        if (!f.fill0)
            std::swap(f.fill0, f.fill1);
        if (!f.fill0)
            continue;
        if (f.fillMode == kWinding) {
            auto part
                = std::find_if(areas.begin(), areas.end(), [&](const auto& a) { return a.first == f.fill0; });
            if (part == areas.end())
                part = areas.insert(areas.end(), { f.fill0, 0.0 });
            part->second -= double(int8_t(f.direction)) * twiceXAlongRows(f);
        } else if (f.fillMode != kToggled && f.fillMode != kTwoFills) {
            continue;
        }
        kept.push_back(f);
    }
    // 2. The copies, built from the last so the order stays.
    for (auto f = kept.rbegin(); f != kept.rend(); ++f) {
        EdgeFields copy = *f;
        if (copy.fillMode == kWinding) {
            const auto part = std::find_if(
                areas.begin(), areas.end(), [&](const auto& a) { return a.first == copy.fill0; });
            if (part->second < 0)
                copy.direction = uint8_t(-int8_t(copy.direction));
        } else {
            copy.direction = kTopBit;
        }
        copy.fill0 = clipFill;
        copy.fill1 = nullptr;
        copy.fillMode = kWinding;
        chain = hooks->newEdge(copy, chain);
    }
    return chain;
}

namespace {

// Opens node's blend group when it has a mode above normal or is drawn in
// a group already, while the chain has room: state then names the group.
// An uncached node with children hands its colour transform to the group,
// which applies it once to the composited subtree (overlapping children
// of a half-transparent group do not show through each other).
void openBlendGroup(SObject* node, ScanlineRasterizer* raster, bool cachedNode, TransformState& state,
    BlendEntry& entry, ColorTransform& colour)
{
    const RasterFrameHooks* frame = rasterFrameHooks();
    if (!frame || !raster || !frame->newLayer || !frame->addShapeInGroups)
        return;
    const BlendEntry* outer = state.blend;
    const uint8_t mode = node->blendMode() > kBlendNormal ? node->blendMode() : uint8_t(kBlendNormal);
    if ((mode == kBlendNormal && !outer) || (outer && outer->depth >= BlendEntry::kMaxDepth))
        return;
    entry.outer = outer;
    entry.depth = uint8_t(outer ? outer->depth + 1 : 1);
    entry.mode = mode;
    entry.layer = frame->newLayer(raster);
    if (!cachedNode && mode > kBlendNormal && node->firstChild() && state.colorTransform.flags != 0) {
        colour = state.colorTransform;
        entry.colour = &colour;
        state.colorTransform.setIdentity();
    }
    state.blend = &entry;
}

// Files a node's shape in the blend groups state names, if any.
bool fileShape(ScanlineRasterizer* raster, REdge* shapeEdges, RColor* fills, uintptr_t clipChain,
    const TransformState& state)
{
    const RasterFrameHooks* frame = rasterFrameHooks();
    if (!frame || !raster)
        return false;
    if (state.blend && frame->addShapeInGroups)
        return frame->addShapeInGroups(raster, shapeEdges, fills, clipChain, state.blend);
    return frame->addShape(raster, shapeEdges, fills, clipChain);
}

// A field that paints itself at paint time files the shape over its own
// surface; true when it took the node (with or without something to show).
bool paintFieldNode(SObject* node, ScanlineRasterizer* raster, const TransformState& state,
    uintptr_t clipChain, EditTextPainter paint)
{
    REdge* edges = nullptr;
    RColor* fills = nullptr;
    if (!paint(node, raster, state, &edges, &fills))
        return false;
    if (edges && !fileShape(raster, edges, fills, clipChain, state))
        node->drawnState |= SObject::kNotDrawn;
    return true;
}

// Static text while its list shows device text: the platform's device
// fonts draw its runs into the node's render data, filed as its shape (the
// matrix in whole pixels, as device text is placed). Not under a clip fill
// or as a clip, whose coverage comes from outlines; false when the text is
// drawn from its fonts' outlines, whose render data then replaces the
// device text's.
bool fileDeviceText(
    SObject* node, ScanlineRasterizer* raster, const TransformState& state, uintptr_t clipChain)
{
    const DeviceTextTarget* drawer = deviceTextDrawer();
    const DisplayList* list = node->displayList();
    const RenderTarget* target = node->renderTarget();
    const CharacterDefinition* text = node->character();
    const bool drawable = drawer && raster && target && list && list->showsDeviceText && clipChain == 0
        && node->clipDepth() == 0 && text && text->deviceTextState != 2;
    if (!drawable) {
        if (node->deviceTextData)
            node->freeEdges();
        return false;
    }
    if (!node->deviceTextData || (!node->edges && !node->colors)) {
        // Outline data built before stays while the device fonts cannot
        // draw the text (they fail before drawing anything).
        REdge* const outlineEdges = node->edges;
        RColor* const outlineFills = node->colors;
        node->edges = nullptr;
        node->colors = nullptr;
        const int32_t scale = std::max(target->rasterScale(), 1);
        const MATRIX pixels = deviceTextPixels(state.matrix, scale);
        DeviceTextCanvas canvas;
        canvas.node = node;
        canvas.raster = raster;
        canvas.colorTransform = state.colorTransform.flags ? &state.colorTransform : nullptr;
        canvas.rasterScale = scale;
        DeviceTextTarget into = *drawer;
        into.context = &canvas;
        if (!SObject::drawDeviceText(node, pixels, into)) {
            node->edges = outlineEdges;
            node->colors = outlineFills;
            return false;
        }
        if (const RasterRecordHooks* hooks = rasterRecordHooks()) {
            hooks->freeEdges(outlineEdges);
            hooks->freeColors(outlineFills);
        }
        node->outlineOnlyData = false;
        node->deviceTextData = true;
    }
    if (node->edges && !fileShape(raster, node->edges, node->colors, clipChain, state))
        node->drawnState |= SObject::kNotDrawn;
    return true;
}

} // namespace

void SObject::renderTree(ScanlineRasterizer* raster, const TransformState& parent, uintptr_t clipChain,
    Scale9Mapping* parentScale9, bool cachedOnly)
{
    // 1. Clear the not-drawn mark.
    drawnState &= ~kNotDrawn;
    // 2. Draw into the parent's target.
    if (m_parent)
        setRenderTarget(m_parent->effectiveTarget());
    // 3. Visible and not a mask.
    if ((m_flags & (kVisible | kMask)) != kVisible || aborted(this))
        return;
    // Nothing of a subtree beside the clip is drawn, and what it files
    // besides its shapes (clip layers, masks, blend groups) only acts on
    // its own nodes. A node's mask clips that node alone.
    if (!cachedOnly && subtreeMissesPaint(raster))
        return;
    // 5. The mask first; its clip fill clips this node. A node with a
    // cached surface masks its surface's pixels itself, and files the mask
    // when it draws without one.
    const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed();
    const bool cachedNode = cached && m_ownTarget && m_ownTarget->extension() && cacheSuspendCount() == 0;
    if (!cachedOnly && !cachedNode)
        if (SObject* mask = getActiveMask())
            pushMask(raster, mask, &clipChain, nullptr);
    // 6. Work out the node's state and open its blend group.
    TransformState state = nodeStateUnder(this, parent);
    BlendEntry group;
    ColorTransform groupColour;
    if (!cachedOnly)
        openBlendGroup(this, raster, cachedNode, state, group, groupColour);
    // A laid-out 3D node draws its surface as its projected polygon, then
    // its 3D children theirs.
    if (!cachedOnly && cached && cached->draw3DNode && is3DActive() && cacheSuspendCount() == 0
        && transform3D()->laidOut && cached->draw3DNode(this, raster, state, clipChain))
        return;
    if (cachedNode) {
        if (cached->drawNode(this, raster, state, &clipChain))
            return;
        if (!cachedOnly)
            if (SObject* mask = getActiveMask())
                pushMask(raster, mask, &clipChain, nullptr);
    }
    Scale9Mapping own;
    Scale9Mapping* scale9 = getScale9Mapping(nodePlayer(this), state.matrix, &own, parentScale9);
    // 9. Build and file the node's render data.
    updateRender(raster, state, clipChain, scale9, cachedOnly);
}

bool SObject::subtreeMissesPaint(ScanlineRasterizer* raster) const
{
    // Measured on the root target: only that target's own paint is
    // in the same units (a drawing into a bitmap has its own raster).
    if (!subtreeBoundsKnown || !raster || !m_renderTarget || raster != m_renderTarget->raster()
        || m_renderTarget->noDirtyTracking || m_ownTarget)
        return false;
    const DisplayList* list = m_renderTarget->owner();
    const RasterFrameHooks* frame = rasterFrameHooks();
    if (!list || list->rootTarget() != m_renderTarget || !frame)
        return false;
    SRECT clip;
    clip.setEmpty();
    frame->clip(raster, &clip);
    return !rectsMeet(subtreeBounds, clip);
}

void SObject::updateRender(ScanlineRasterizer* raster, const TransformState& state, uintptr_t clipChain,
    Scale9Mapping* scale9, bool cachedOnly)
{
    const RasterFrameHooks* frame = rasterFrameHooks();
    CorePlayer* player = nodePlayer(this);
    const NodeRegionSpan region(player);
    // 2. Whether the device bounds meet the raster's clip.
    SRECT clip;
    clip.setEmpty();
    if (frame && raster)
        frame->clip(raster, &clip);
    bool inView = rectsMeet(deviceBounds, clip);
    // 3. A shape under its parent's grid is drawn where the grid puts it,
    // which may reach past its plainly mapped bounds.
    bool underGrid = false;
    if (!inView && scale9 && m_parent && !m_parent->scale9Grid().isEmpty()
        && (m_characterType == CharacterDefinition::kShape
            || m_characterType == CharacterDefinition::kMorphShape)) {
        SRECT mapped;
        scale9->mapRect(getScale9Bounds(player), &mapped);
        inView = rectsMeet(mapped, clip);
        underGrid = true;
    }
    // 5. Draw the node's own content when it is in view.
    TextLineUpdateMetric lineMetric;
    bool drew = false;
    if (!cachedOnly && inView) {
        const bool drawsOwn = drawsOwnContent(this, state);
        drew = drawsOwn;
        if (drawsOwn)
            lineMetric.start(this);
        if (!drawsOwn) {
            // Not drawn: another subtree is the draw root, or the node is
            // fully transparent (marked by the check).
        } else if (const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed(); cached
                   && cached->drawBitmapNode
                   && characterType() == CharacterDefinition::kBitmapShape
                   // A straight copy knows no clip, and the flush before it
                   // would drop the clip's edges from what is drawn after.
                   && cached->drawBitmapNode(this, raster, state, state.blend != nullptr || clipChain != 0)) {
            addFlags(kDrawn);
        } else if (characterType() == CharacterDefinition::kStaticText
            && fileDeviceText(this, raster, state, clipChain)) {
            addFlags(kDrawn);
        } else if (const EditTextPainter paint = editTextPainter(); paint
                   && characterType() == CharacterDefinition::kEditText
                   && paintFieldNode(this, raster, state, clipChain, paint)) {
            addFlags(kDrawn);
        } else {
            // A line's device text lies under its other glyphs.
            if (const TextLinePainter paint = textLinePainter();
                paint && characterType() == CharacterDefinition::kTextLine) {
                REdge* deviceEdges = nullptr;
                RColor* deviceFills = nullptr;
                if (paint(this, raster, state, &deviceEdges, &deviceFills) && deviceEdges
                    && !fileShape(raster, deviceEdges, deviceFills, clipChain, state))
                    drawnState |= kNotDrawn;
            }
            buildRenderData(player, state, scale9, false, false);
            if (player && player->abortFlag())
                return;
            if (edges && !fileShape(raster, edges, colors, clipChain, state))
                drawnState |= kNotDrawn;
            addFlags(kDrawn);
        }
    }
    // 6. Children in sibling order; a clip layer takes the siblings it clips.
    for (SObject* child = m_firstChild; child;) {
        if (player && player->abortFlag())
            break;
        if (child->clipDepth() != 0) {
            child = child->renderClipBracket(raster, state, clipChain, cachedOnly);
        } else {
            child->renderTree(raster, state, clipChain, scale9, cachedOnly);
            child = child->m_nextSibling;
        }
    }
    // 7. What the node drew, after its children (a container without
    // bounds of its own is reported around theirs).
    if (region.active() && !cachedOnly && (drew || deviceBounds.isEmpty()))
        region.report(underGrid ? ".rend.update.object.scale9" : ".rend.update.object", this, deviceBounds);
}

SObject* SObject::renderClipBracket(
    ScanlineRasterizer* raster, const TransformState& parent, uintptr_t clipChain, bool cachedOnly)
{
    const int32_t last = clipDepth();
    const auto pastBracket = [this, last] {
        SObject* at = m_nextSibling;
        while (at && at->depth <= last)
            at = at->m_nextSibling;
        return at;
    };
    if (m_parent)
        setRenderTarget(m_parent->effectiveTarget());
    const NodeRegionSpan region(nodePlayer(this));
    // 2. The clip.
    uintptr_t inner = clipChain;
    if (!cachedOnly) {
        if (m_firstChild) {
            pushMask(raster, this, &inner, &parent);
        } else {
            // Empty bounds clip nothing: the siblings draw unclipped.
            if (deviceBounds.isEmpty())
                return m_nextSibling;
            SRECT clip;
            clip.setEmpty();
            if (const RasterFrameHooks* frame = rasterFrameHooks(); frame && raster)
                frame->clip(raster, &clip);
            // Nothing of the clip is in this update: nor is anything it clips.
            if (!rectsMeet(deviceBounds, clip))
                return pastBracket();
            // 4. A leaf clip files its shape as the mask the siblings it covers draw through.
            const TransformState state = nodeStateUnder(this, parent);
            // A node with a clip depth builds one mask fill for its shape.
            buildRenderData(nodePlayer(this), state, nullptr, false, false);
            const RasterRecordHooks* hooks = rasterRecordHooks();
            ColorFields fields;
            if (!colors || !hooks)
                return m_nextSibling;
            hooks->readColor(colors, &fields);
            if (fields.kind != kFillMask)
                return m_nextSibling;
            addFlags(kDrawn);
            if (const RasterFrameHooks* frame = rasterFrameHooks(); frame && raster)
                frame->addShape(raster, edges, colors, clipChain);
            inner = reinterpret_cast<uintptr_t>(colors);
        }
    }
    // 5. The siblings up to the clip depth.
    SObject* at = m_nextSibling;
    while (at && at->depth <= last) {
        if (aborted(this))
            return nullptr;
        if (at->clipDepth() != 0) {
            at = at->renderClipBracket(raster, parent, inner, cachedOnly);
        } else {
            at->renderTree(raster, parent, inner, nullptr, cachedOnly);
            at = at->m_nextSibling;
        }
    }
    region.report(".rend.update.object.clipbracket", this, deviceBounds);
    return at;
}

void SObject::pushMask(
    ScanlineRasterizer* raster, SObject* mask, uintptr_t* clipChain, const TransformState* state)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    const RasterFrameHooks* frame = rasterFrameHooks();
    if (!hooks || !frame || !raster)
        return;
    // 1. The mask's state, under the given one or up its own chain.
    const TransformState maskState = state ? nodeStateUnder(mask, *state) : chainState(mask);
    // 3. A fresh clip fill each time: the last one's paint is over. The
    // mask owns it and the copies that point at it.
    hooks->freeEdges(mask->edges2);
    mask->edges2 = nullptr;
    hooks->freeColors(mask->maskColor);
    mask->maskColor = hooks->newColor(raster, nullptr);
    hooks->setMask(mask->maskColor);
    collectMaskEdges(mask, mask, maskState, mask->maskColor);
    // An empty mask still files its fill: nothing shows through it.
    frame->addShape(raster, mask->edges2, mask->maskColor, *clipChain);
    *clipChain = reinterpret_cast<uintptr_t>(mask->maskColor);
}
