// render/bitmap/bitmapdata/DrawAccess.h
//
// What BitmapData.draw does around rendering a display subtree: the check
// that the caller may read every node's content, and the save and restore
// of the per-node state the render pass changes.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/software/surfaces/cached/SurfaceDrawState.h"

#include <cstdint>

class RenderTarget;

class SecurityContext;
class SObject;

// Codes: 1 allowed, 2 denied, 5 local-with-network against a non-remote
// source, 4 a video whose source cannot be checked.
struct DrawAccessError {
    int32_t code = 0;
    SecurityContext* requester = nullptr;
    const char* url = nullptr;
};

// The number of nodes in node's subtree, or -1 with error filled for the
// first node the requester may not read.
int32_t checkDrawAccess(SecurityContext* requester, SObject* node, DrawAccessError* error);

// One node's saved state, depth first (a node before its children): its
// device bounds and flags, and where its cached surface lies.
struct SavedDrawState {
    SRECT bounds;
    uint32_t flags = 0;
    SurfaceDrawState surface;
    // The target the node drew into (counted while saved): the draw links
    // the subtree to the display list's root target.
    RenderTarget* target = nullptr;
};
// Both return the record after the subtree's last one.
SavedDrawState* saveDrawState(SObject* node, SavedDrawState* records);
SavedDrawState* restoreDrawState(SObject* node, SavedDrawState* records);
