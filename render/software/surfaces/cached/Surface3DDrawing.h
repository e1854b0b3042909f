// render/software/surfaces/cached/Surface3DDrawing.h
//
// Three-dimensional nodes in software: each laid-out 3D node paints its own
// content and its 2D descendants into a surface of its own (the node's
// space, one pixel per 20 twips, at the list's raster factor), and that
// surface is drawn into the raster its 3D chain draws into as the
// projected polygon, filled with a perspective bitmap fill (RColor kind 6)
// through the record's mapping rows. 3D children draw their own polygons
// after their parent's, in sibling order. Where a chain lies in its target
// is Surface3DChainPlacement's, the GPU's drawing Surface3DGPU's.
#pragma once

#include "player/display/CachedSurfaceHooks.h"

class PixelSurface;
class RenderTarget;

// What the calc pass hands a laid-out 3D node (CachedSurfaceHooks).
CachedSurfaceHooks::CalcResult calc3DNode(SObject* node, TransformState& state, bool visible);
bool draw3DNode(SObject* node, ScanlineRasterizer* raster, const TransformState& state, uintptr_t clipChain);
bool draw3DNodeGPU(
    SObject* node, IGPUCompositing* g, GPURenderer2D* renderer, const TransformState& state, int32_t scale);
// A 3D child of a node drawn on the GPU, under the node's state: a child
// flattening its own chain draws its flat surface, any other its polygon
// and chain (or, refused, its vectors).
void draw3DChildGPU(
    SObject* child, IGPUCompositing* g, GPURenderer2D* renderer, const TransformState& state, int32_t scale);
// What a laid-out 3D chain from node down covers in the space m places
// node in (its polygons' bounds, raster units); false when node is no
// laid-out 3D node or that space is no shift of the root raster's.
bool laidOutChainBounds(const SObject* node, const MATRIX& m, SRECT* out);
// Whether node's chain is flattened into its flat surface this frame (the
// cached surface's draw then draws it).
bool flattenedSurfaceInUse(const SObject* node);
// The target node's cached surface is drawn into: its render target, but
// for a 3D node below another 3D node (its render target is its parent's
// 3D surface) the target its picture is drawn into, that of the chain.
RenderTarget* surfaceParentTarget(SObject* node);
// Fills node's projected polygon from its surface as last painted: into
// raster, or through g from its GPU surface. False when nothing was drawn.
bool drawOwnPicture(SObject* node, ScanlineRasterizer* raster, IGPUCompositing* g,
    const ColorTransform& colour, uintptr_t clipChain = 0);
bool fillProjected(SurfaceTransform3D* record, ScanlineRasterizer* raster, const ColorTransform& colour,
    PixelSurface* pixels, uintptr_t clipChain, const BlendEntry* blend);

// Where the layout paints node's content in its 3D surface: the surface
// rectangle's corner in the surface's raster units. False before a layout.
bool surface3DContentCorner(const SObject* node, SPOINT* corner);
// The node's 3D surface as last painted (none before the first paint), and
// how often it was painted: for the frame tests.
PixelSurface* surface3DOf(const SObject* node);
uint64_t surface3DPaints(const SObject* node);
