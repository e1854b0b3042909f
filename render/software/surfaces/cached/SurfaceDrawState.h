// render/software/surfaces/cached/SurfaceDrawState.h
//
// Drawing a subtree into a bitmap runs the calc pass over it with another
// matrix, which moves the cached surfaces of its nodes. What a node drawn
// through its surface keeps of its place in the parent is saved before and
// put back after, and the surface is then painted again where it belongs.
#pragma once

#include "player/display/DisplayGeometry.h"

class SObject;

struct SurfaceDrawState {
    // The node was drawn through its surface, in use: the rest holds.
    bool saved = false;
    SRECT surfaceRectInParent;
    SRECT previousSurfaceRectInParent;
    SRECT parentRect;
    MATRIX childMatrix;
    int32_t surfaceOffsetX = 0;
    int32_t surfaceOffsetY = 0;
};

void saveSurfaceDrawState(SObject* node, SurfaceDrawState* out);
// Puts the saved place back, marks the surface changed and the node
// invalidated, its ancestors dirty; nothing for a node saved without one.
void restoreSurfaceDrawState(SObject* node, const SurfaceDrawState& saved);
