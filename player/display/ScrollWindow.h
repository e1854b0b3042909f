// player/display/ScrollWindow.h
//
// A node's scroll window (scrollRect) as drawing and hit tests meet it: the
// scroll position moves the node's content by whole raster pixels, and only
// what lies inside the window (0..width by 0..height twips under the node's
// matrix) shows or is hit.
#pragma once

#include "player/display/RenderTarget.h"

class CorePlayer;
class SObject;

// The scroll position mapped through m's linear part into raster units,
// each component truncated toward zero to a multiple of scale.
SPOINT scrollOffsetInUnits(const RenderTarget::ScrollRect& scroll, const MATRIX& m, int32_t scale);

// Whether point (raster units) lies inside the scroll window of target
// under the node's matrix m: always without a scroll window; otherwise by
// the window's edges, a point counting as inside when an odd number of
// them lie at or right of it on its row.
bool insideScrollWindow(const RenderTarget* target, const MATRIX& m, SPOINT point);

// The matrix from node's content space into its parent's: the node's own
// matrix, preceded while a scroll window is in force (not suspended) by
// the window's move of the content by minus its scroll position (twips),
// as the content is drawn. In the player's matrix form.
MATRIX contentToParentMatrix(const SObject* node, CorePlayer* player);

// The move (raster units of node's display list) that the scroll windows in
// force on holder and its ancestors give what holder holds as it is drawn:
// what a placement composed of the plain matrices alone lacks. (0, 0)
// without a scroll window.
SPOINT scrollShiftOfContent(const SObject* holder, CorePlayer* player);
