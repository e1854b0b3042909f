// render/software/surfaces/cached/SurfaceHitMapping.h
//
// A hit test through a node whose calc step ran through its own surface:
// the point must lie where the node's surface lies in its parent, inside
// its scroll window when it has one, and it is tested below the node in
// the units the node's content was drawn in: the surface's own space
// under a cacheAsBitmapMatrix, else the surface's origin while it is in
// use, else the parent's units moved by the scroll position.
#pragma once

#include "player/display/CachedSurfaceHooks.h"

class SObject;

CachedSurfaceHooks::HitMapping mapHitPoint(SObject* node, MATRIX* matrix, SPOINT* point, bool skipBoundsTest);
