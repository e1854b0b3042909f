// player/display/SObjectHitTest.cpp: whether a device point lies on a
// node's shape (its outline edges, built on demand without the fill
// caches, under their fill rules), over subtrees, under masks and clip layers, and
// the nearest candidate of a touch that missed.
//
// Points and edges are in the raster units of the node's render target,
// under the same states the drawing passes use, so render data built for a
// frame and for a hit test agree.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/NodeState.h"
#include "player/display/RasterFrameHooks.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/ScrollWindow.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/TouchSearch.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

#include <algorithm>
#include <vector>

namespace {

// Movies of this version and older hit-test each node by its own outline
// through the raster's fill rules.
constexpr int kOldestWindingVersion = 5;

// What node's parent hands it: its ancestors' matrices under the stage's
// (a mask is tested where it stands, not where the masked node is).
TransformState parentStateOf(const SObject* node)
{
    return stateUpToStage(MATRIX(), node);
}

// Whether point lies inside one of the node's fills by its edges' rules.
bool insideOwnFills(const SObject* node, SPOINT point)
{
    const RasterFrameHooks* frame = rasterFrameHooks();
    return node->edges && frame && frame->hitTest && frame->hitTest(node->edges, node->colors, point);
}

bool isOldContent(const SObject* node)
{
    const ScriptThread* thread = node->thread();
    if (!thread)
        return false;
    const ScriptPlayer* movie = thread->movie();
    return !movie || movie->version() <= kOldestWindingVersion;
}

} // namespace

SObject* SObject::hitTestSubtree(
    const TransformState& parent, Scale9Mapping* scale9, SPOINT point, bool singleNode, int32_t* hits)
{
    // The node's state under its parent, and its render data made for the test.
    const TransformState state = nodeStateUnder(this, parent);
    buildRenderData(nodePlayer(this), state, nullptr, true, singleNode);
    // 3. Older content without a count tests the node alone.
    int32_t own = 0;
    int32_t* count = hits ? hits : &own;
    if (!hits && isOldContent(this)) {
        own = hitTestNode(state, scale9, point, nullptr, false) ? 1 : 0;
    } else {
        // 4. and 5. Each node is tested by its own fills' rules and the
        // subtree counts the nodes hit: a sum of edge directions over the
        // subtree would let overlapping shapes cancel, and a contour whose
        // fill lies on its left counts against its own shape.
        if (insideOwnFills(this, point))
            ++*count;
        for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
            child->hitTestSubtree(state, scale9, point, singleNode, count);
    }
    // 6. Hand back the hit node, or the next sibling past a missed clip's layers.
    const bool hit = *count != 0;
    if (singleNode)
        return hit ? this : nullptr;
    SObject* next = m_nextSibling;
    if (!hit && clipDepth() != 0)
        while (next && next->depth <= clipDepth())
            next = next->m_nextSibling;
    return next;
}

bool SObject::hitTestNode(const TransformState& state, Scale9Mapping* scale9, SPOINT point,
    TouchCandidate* candidate, bool buttonMode)
{
    CorePlayer* player = nodePlayer(this);
    const int32_t type = characterType();
    // 1. Text is hit inside its bounds.
    if (type == CharacterDefinition::kTextLine || type == CharacterDefinition::kEditText) {
        MATRIX inverse;
        if (!state.matrix.invert(&inverse, player))
            return false;
        SPOINT local;
        inverse.transformPoint(point, &local);
        const SRECT& box = bounds;
        if (rectHoldsPoint(box, local))
            return true;
        if (candidate && !box.isEmpty() && withinTouchRadius(inverse, candidate->radius, local, box)) {
            const SPOINT nearest { std::clamp(local.x, box.xmin, box.xmax),
                std::clamp(local.y, box.ymin, box.ymax) };
            SPOINT back;
            state.matrix.transformPoint(nearest, &back);
            offerCandidate(candidate, back);
        }
        return false;
    }
    // 2. In button mode only buttons, and sprites that act as buttons,
    // count.
    if (buttonMode) {
        if (type != CharacterDefinition::kButton && !actsAsButton(player))
            return false;
        TransformState copy = state;
        return hitTestSubtree(copy, scale9, point, true, nullptr) != nullptr;
    }
    // 3. Inside the device bounds the raster decides by the fill rules.
    const SRECT& box = deviceBounds;
    bool hit = false;
    if (rectHoldsPoint(box, point)) {
        buildRenderData(player, state, scale9, true, false);
        hit = insideOwnFills(this, point);
    }
    if (candidate && !box.isEmpty()) {
        const int64_t width = int64_t(box.xmax) - box.xmin, height = int64_t(box.ymax) - box.ymin;
        const int64_t mx = std::max<int64_t>(0, candidate->radius - width / 2);
        const int64_t my = std::max<int64_t>(0, candidate->radius - height / 2);
        if (point.x >= box.xmin - mx && point.x <= box.xmax + mx && point.y >= box.ymin - my
            && point.y <= box.ymax + my) {
            buildRenderData(player, state, scale9, true, false);
            SPOINT nearest;
            if (nearestEdgeEndpoint(edges, point, &nearest))
                offerCandidate(candidate, nearest);
        }
    }
    return hit;
}

void SObject::hitTestShape(SObject** hit, const TransformState& parent, SPOINT point, TouchSearch* nearest,
    bool forced, bool clipShape, std::vector<SObject*>* touchList, const SPOINT* stagePoint)
{
    CorePlayer* player = nodePlayer(this);
    const SPOINT maskPoint = stagePoint ? *stagePoint : point;
    // 1. Invisible nodes, video placeholders and masks in 3D take no hit.
    if ((!hasFlag(kVisible) && !forced) || isStageVideoPlaceholder() || hasMaskIn3D())
        return;
    // 2. Outside its mask the node and its children miss.
    if (SObject* mask = getActiveMask(); mask && !hasFlag(kMask)) {
        if (!mask->hitTestSubtree(parentStateOf(mask), nullptr, maskPoint, true, nullptr))
            return;
    }
    // 3. and 4. A 3D projection, a surface or a scroll window clips the
    // node and its children, and the point and matrix move where drawing
    // put them.
    TransformState state = nodeStateUnder(this, parent);
    const MATRIX incoming = state.matrix;
    SPOINT at = point;
    bool through3D = false;
    if (!mapHitIntoOwnTarget(&state.matrix, &at, maskPoint, &through3D)) {
        // Off a 3D node's own picture its 3D children may still be hit:
        // each draws its own polygon, wherever that lies, and finds the
        // stage point on its own plane.
        if (through3D)
            for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
                if (child->is3DActive() && child->clipDepth() == 0)
                    child->hitTestShape(hit, state, at, nullptr, forced, false, touchList, &maskPoint);
        return;
    }
    // A touch search follows the point into the surface's units across a
    // plain move; a projection is none.
    MovedTouchSearch moved;
    TouchSearch* search = through3D ? nullptr : moved.begin(nearest, point, at, incoming, state.matrix);
    const SRECT keptBounds = deviceBounds;
    const int32_t scale = renderTarget() ? renderTarget()->rasterScale() : 1;
    deviceBounds = getTransformedBounds(state.matrix, scale, player ? player->currentQMVVersion() : 43);
    TouchCandidate candidate;
    if (search)
        candidate.reset(search->point, search->radius);
    bool own = false;
    if (clipShape || clipDepth() != 0 || hasFlag(kMask)) {
        TransformState copy = parent;
        own = hitTestSubtree(copy, nullptr, point, true, nullptr) == this;
    } else {
        own = hitTestNode(state, nullptr, at, search ? &candidate : nullptr, false);
    }
    if (own) {
        *hit = this;
        if (touchList)
            touchList->push_back(this);
    }
    if (search && candidate.found())
        TouchSearch::offer(search, this, candidate);
    deviceBounds = keptBounds;
    // 5. Children in order; a clip layer that misses skips what it clips.
    for (SObject* child = m_firstChild; child;) {
        if (child->clipDepth() != 0) {
            child = child->hitTestSubtree(state, nullptr, at, false, nullptr);
            continue;
        }
        child->hitTestShape(hit, state, at, search, forced, false, touchList, &maskPoint);
        child = child->m_nextSibling;
    }
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
        if (child->clipDepth() != 0)
            child->hitTestShape(hit, state, at, search, false, true, touchList, &maskPoint);
    moved.end();
}

bool SObject::mapHitIntoOwnTarget(MATRIX* matrix, SPOINT* point, SPOINT rasterPoint, bool* through3D)
{
    *through3D = false;
    if (!m_ownTarget)
        return true;
    if (is3DActive()) {
        *through3D = true;
        if (!transform3D()->mapHitPoint(this, nodePlayer(this), rasterPoint, matrix, point))
            return false;
    }
    return m_ownTarget->hitTestScrollClip(this, matrix, point, false);
}

bool SObject::hasMaskIn3D()
{
    SObject* mask = getActiveMask();
    return mask && mask->is3DActive();
}

SObject* SObject::hitTestStagePoint(SPOINT stageTwips, std::vector<SObject*>* hits)
{
    // On a display list the stage point becomes raster units through the
    // stage matrix; off any list the subtree is tested in its own twips.
    SPOINT point = stageTwips;
    if (DisplayList* list = displayList())
        list->getStageMatrix().transformPoint(stageTwips, &point);
    // Below a 3D node the point is first found on its plane, and the chain
    // down to this node starts from its surface.
    TransformState outer = parentStateOf(this);
    SPOINT at = point;
    if (SObject* node3D = find3DAncestor()) {
        MATRIX surface;
        if (!node3D->transform3D()->mapHitPoint(node3D, nodePlayer(this), point, &surface, &at))
            return nullptr;
        std::vector<SObject*> chain;
        for (SObject* above = m_parent; above && above != node3D; above = above->m_parent)
            chain.push_back(above);
        outer = TransformState();
        outer.matrix = surface;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            outer = nodeStateUnder(*it, outer);
    }
    SObject* last = nullptr;
    hitTestShape(&last, outer, at, nullptr, false, false, hits, &point);
    return last;
}

void SObject::collectObjectsUnderPoint(SPOINT stageTwips, std::vector<SObject*>* out)
{
    std::vector<SObject*> hits;
    hitTestStagePoint(stageTwips, &hits);
    for (SObject* node : hits)
        if (node != this)
            out->push_back(node);
}
