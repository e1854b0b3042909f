// render/software/text/EdgeClip.h
//
// Clipping a node's new fill edges to a rectangle for the scanline raster.
// Rows above and below the rectangle lose their edges; an edge part left
// (right) of it becomes a vertical line on its left (right) side, which
// keeps the winding of every pixel inside and leaves the rows' winding to
// the right of the rectangle as it was, so a closed outline stays closed.
#pragma once

#include "player/display/DisplayGeometry.h"

struct REdge;

// Clips the edges from *head up to (not including) stop, which the caller
// linked in front of stop, to clip (device sub-pixels, inclusive minimum,
// exclusive maximum); the clipped edges are linked in front of stop again.
// An empty clip removes them all.
void clipNewEdges(REdge** head, REdge* stop, const SRECT& clip);
