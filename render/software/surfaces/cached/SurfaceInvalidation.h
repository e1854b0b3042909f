// render/software/surfaces/cached/SurfaceInvalidation.h
//
// A rectangle of a node that may lie inside cached surfaces: given where
// the list's root target sees it, it is carried into the surface the node
// draws into (SObject::invalidateRectThroughCaches invalidates it there).
#pragma once

#include "player/display/DisplayGeometry.h"

class SObject;

// rect (raster units of the display list's root target) carried into the
// node's render target through the surfaces of its ancestors, outermost
// first: a surface in its parent's units takes off its offset, one in a
// space of its own (cacheAsBitmapMatrix) maps the rectangle back through
// its draw matrix. The first 3D ancestor maps it into its own space (the
// box of its corners unprojected there) as its surface paints that space,
// and the surfaces above it are passed by.
SRECT rectThroughCaches(SObject* node, const SRECT& rect);
