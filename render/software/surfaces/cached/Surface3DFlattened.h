// render/software/surfaces/cached/Surface3DFlattened.h
//
// A filtered 3D node whose children are 3D too is flattened: its projected
// polygon and those of its 3D descendants are drawn into a flat surface of
// the node's own, in its parent's space, and that surface is filtered and
// drawn like any filtered node's. The filter's halo then follows the
// projected shapes, and the chain is composited once. The node keeps its
// own 3D surface (its content and 2D descendants, drawn through its
// projection); the flat surface is the cached state on the same target.
//
// Below another 3D node the flat surface lies in the space the node's
// picture is drawn into (the chain's target, or the flat surface of a node
// above that flattens too) and is drawn where that picture would be.
#pragma once

#include "player/display/SObject.h"

#include <cstdint>

class IGPUCompositing;
class ScanlineRasterizer;

// Whether node flattens its 3D chain this frame: a laid-out 3D node with
// filters and a laid-out 3D child.
bool flattens3DChain(const SObject* node);

// The calc step of the flat surface: measured by the chain's polygons
// (grown by the filters), kept or dropped like any cached surface, and
// painted whole (any change below a 3D node repaints its pictures).
// state is the node's transform into the target its picture is drawn
// into (surfaceParentTarget) and, with
// the surface in use, becomes that moved onto the surface's origin, where
// the chain is placed. True when the flat surface is in use.
bool calcFlattenedSurface(SObject* node, TransformState& state, bool visible);
// The node stopped flattening: its flat surface goes and its last area in
// the parent is drawn again.
void dropFlattenedSurface(SObject* node);

// Draws node's chain into raster (attached to the flat surface): the
// node's own polygon, then its 3D children's, in sibling order, under ts
// (the surface's transform: its colour transform is the chain's).
void paintFlattenedChain(
    SObject* node, ScanlineRasterizer* raster, const TransformState& ts, uintptr_t clipChain);
// The same through g, into the flat GPU surface being rendered: the
// chain's GPU surfaces were rendered before it was begun.
void paintFlattenedChainGPU(SObject* node, IGPUCompositing* g, const TransformState& ts, int32_t scale);
