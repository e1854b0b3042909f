// player/input/StageVideoHooks.h
//
// What the view's stage video asks of the display side, which sits above
// this target: how many hardware planes a display context offers, the
// attachment of a plane at an index, the context's own plane, a software
// plane for the view, and the placement of a plane on the screen. The GL
// device's display target registers the functions at start-up; until
// then a context offers no plane, nothing is attached and the view makes
// no software plane.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class DisplayContext;
class IVideoPlane;
class View;

// Where a plane goes: the viewport in view pixels and in stage pixels
// (rounded), pan and zoom, and its index in depth order.
struct StageVideoPlacement {
    SRECT pixelRect;
    SRECT stageViewport;
    float pan[2];
    float zoom[2];
    int32_t index;
};

struct StageVideoHooks {
    int32_t (*planeCount)(DisplayContext* context) = nullptr;
    // plane null detaches index.
    bool (*attachPlane)(DisplayContext* context, IVideoPlane* plane, int32_t index) = nullptr;
    // The context's hardware plane, owned by the caller; null for none.
    IVideoPlane* (*hardwarePlane)(DisplayContext* context) = nullptr;
    // A software plane for view, owned by the caller.
    IVideoPlane* (*softwarePlane)(View* view, bool softwareSetting) = nullptr;
    // Hands the plane its placement and updates its geometry.
    void (*placePlane)(IVideoPlane* plane, const StageVideoPlacement& placement) = nullptr;
};

void setStageVideoHooks(const StageVideoHooks& hooks);
const StageVideoHooks& stageVideoHooks();
