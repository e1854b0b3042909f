// player/display/CachedSurfaceHooks.h
//
// What the display list's passes need of the cached surfaces, which live
// above it (render/software/surfaces/cached) and fill this table at
// start-up: the calc step of a node drawn through its own surface, the
// propagation of its surface's changes after its children, and drawing it
// from its surface; and the direct copy of a Bitmap node's pixels. Without
// the table every node is drawn from its vectors.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class CorePlayer;
class GPURenderer2D;
class IGPUCompositing;
class RColor;
class SBitmapCore;
class PixelSurface;
class ScanlineRasterizer;
class SObject;
class SurfaceTransform3D;
struct BlendEntry;
struct REdge;
struct TransformState;

// A cached node's finished surface as a walk that draws it as a texture
// sees it: its pixels as a bitmap core (the surface state owns it) and
// the quad they cover, scale units per pixel, mapped into the parent's
// raster units by matrix and drawn under colour.
struct CachedSurfaceDraw {
    SBitmapCore* pixels = nullptr;
    MATRIX matrix;
    ColorTransform colour;
    int32_t scale = 1;
};

struct CachedSurfaceHooks {
    // What the calc step decided for the children.
    enum CalcResult : int {
        // Not drawn through a surface: the children's flags stand.
        kNoSurface = 0,
        // Treated as changed: they recompute and invalidate their areas.
        kChildrenChanged = 1,
        // The surface keeps its pixels: changes above the node do not
        // reach them.
        kSurfaceKept = 2,
    };
    // The calc step of node, whose own target asks for a surface reason or
    // still has one in force. state is the node's world transform on entry
    // and what its children draw with on return.
    CalcResult (*calcNode)(SObject* node, TransformState& state, bool visible);
    // After the node's children: its surface's changes reach its parent.
    void (*afterChildren)(SObject* node);
    // Draws node (and its subtree) through its surface; false when it is
    // drawn from its vectors.
    bool (*drawNode)(
        SObject* node, ScanlineRasterizer* raster, const TransformState& state, uintptr_t* clipChain);
    // The filter list on node's own target changed (script assigned it):
    // the surface follows it.
    void (*filtersChanged)(SObject* node, CorePlayer* player);
    // The mask of masked changed (the calc pass reached it changed): a
    // surface masked with it is painted again.
    void (*maskChanged)(SObject* masked) = nullptr;
    // node's own surface is painted whole at the next frame, and its place
    // in the parent with it.
    void (*redrawSurface)(SObject* node) = nullptr;
    // Copies a Bitmap node's pixels straight into the raster's surface;
    // false when it is drawn the ordinary way.
    bool (*drawBitmapNode)(
        SObject* node, ScanlineRasterizer* raster, const TransformState& state, bool noDirect)
        = nullptr;

    // A frame the GPU renderer composites: brings node's surface up to
    // date in software, as a software frame would, and says how it lies
    // in its parent; false when the node is drawn from its vectors.
    bool (*surfaceForGPU)(SObject* node, const TransformState& state, CachedSurfaceDraw* out) = nullptr;

    // The matrix from node's local space into its own surface (raster
    // units of the surface), as the last calc step placed its children
    // there; false when node draws from no surface of its own.
    bool (*surfaceMatrix)(const SObject* node, MATRIX* out) = nullptr;
    // The rows of node's own surface that hold its content, in the units
    // surfaceMatrix maps into: what a text field drawn into it can show. It
    // is the surface's whole extent, not a frame's repainted rows, since
    // what is drawn into it may be kept for later frames. False when
    // surfaceMatrix is.
    bool (*surfaceRows)(const SObject* node, int32_t* top, int32_t* bottom) = nullptr;

    // Whether node draws from a surface of its own this frame, and where
    // that (filtered) surface lands in its parent target (raster units).
    bool (*surfaceRectInParent)(SObject* node, SRECT* out) = nullptr;
    // Under the GPU compositing interface g: brings node's GPU surface up
    // to date, rendered on the GPU (its subtree, mask and filters); false
    // when the node is drawn from its vectors (no surface in use, or a
    // surface the GPU refused, which stays so). state is the node's own.
    bool (*updateNodeGPU)(SObject* node, IGPUCompositing* g, const TransformState& state) = nullptr;
    // Draws node's finished GPU surface into g's current target; false
    // when it cannot (the node is then drawn from its vectors).
    bool (*drawNodeGPU)(SObject* node, IGPUCompositing* g, const TransformState& state) = nullptr;

    // A subtree left the display list: every surface in it is freed (a
    // subtree shown again makes its surfaces afresh).
    void (*releaseSubtree)(SObject* node) = nullptr;

    // What a hit test meets at a node whose calc step ran through its own
    // surface: the point must lie where the surface is (unless skipped),
    // and the point and the matrix the children are tested with are
    // mapped as the calc step mapped them for drawing, so that render
    // data built for a frame and for a hit test agree.
    enum HitMapping : int {
        // No surface state in force: only a scroll window clips and moves.
        kNoSurfaceMapping = 0,
        kHitOutside = 1,
        kHitInside = 2,
    };
    HitMapping (*mapHitPoint)(SObject* node, MATRIX* matrix, SPOINT* point, bool skipBoundsTest) = nullptr;
    // The clip fill and edges of node's scroll window as the last frame
    // filed them while the node was drawn without a surface; false when it
    // has none.
    bool (*scrollClip)(const SObject* node, RColor** colour, const REdge** edges) = nullptr;
    // Where a 3D node's own surface starts in the node's local space at
    // raster scale: the corner of the surface rectangle the layout paints
    // its content in; false before a layout (the content then starts at
    // the local origin).
    bool (*surfaceCorner3D)(const SObject* node, SPOINT* corner) = nullptr;
    // A rectangle given in the raster units of the list's root target,
    // carried into the target node draws into through the surfaces of its
    // ancestors (SObject::invalidateRectThroughCaches).
    SRECT (*rectThroughCaches)(SObject* node, const SRECT& rect) = nullptr;
    // The node's cache suspend count left 0 (suspended) or came back to 0:
    // what its surface drew in the parent, or will draw there, is
    // invalidated, and a resumed surface is painted whole again.
    void (*suspendChanged)(SObject* node, bool suspended) = nullptr;
    // A node with a cacheAsBitmapMatrix whose record asks for a refresh:
    // its surface is measured, calculated and painted now, under state
    // (its world transform into its parent target).
    void (*refreshCachedSurface)(SObject* node, ScanlineRasterizer* raster, const TransformState& state)
        = nullptr;

    // A three-dimensional node laid out this frame: its surface is
    // painted again, and where its projected polygon was and is now is
    // invalidated in the target its 3D chain draws into. state becomes
    // what its children draw into the surface with (the node's space in
    // the surface's raster units).
    CalcResult (*calc3DNode)(SObject* node, TransformState& state, bool visible) = nullptr;
    // Draws a laid-out 3D node: its surface painted when it changed, its
    // projected polygon filed in raster, then its 3D children's polygons.
    // False when it is drawn as a flat node.
    bool (*draw3DNode)(
        SObject* node, ScanlineRasterizer* raster, const TransformState& state, uintptr_t clipChain)
        = nullptr;
    // A frame the GPU renderer composites through g: the laid-out 3D
    // node's surface rendered on the GPU when it changed, drawn as its
    // projected polygon, then its 3D children's polygons through renderer.
    // False when it is drawn as a flat node (no g, or a surface the GPU
    // refused); true for a 3D node met while another's surface renders.
    bool (*draw3DNodeGPU)(SObject* node, IGPUCompositing* g, GPURenderer2D* renderer,
        const TransformState& state, int32_t scale)
        = nullptr;
    // Where the layout lays out a 3D node's surface: *rect holds the
    // rectangle its content and 2D descendants are painted in (twips, the
    // node's space) and grows by the room the node's own filters need
    // around them, when it filters its own surface; false when it does not.
    bool (*filterRoom3D)(const SObject* node, SRECT* rect) = nullptr;
    // The software side of SurfaceTransform3D::draw: the perspective fill
    // of pixels over the record's polygon, filed in raster.
    bool (*fillProjected)(SurfaceTransform3D* record, ScanlineRasterizer* raster,
        const ColorTransform& colour, PixelSurface* pixels, uintptr_t clipChain, const BlendEntry* blend)
        = nullptr;

    // Whether a button node's script object holds a hit-test state (such
    // a button is never a mask a surface takes over). The script side sets
    // it when it makes its first button: without it no button holds one.
    using HitTestStateQuery = bool (*)(SObject* button);
    static void setHitTestStateQuery(HitTestStateQuery query);
    static bool holdsHitTestState(SObject* button);

    static void install(const CachedSurfaceHooks* hooks);
    static const CachedSurfaceHooks* installed();
    // releaseSubtree where the surfaces are installed.
    static void releaseSubtreeSurfaces(SObject* node);
};
