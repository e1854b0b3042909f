// player/input/PlayerDrag.cpp
//
// Dragging a sprite with the pointer: the node follows the pointer in its
// parent's space (keeping its offset from the pointer unless the drag locks
// its centre to it), held within the drag bounds, and the node under the
// pointer becomes the drop target.
#include "player/input/PlayerDrag.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/NodeState.h"
#include "player/display/SObject.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

#include <algorithm>
#include <cmath>

namespace {

// The drag flag bits of the dragged node.
constexpr uint32_t kBeingDragged = 0x4;

// A bounds edge in pixels as twips: truncated toward zero to an integer,
// then times 20, saturating at the int32 limits (script may pass any
// number; NaN gives 0).
int32_t edgeTwips(double pixels)
{
    return saturateInt32(int64_t(saturateDoubleToInt32(pixels)) * 20);
}

// The matrix from node's parent space to the raster: its ancestors' and
// then the stage matrix.
MATRIX parentToRaster(const SObject* node)
{
    return stateUpToStage(MATRIX(), node).matrix;
}

// The drag bounds in twips, ordered; the empty marker without bounds.
SRECT dragBoundsTwips(bool hasBounds, double left, double top, double right, double bottom)
{
    if (!hasBounds)
        return SRECT();
    const int32_t x0 = edgeTwips(left);
    const int32_t x1 = edgeTwips(right);
    const int32_t y0 = edgeTwips(top);
    const int32_t y1 = edgeTwips(bottom);
    return SRECT { std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1) };
}

// The mouse's drag fields, which a touch drag borrows for the length of
// one step.
struct MouseDragFields {
    explicit MouseDragFields(const MouseState& m)
        : position(m.mousePosition)
        , node(m.dragNode)
        , dragging(m.dragging)
        , start(m.dragStart)
        , bounds(m.dragBounds)
        , lockCenter(m.dragLockCenter)
        , dropTarget(m.dropTarget())
    {
    }
    void restore(MouseState& m) const
    {
        m.mousePosition = position;
        m.dragNode = node;
        m.dragging = dragging;
        m.dragStart = start;
        m.dragBounds = bounds;
        m.dragLockCenter = lockCenter;
        m.setDropTarget(dropTarget);
    }
    SPOINT position;
    SObject* node;
    bool dragging;
    SPOINT start;
    SRECT bounds;
    bool lockCenter;
    SObject* dropTarget;
};

// Runs step with the touch point's drag in the mouse's drag fields, then
// copies back what the step changed and gives the mouse its own again.
template <typename Step> void withTouchDrag(MouseState& m, TouchPointState& state, Step&& step)
{
    const MouseDragFields saved(m);
    m.mousePosition = SPOINT { saturateDoubleToInt32(state.data.x), saturateDoubleToInt32(state.data.y) };
    m.dragNode = state.dragNode;
    m.dragging = state.dragging;
    m.dragStart = state.dragStart;
    m.dragBounds = state.dragBounds;
    m.dragLockCenter = state.dragLockCenter;
    step();
    state.dragStart = m.dragStart;
    state.dragNode = m.dragNode;
    state.dragging = m.dragging;
    saved.restore(m);
}

} // namespace

void PlayerDrag::startDrag(
    SObject* node, bool lockCenter, bool hasBounds, double left, double top, double right, double bottom)
{
    if (!node)
        return;
    MouseState& m = m_player.mouse();
    if (m.dragNode && m.dragNode != node)
        m.dragNode->clearFlags(kBeingDragged);
    m.dragNode = node;
    m.dragging = true;
    node->addFlags(kBeingDragged);
    m.dragStart = m.mousePosition;
    m.dragLockCenter = lockCenter;
    m.dragBounds = dragBoundsTwips(hasBounds, left, top, right, bottom);
}

void PlayerDrag::startTouchDrag(int32_t id, SObject* node, bool lockCenter, bool hasBounds, double left,
    double top, double right, double bottom)
{
    TouchPointState* state = m_player.touch().find(id);
    if (!state || !node)
        return;
    if (state->dragNode && state->dragNode != node)
        state->dragNode->clearFlags(kBeingDragged);
    state->dragNode = node;
    state->dragging = true;
    state->dragStart = SPOINT { saturateDoubleToInt32(state->data.x), saturateDoubleToInt32(state->data.y) };
    state->dragLockCenter = lockCenter;
    state->dragBounds = dragBoundsTwips(hasBounds, left, top, right, bottom);
    node->addFlags(kBeingDragged);
}

bool PlayerDrag::updateTouchDrag(int32_t id, SPOINT point)
{
    TouchPointState* state = m_player.touch().find(id);
    if (!state || !state->dragNode)
        return false;
    withTouchDrag(m_player.mouse(), *state, [&] { updateDrag(point); });
    return true;
}

void PlayerDrag::stopTouchDrag(int32_t id)
{
    TouchPointState* state = m_player.touch().find(id);
    if (!state || !state->dragNode)
        return;
    withTouchDrag(m_player.mouse(), *state, [&] { updateDropTarget(); });
    // The mouse's own drag of the same node keeps its flag.
    if (state->dragNode && state->dragNode != m_player.mouse().dragNode)
        state->dragNode->clearFlags(kBeingDragged);
    state->dragNode = nullptr;
    state->dragging = false;
}

void PlayerDrag::stopDrag()
{
    MouseState& m = m_player.mouse();
    if (!m.dragging)
        return;
    updateDropTarget();
    if (m.dragNode)
        m.dragNode->clearFlags(kBeingDragged);
    m.dragNode = nullptr;
    m.dragging = false;
}

void PlayerDrag::updateDrag(SPOINT point)
{
    MouseState& m = m_player.mouse();
    if (m_player.paused() || !m.dragging || !m.dragNode)
        return;
    SObject* node = m.dragNode;
    DisplayList* list = node->displayList();
    // A node that left its display list ends the drag without a drop.
    if (node->hasFlag(SObject::kDetached) || node->isReleased() || !list || !list->top()
        || !list->top()->contains(node)) {
        node->clearFlags(kBeingDragged);
        m.dragNode = nullptr;
        m.dragging = false;
        return;
    }
    if (dragNode3D(node, point))
        return;
    const MATRIX toRaster = parentToRaster(node);
    MATRIX inverse;
    if (!toRaster.invert(&inverse, &m_player))
        return;
    const SPOINT raster = list->viewToRaster(point);
    const SPOINT startRaster = list->viewToRaster(m.dragStart);
    SPOINT position;
    if (m.dragLockCenter) {
        inverse.transformPoint(raster, &position);
    } else {
        const SPOINT moved { saturateInt32(int64_t(startRaster.x) - raster.x),
            saturateInt32(int64_t(startRaster.y) - raster.y) };
        SPOINT local;
        inverse.deltaTransformPoint(moved, &local);
        position = SPOINT { saturateInt32(int64_t(node->matrix.tx) - local.x),
            saturateInt32(int64_t(node->matrix.ty) - local.y) };
    }
    SPOINT next = point;
    if (!m.dragBounds.isEmpty()) {
        const SPOINT clamped { std::clamp(position.x, m.dragBounds.xmin, m.dragBounds.xmax),
            std::clamp(position.y, m.dragBounds.ymin, m.dragBounds.ymax) };
        if (clamped.x != position.x || clamped.y != position.y) {
            // The pointer the clamped position stands for, so that the node
            // starts moving again as soon as the pointer comes back.
            SPOINT back;
            if (m.dragLockCenter) {
                toRaster.transformPoint(clamped, &back);
            } else {
                SPOINT change;
                toRaster.deltaTransformPoint(SPOINT { saturateInt32(int64_t(node->matrix.tx) - clamped.x),
                                                 saturateInt32(int64_t(node->matrix.ty) - clamped.y) },
                    &change);
                back = SPOINT { saturateInt32(int64_t(startRaster.x) - change.x),
                    saturateInt32(int64_t(startRaster.y) - change.y) };
            }
            const int32_t scale = std::max(1, DisplayList::getRasterScale(list, &m_player));
            next = SPOINT { back.x / scale, back.y / scale };
            position = clamped;
        }
    }
    if (position.x != node->matrix.tx || position.y != node->matrix.ty) {
        node->matrix.tx = position.x;
        node->matrix.ty = position.y;
        node->addFlags(SObject::kScriptTransform);
        node->invalidate();
    }
    m.dragStart = next;
    updateDropTarget();
}

SObject* PlayerDrag::dropTarget() const
{
    return m_player.mouse().dropTarget();
}

void PlayerDrag::updateDropTarget()
{
    MouseState& m = m_player.mouse();
    SObject* node = m.dragNode;
    DisplayList* list = node ? node->displayList() : nullptr;
    m.legacyDropTarget.clear();
    if (!list) {
        m.setDropTarget(nullptr);
        if (node)
            node->setDropTarget(nullptr);
        return;
    }
    // The dragged node would always be under the pointer: it is out of the
    // test for the call (an invisible node is never hit).
    const bool visible = node->hasFlag(SObject::kVisible);
    node->setFlag(SObject::kVisible, false);
    SObject* found = list->hitTestPoint(m.mousePosition);
    node->setFlag(SObject::kVisible, visible);
    m.setDropTarget(found);
    // The dragged sprite's own slot: what its dropTarget reads, whichever
    // node the player drags later.
    node->setDropTarget(found ? found->scriptObject() : nullptr);
    // The legacy clip the node found belongs to is also named by its
    // target path.
    for (SObject* at = found; at; at = at->parent())
        if (ScriptThread* thread = at->thread(); thread && thread->rootObject() == at) {
            if (thread->movie() && !thread->movie()->isTX3())
                m.legacyDropTarget = m_player.getTargetPath(thread, '/');
            break;
        }
}
