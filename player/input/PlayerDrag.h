// player/input/PlayerDrag.h
//
// PlayerDrag: dragging a node with the pointer or with a touch point. The
// node follows the pointer in its parent's space (keeping its offset from
// the pointer unless the drag locks its centre to it), held within the drag
// bounds, and the node under the pointer becomes the drop target. The drag
// state is the mouse's and the touch points' (MouseState, TouchState).
#pragma once

#include <cstdint>

class CorePlayer;
class SObject;
struct SPOINT;

class PlayerDrag {
public:
    explicit PlayerDrag(CorePlayer& player)
        : m_player(player)
    {
    }
    PlayerDrag(const PlayerDrag&) = delete;
    PlayerDrag& operator=(const PlayerDrag&) = delete;

    // Drags node with the pointer; bounds (left, top, right, bottom) in
    // pixels of its parent's space.
    void startDrag(
        SObject* node, bool lockCenter, bool hasBounds, double left, double top, double right, double bottom);
    void stopDrag();
    // The pointer moved to view pixel point.
    void updateDrag(SPOINT point);
    // updateDrag for a node that is 3D or lies below a 3D node: its
    // translation moves in its parent's plane (at its depth) to where the
    // eye ray through the pointer meets it. False when nothing on the
    // chain is 3D.
    bool dragNode3D(SObject* node, SPOINT point);
    // The dragged node's drop target from what lies under the pointer.
    void updateDropTarget();
    // The node under the pointer when the dragged node was last moved.
    SObject* dropTarget() const;
    // Drags node with touch point id (a point in contact); bounds as for
    // startDrag.
    void startTouchDrag(int32_t id, SObject* node, bool lockCenter, bool hasBounds, double left, double top,
        double right, double bottom);
    void stopTouchDrag(int32_t id);
    // Touch point id moved to view pixel point: its dragged node follows;
    // false when the point drags nothing.
    bool updateTouchDrag(int32_t id, SPOINT point);

private:
    CorePlayer& m_player;
};
