// render/software/surfaces/cached/GPUSurfacePainting.h
//
// A cached node under the GPU compositing interface: its surfaces are GPU
// surfaces (made at exactly their size) and everything that goes into
// them is rendered on the GPU through the interface: the subtree over the
// union of the dirty rectangles, a vector mask as a stencil layer, a
// cached mask's surface multiplied in by its alpha, and the filter list
// from the main surface into the filter surface. The finished surface is
// drawn into the parent target as a texture.
//
// A surface the GPU refuses to render into sets gpuFailed: from then on
// the node is drawn from its vectors, and the surface is not tried again.
#pragma once

class IGPUCompositing;
class SObject;
struct TransformState;

// Brings the node's GPU surfaces up to date; state is the node's own
// transform into its parent target. False when the node is drawn from its
// vectors (no surface in use, an allocation that failed, gpuFailed).
bool updateCachedSurfaceGPU(SObject* node, IGPUCompositing* g, const TransformState& state);
// Draws the finished surface (its filter output when it has filters) into
// g's current target; false when there is nothing to draw it from.
bool drawCachedSurfaceGPU(SObject* node, IGPUCompositing* g, const TransformState& state);
