// player/display/SurfaceTransform3D.h
//
// SurfaceTransform3D: the 3D record of a three-dimensional display node,
// owned by the node's own render target. It keeps the node's local 4 x 4
// transform (translation in twips), the world transform the 3D layout pass
// fills (raster units, eye at the origin), the cached decomposition behind
// the rotation and scale properties, and the surface's projected polygon
// with the perspective mapping that draws it.
//
// Invariants:
//  1. decompositionValid is set at creation and after every property-driven
//     rebuild; a direct write of the local matrix clears it.
//  2. The projected polygon has at most kMaxVertices vertices, in raster
//     units inside the rasteriser's range of +-kRasterLimit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "player/display/DisplayGeometry.h"
#include "player/display/Matrix3D.h"
#include "player/display/PerspectiveProjection.h"

class CorePlayer;
class IGPUCompositing;
class PixelSurface;
class RenderTarget;
class ScanlineRasterizer;
class SObject;
struct BlendEntry;

class SurfaceTransform3D {
public:
    static constexpr int32_t kMaxVertices = 10;
    // The rasteriser's coordinate range.
    static constexpr float kRasterLimit = 16382;
    // Scales are kept at least this far from zero, so the matrix stays
    // invertible.
    static constexpr double kSmallestScale = 1.175494351e-36;
    static constexpr double kRadiansToDegrees = 57.29577951308232;

    // What the 3D node properties name: a rotation or a scale about an axis.
    enum Component : int32_t { kRotationX, kRotationY, kRotationZ, kScaleX, kScaleY, kScaleZ };

    explicit SurfaceTransform3D(RenderTarget* owner)
        : owner(owner)
    {
    }
    virtual ~SurfaceTransform3D() = default;

    struct ProjectedVertex {
        float x = 0;
        float y = 0;
        float depth = 0;
        float spare = 0;
    };

    Matrix3D local;
    Matrix3D world;
    double rotation[3] = { 0, 0, 0 };
    double scale[3] = { 1, 1, 1 };
    bool decompositionValid = true;
    std::array<ProjectedVertex, kMaxVertices> vertices {};
    uint8_t vertexCount = 0;
    RenderTarget* owner;
    // The projection of the last layout (not owned).
    const PerspectiveProjection* projection = nullptr;
    SRECT bounds;
    // The projected bounds that hit mapping tests.
    SRECT projectedBounds;
    // The perspective mapping: s = (r0 . (X, Y, 1)) / (r2 . (X, Y, 1)) and
    // t likewise with r1, in 16.16 texels for software drawing.
    float mapping[9] = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    int32_t texelMax[2] = { 0, 0 };
    float texelOffset[2] = { 0, 0 };

    // --- Properties ---------------------------------------------------------------------
    // x, y or z (axis 0, 1, 2) in pixels: the translation in twips (NaN is 0).
    void setTranslation(int32_t axis, double pixels);
    double translation(int32_t axis) const { return local.m[12 + axis] / 20.0; }
    // A rotation (degrees) or a scale: the cache takes the new value and the
    // matrix is rebuilt as T . Rz . Ry . Rx . S.
    void setComponent(Component which, double value);
    // The cached value, refilled from the matrix when stale; 0 for angles and
    // 1 for scales when the matrix cannot be decomposed.
    double component(Component which);
    // A direct write of the local matrix: the cache goes stale.
    void setLocal(const Matrix3D& matrix)
    {
        local = matrix;
        decompositionValid = false;
    }

    // --- Projection ---------------------------------------------------------------------
    // The world matrix of the topmost node of a 3D chain: its 2D placement
    // into the raster (raster units) as a 4 x 4 matrix whose z column is
    // scaled by factor / 20, moved so that the eye sits at the origin. A
    // point at depth 0 lies at the focal distance and projects onto its 2D
    // position.
    static Matrix3D chainBase(const MATRIX& placement, float factor, const PerspectiveProjection& projection);
    // Each further 3D node: world = parent world . local.
    void layoutBelow(const Matrix3D& parentWorld) { world = Matrix3D::multiply(parentWorld, local); }
    // Projects the surface rectangle (twips) through the world matrix and
    // projection: bounds rounded outward to the raster factor grid. False
    // (and empty bounds) for no projection, a degenerate surface or
    // degenerate projected bounds; true with zero bounds when the surface
    // lies wholly behind the near plane. With draw, the polygon and the
    // perspective mapping are kept for drawing.
    bool projectBounds(PerspectiveProjection* projection, const SRECT& surface, SRECT& out, bool draw);
    void offsetVertices(float dx, float dy);
    // Where positions of the list's root raster lie in a target a chain
    // draws into (raster units): x' = a x + c y + tx, y' = b x + d y + ty,
    // as a MATRIX maps them. A cached ancestor's surface or a scroll
    // window only shifts them; a surface with a cacheAsBitmapMatrix has a
    // space of its own, turned or scaled against the root.
    struct TargetMap {
        double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
        bool isShift() const { return a == 1 && b == 0 && c == 0 && d == 1; }
        bool operator==(const TargetMap&) const = default;
    };
    // The layout's end: what it left (in the root raster) is kept, so that
    // placing the chain in a target always starts from it.
    void settleLayout();
    // The layout places a chain in the list's root raster; a chain drawn
    // into another target lies where map puts it there. Sets the polygon,
    // the bounds and the mapping from the layout's; the map in force is
    // kept in inTarget. map must be invertible.
    void placeInTarget(const TargetMap& map);
    // The layout's bounds as map places them: shifted, or the bounds of the
    // polygon mapped, out to the raster factor's grid.
    SRECT boundsIn(const TargetMap& map) const;
    // The bounds as the layout left them, in the root raster.
    SRECT rootBounds() const { return laidOutBounds; }

    // --- Drawing --------------------------------------------------------------------------
    // What the renderer keeps to paint and draw the surface (its pixels, its
    // perspective fill and the polygon's edges); freed with the record.
    struct Rendering {
        virtual ~Rendering() = default;
    };
    std::unique_ptr<Rendering> rendering;
    // The surface rectangle of the last layout (twips, the node's space):
    // what the surface's pixels cover, one pixel per 20 twips.
    SRECT surfaceRect;
    // The part of surfaceRect the node's content and 2D descendants are
    // painted in: all of it, but for a node whose filters need room around
    // them (the filtered surface then covers surfaceRect).
    SRECT contentRect;
    // Set by the layout of the current frame: the world matrix, the
    // polygon and the mapping are those of surfaceRect.
    bool laidOut = false;
    // The node's 2D placement into the root raster the layout started from
    // (its matrix and its ancestors', then the stage matrix): where the
    // node's draw state puts it differs from this by the map of the target
    // its chain draws into (TargetMap).
    MATRIX placement;
    // Where the polygon was placed since the layout.
    TargetMap inTarget;
    // The mapping for the GPU compositor: normalised texture coordinates
    // over raster units (not scaled to texels).
    float gpuMapping[9] = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    // The GPU rows: the t row becomes r2 - r1 (t' = 1 - t) for textures
    // stored upside down.
    void gpuRows(bool upsideDown, float out[9]) const;
    // Draws the projected polygon filled with pixels (the owner's surface,
    // whose pixels cover surfaceRect), under colour: through g when given,
    // else as the software renderer's perspective fill filed in raster
    // under clipChain and the blend groups of blend. False when nothing
    // was drawn (no polygon, no pixels, or no renderer).
    bool draw(ScanlineRasterizer* raster, const ::ColorTransform& colour, PixelSurface* pixels,
        IGPUCompositing* g, uintptr_t clipChain = 0, const BlendEntry* blend = nullptr);
    // --- Hit tests ----------------------------------------------------------------------
    // Where a point of the raster the node's projected surface is drawn
    // into (raster units) meets node, whose record this is: false when it
    // lies outside the projected bounds (once a layout measured them), or
    // the eye ray meets the node's plane nowhere in front of the near
    // plane. Otherwise *surfaceMatrix is what the node's content is placed
    // into its surface with (local twips to the surface's raster units)
    // and *surfacePoint the point there, for the content and children to
    // be tested with.
    bool mapHitPoint(
        SObject* node, CorePlayer* player, SPOINT rasterPoint, MATRIX* surfaceMatrix, SPOINT* surfacePoint);
    // The reciprocals of the node's x and y scales when a scale-9 grid
    // stretches it by them (1 otherwise), for the renderer to undo.
    float scale9Reciprocal[2] = { 1, 1 };

private:
    // What the layout left: the polygon, bounds and mappings in the root
    // raster (the pixel offset is 0 there).
    std::array<ProjectedVertex, kMaxVertices> laidOutVertices {};
    SRECT laidOutBounds;
    float laidOutMapping[9] = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    float laidOutGpuMapping[9] = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };

    bool refillDecomposition();
    void rebuildFromComponents();
    void computeMapping(const PerspectiveProjection& projection, const SRECT& surface, const Vector4& origin,
        const Vector4& u, const Vector4& v);
    // One set of rows: ray terms q, q2 and centre (cx, cy), texel scales.
    static void mappingRows(const Vector4& origin, const Vector4& u, const Vector4& v, float q, float q2,
        float cx, float cy, float scaleS, float scaleT, float* rows, bool* degenerate);
};

// P . world . (x, y, z, 1), divided by w when w is not 0, each coordinate
// rounded to the nearest integer; without a projection the identity stands
// for P.
struct RasterPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};
RasterPoint projectPointToRaster(
    const Matrix3D& world, float x, float y, float z, const PerspectiveProjection* projection);

// The local point (pixels, z near 0) of a node whose world matrix is world
// that the global point (pixels) hits: the eye ray through it meets the
// node's plane. False when the ray runs parallel to the plane or world is
// singular.
bool unprojectGlobalPoint(
    const Matrix3D& world, const PerspectiveProjection& projection, double x, double y, double out[3]);
