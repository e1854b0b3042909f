// player/display/SurfaceTransform3DHits.cpp: a hit test's step through a
// three-dimensional node. The point is found on the node's plane the way
// the eye sees it, then carried into the node's surface, where its content
// and children lie flat, so that they are tested as they were drawn there.
#include "player/display/SurfaceTransform3D.h"

#include "player/display/CachedSurfaceHooks.h"
#include "player/display/SObject.h"
#include "player/display/ScrollWindow.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t wholeTwips(double pixels)
{
    return int32_t(std::lrint(std::clamp(pixels * 20, -2147483520.0, 2147483520.0)));
}

// Local twips to the surface's raster units: the raster scale, the
// surface's corner at its origin.
MATRIX surfaceMatrixOf(const SObject* node, int32_t factor)
{
    MATRIX m;
    m.setScaleFloat(float(factor) / 20, float(factor) / 20);
    SPOINT corner { 0, 0 };
    if (const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed(); hooks && hooks->surfaceCorner3D)
        hooks->surfaceCorner3D(node, &corner);
    m.tx = saturateInt32(-int64_t(corner.x));
    m.ty = saturateInt32(-int64_t(corner.y));
    return m;
}

} // namespace

bool SurfaceTransform3D::mapHitPoint(
    SObject* node, CorePlayer* player, SPOINT rasterPoint, MATRIX* surfaceMatrix, SPOINT* surfacePoint)
{
    // The layout projected the bounds from the chain's place without the
    // scroll windows above it; the drawing, and getMatrix3D, move it by them.
    if (!projectedBounds.isEmpty()) {
        const SObject* top = node;
        while (top->parent() && top->parent()->is3DActive())
            top = top->parent();
        const SPOINT shift = top->parent() ? scrollShiftOfContent(top->parent(), player) : SPOINT { 0, 0 };
        const SPOINT unshifted { saturateInt32(int64_t(rasterPoint.x) - shift.x),
            saturateInt32(int64_t(rasterPoint.y) - shift.y) };
        if (!rectHoldsPoint(projectedBounds, unshifted))
            return false;
    }
    PerspectiveProjection* projection = node->projectionInForce(player);
    Matrix3D world;
    if (!projection || !node->getMatrix3D(world, projection))
        return false;
    const int32_t factor = std::max(1, node->rasterFactor3D());
    double local[3];
    if (!unprojectGlobalPoint(
            world, *projection, double(rasterPoint.x) / factor, double(rasterPoint.y) / factor, local))
        return false;
    // The ray may meet the plane behind the eye, or in front of it but
    // nearer than the surface is drawn: nothing is seen there.
    const SPOINT twips { wholeTwips(local[0]), wholeTwips(local[1]) };
    const Vector4 seen = world.transform(float(twips.x), float(twips.y), 0, 1);
    if (!(seen.z >= projection->focalLength / 20))
        return false;
    *surfaceMatrix = surfaceMatrixOf(node, factor);
    surfaceMatrix->transformPoint(twips, surfacePoint);
    return true;
}
