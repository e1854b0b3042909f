// player/display/natives/SpriteDrag.h
//
// What Sprite's drag natives hand the player: the dragged node, the lock
// flag and the bounds in whole pixels. Mouse and touch drags go to the
// node's player (PlayerDrag::startDrag, stopDrag, startTouchDrag,
// stopTouchDrag) unless a SpriteDragDriver is installed, which then takes
// them all (tests record them).
#pragma once

#include <cstdint>

class SObject;

namespace tvmplus {

class PlayerToplevel;
class ScriptObject;

// A drag constraint: left, top, right and bottom in whole pixels, each
// truncated toward zero from the Rectangle's x, y, x + width and
// y + height. Without a Rectangle there is no constraint.
struct DragBounds {
    bool constrained = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
DragBounds dragBoundsOf(ScriptObject* rectangle);

class SpriteDragDriver {
public:
    virtual ~SpriteDragDriver() = default;
    virtual void startDrag(SObject* node, bool lockCenter, const DragBounds& bounds) = 0;
    // Ends the mouse drag, whichever node it drags.
    virtual void stopDrag() = 0;
    virtual void startTouchDrag(
        int32_t touchPointID, SObject* node, bool lockCenter, const DragBounds& bounds)
        = 0;
    virtual void stopTouchDrag(int32_t touchPointID) = 0;
};

// One driver for the process; null removes it.
void setSpriteDragDriver(SpriteDragDriver* driver);
SpriteDragDriver* spriteDragDriver();

} // namespace tvmplus
