// player/display/ActiveMasks.cpp: active masks and rectangular clips.
#include "player/display/ActiveMasks.h"

#include "player/display/CachedSurfaceHooks.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"

#include <algorithm>

namespace {

ShapeCurve curveOf(const EdgeFields& f)
{
    return ShapeCurve { { f.x1, f.y1 }, { f.cx, f.cy }, { f.x2, f.y2 }, f.isLine != 0 };
}

bool contains(const SRECT& outer, const SRECT& inner)
{
    return outer.xmin <= inner.xmin && outer.xmax >= inner.xmax && outer.ymin <= inner.ymin
        && outer.ymax >= inner.ymax;
}

// The rectangle of a chain of edges: exactly two, straight and vertical.
// Nothing (true, rect empty) for no edges.
bool edgesRectangle(const REdge* edges, SRECT* rect)
{
    rect->setEmpty();
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || !edges)
        return true;
    EdgeFields first;
    EdgeFields second;
    REdge* next = nullptr;
    hooks->readEdge(edges, &first, &next);
    if (!next)
        return false;
    REdge* rest = nullptr;
    hooks->readEdge(next, &second, &rest);
    if (rest)
        return false;
    for (const EdgeFields* e : { &first, &second }) {
        if (!e->isLine || e->x1 != e->x2)
            return false;
    }
    rect->xmin = std::min(first.x1, second.x1);
    rect->xmax = std::max(first.x1, second.x1);
    rect->ymin = std::min(first.y1, first.y2);
    rect->ymax = std::max(first.y1, first.y2);
    return true;
}

bool nodeRectangle(const SObject* node, SRECT* rect)
{
    return edgesRectangle(node->edges, rect);
}

// The rectangle of a scroll window drawn without a surface whose clip fill
// is color: true with the window's rectangle when its clip is two upright
// edges, false with *matched when it is turned; untouched *matched when the
// node has no such clip.
bool scrollClipRectangle(const SObject* node, RColor* color, SRECT* rect, bool* matched)
{
    const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
    RColor* clip = nullptr;
    const REdge* edges = nullptr;
    const RenderTarget* own = node->ownTarget();
    if (!hooks || !hooks->scrollClip || !own || !(own->requestedReasons & RenderTarget::kScrollRect)
        || own->active() || !hooks->scrollClip(node, &clip, &edges) || clip != color)
        return false;
    *matched = true;
    return edgesRectangle(edges, rect) && !rect->isEmpty();
}

// Whether color is a node's whole colour list.
bool onlyColor(const SObject* node, RColor* color)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || node->colors != color || !color)
        return false;
    ColorFields fields;
    hooks->readColor(color, &fields);
    return fields.next == nullptr;
}

// The clipping layer below node (an earlier sibling) whose mask fill is
// color, else the last clipping layer met.
SObject* clippingLayerFor(SObject* node, RColor* color)
{
    SObject* parent = node->parent();
    if (!parent)
        return nullptr;
    SObject* last = nullptr;
    for (SObject* sibling = parent->firstChild(); sibling && sibling != node;
         sibling = sibling->nextSibling()) {
        if (sibling->clipDepth() == 0)
            continue;
        if (sibling->colors == color)
            return sibling;
        last = sibling;
    }
    return last;
}

int32_t rasterScaleOf(const SObject* node)
{
    const RenderTarget* target = node->renderTarget();
    return target ? std::max(target->rasterScale(), 1) : 1;
}

void divideRect(SRECT* rect, int32_t scale)
{
    if (rect->isEmpty() || scale <= 1)
        return;
    rect->xmin /= scale;
    rect->xmax /= scale;
    rect->ymin /= scale;
    rect->ymax /= scale;
    if (rect->xmin >= rect->xmax || rect->ymin >= rect->ymax)
        rect->setEmpty();
}

} // namespace

SObject* SObject::getActiveMask()
{
    SObject* mask = maskLink();
    // A link to a node that is no mask is the other half of a relation in
    // which this node is the mask: nothing clips this node through it.
    if (!mask || !mask->hasFlag(kMask))
        return nullptr;
    if (mask == this || mask->contains(this))
        return nullptr;
    for (SObject* above = mask->parent(); above; above = above->parent()) {
        if (above->hasFlag(kMask))
            return nullptr;
    }
    return mask;
}

void rectIntersect(const SRECT& a, const SRECT& b, SRECT* out)
{
    SRECT r;
    if (!a.isEmpty() && !b.isEmpty()) {
        r.xmin = std::max(a.xmin, b.xmin);
        r.xmax = std::min(a.xmax, b.xmax);
        r.ymin = std::max(a.ymin, b.ymin);
        r.ymax = std::min(a.ymax, b.ymax);
        if (r.xmin >= r.xmax || r.ymin >= r.ymax)
            r.setEmpty();
    }
    *out = r;
}

bool isRectangularMask(const SObject* mask, MaskRectState* state)
{
    SRECT rect;
    if (!nodeRectangle(mask, &rect))
        return false;
    if (!rect.isEmpty()) {
        if (!state->found) {
            state->found = true;
            state->oneRectangle = true;
            state->rect = rect;
        } else {
            state->oneRectangle
                = state->oneRectangle && (contains(rect, state->rect) || contains(state->rect, rect));
            rectUnion(&state->rect, state->rect, rect);
        }
    }
    for (const SObject* child = mask->firstChild(); child; child = child->nextSibling()) {
        if (!isRectangularMask(child, state))
            return false;
    }
    return true;
}

bool maskClipRect(SObject* node, const ClipStackEntry* clipStack, SRECT* rect, bool includeClippingLayers)
{
    for (const ClipStackEntry* entry = clipStack; entry; entry = entry->next) {
        SRECT found;
        bool matched = false;
        for (SObject* at = node; at && !matched; at = at->parent()) {
            // A scroll window drawn without a surface clips by a fill of
            // its own.
            if (scrollClipRectangle(at, entry->color, &found, &matched)) {
                continue;
            } else if (matched) {
                return false;
            }
            SObject* source = at->getActiveMask();
            if (!source && includeClippingLayers)
                source = clippingLayerFor(at, entry->color);
            if (!source)
                continue;
            const bool clips = source->hasFlag(SObject::kMask) || source->clipDepth() != 0;
            if (!clips || !onlyColor(source, entry->color))
                continue;
            MaskRectState state;
            if (!isRectangularMask(source, &state) || !state.found || !state.oneRectangle)
                return false;
            found = state.rect;
            matched = true;
        }
        if (!matched)
            return false;
        divideRect(&found, rasterScaleOf(node));
        if (found.isEmpty())
            return false;
        if (rect) {
            rectIntersect(*rect, found, rect);
            if (rect->isEmpty())
                return false;
        }
    }
    return true;
}

void collectMaskEdgeBounds(const SObject* node, SRECT* rect)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    for (const REdge* edge = node->edges; hooks && edge;) {
        EdgeFields fields;
        REdge* next = nullptr;
        hooks->readEdge(edge, &fields, &next);
        rectUnion(rect, *rect, curveBounds(curveOf(fields)));
        edge = next;
    }
    for (const SObject* child = node->firstChild(); child; child = child->nextSibling())
        collectMaskEdgeBounds(child, rect);
}

void SObject::addMaskEdgesToRaster(ScanlineRasterizer* raster)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    // A node drawn through 3D is drawn so even while its cache is
    // suspended: its edges are not where the mask's raster would put them.
    if (!hooks || !raster || rendersThroughOwnSurface() || is3DActive())
        return;
    // Copies, so that the raster may link them while the node keeps its own.
    REdge* copies = nullptr;
    REdge* last = nullptr;
    for (const REdge* edge = edges; edge;) {
        EdgeFields fields;
        REdge* next = nullptr;
        hooks->readEdge(edge, &fields, &next);
        REdge* copy = hooks->newEdge(fields, nullptr);
        if (last)
            hooks->linkEdge(last, copy);
        else
            copies = copy;
        last = copy;
        edge = next;
    }
    if (copies) {
        hooks->addShape(raster, copies, nullptr);
        // Freed with the node's render data.
        hooks->linkEdge(last, edges2);
        edges2 = copies;
    }
    for (SObject* child = firstChild(); child; child = child->nextSibling())
        child->addMaskEdgesToRaster(raster);
}
