// player/display/BitmapNodeEdges.h
//
// The software render data of a Bitmap node (character kind 12): one
// bitmap fill over the quad of its bitmap under the node's matrix, the
// translation snapped by its pixelSnapping setting, sampled smoothed or
// nearest as the Bitmap asks, through the node's colour transform. A
// clipping layer fills the quad with the mask kind instead.
#pragma once

class CorePlayer;
class SBitmapCore;
class SObject;
struct MATRIX;
struct TransformState;

void buildBitmapNodeEdges(
    SObject* node, CorePlayer* player, const TransformState& state, bool outlineOnly, bool clip);

// The matrix a video node's picture (core, in pixels) is drawn under:
// stretched over the node's character rectangle, then world. False when
// the node has no picture to show.
bool videoPictureMatrix(const SObject* node, const SBitmapCore* core, const MATRIX& world, MATRIX* out);
