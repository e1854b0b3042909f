// render/software/surfaces/cached/SurfaceInvalidation.h
//
// Invalidating a rectangle of a node that may lie inside cached surfaces:
// the rectangle is given where the outermost target would see it and lands
// in the surface the node draws into.
#pragma once

#include "player/display/DisplayGeometry.h"

class SObject;

// rect (raster units of the display list's root target) moved into the
// node's render target by the surface offsets of its cached ancestors up
// to the list's root; the first 3D ancestor maps it into its own space and
// ends the walk. The result is invalidated there and the node marked
// changed, so the calc pass carries it out through the surfaces.
void invalidateRectThroughCaches(SObject* node, SRECT rect);
