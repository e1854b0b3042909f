// player/display/ActiveMasks.h
//
// When a node's clips are plain rectangles. A node is clipped by a mask
// assigned to it, by a timeline clipping layer below it, or by an
// ancestor's scroll rectangle; each active clip is one entry of the render
// pass's clip stack (its mask fill). Text and bitmap drawing can use a clip
// rectangle instead of coverage edges when every entry is a rectangle.
#pragma once

#include "player/display/DisplayGeometry.h"

class RColor;
class SObject;

// The mask fills pushed for the node being drawn, innermost first.
struct ClipStackEntry {
    RColor* color = nullptr;
    const ClipStackEntry* next = nullptr;
};

// What isRectangularMask gathers over a subtree: the union of its
// rectangles, and whether that union is still one of them (each further
// rectangle contained it or lay inside it).
struct MaskRectState {
    SRECT rect;
    bool found = false;
    bool oneRectangle = false;
};

// The intersection; the empty marker when either is empty or they do not
// overlap.
void rectIntersect(const SRECT& a, const SRECT& b, SRECT* out);
// Whether every edge of the mask subtree belongs to an axis-aligned
// rectangle (two straight vertical edges per node), uniting them into state.
bool isRectangularMask(const SObject* mask, MaskRectState* state);
// Whether every clip entry comes from a rectangular mask, clipping layer
// (includeClippingLayers) or scroll rectangle; with rect, also narrows it to
// their intersection (in pixels), false when that is empty.
bool maskClipRect(SObject* node, const ClipStackEntry* clipStack, SRECT* rect, bool includeClippingLayers);
// Unites the bounds of every edge of node and its subtree into rect.
void collectMaskEdgeBounds(const SObject* node, SRECT* rect);
