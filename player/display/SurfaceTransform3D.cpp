// player/display/SurfaceTransform3D.cpp
#include "player/display/SurfaceTransform3D.h"

#include <algorithm>
#include <cmath>

namespace {

struct Point3 {
    float x;
    float y;
    float z;
};

// One Sutherland-Hodgman step: keeps the vertices whose coordinate (0 x,
// 1 y, 2 z) is on the kept side of limit (at or above it when keepAbove),
// interpolating x and y linearly where an edge crosses it.
int32_t clipPolygon(const Point3* in, int32_t count, Point3* out, int32_t axis, float limit, bool keepAbove)
{
    const auto value = [axis](const Point3& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    const auto inside = [&](const Point3& p) { return keepAbove ? value(p) >= limit : value(p) <= limit; };
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Point3& a = in[i];
        const Point3& b = in[(i + 1) % count];
        const bool aIn = inside(a);
        const bool bIn = inside(b);
        if (aIn)
            out[n++] = a;
        if (aIn != bIn) {
            const float t = (limit - value(a)) / (value(b) - value(a));
            Point3 cut { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t };
            if (axis == 0)
                cut.x = limit;
            else if (axis == 1)
                cut.y = limit;
            else
                cut.z = limit;
            out[n++] = cut;
        }
    }
    return n;
}

float dot3(const Vector4& a, const Vector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector4 cross(const Vector4& a, const Vector4& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0 };
}

Vector4 minus(const Vector4& a, const Vector4& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z, 0 };
}

// The whole raster unit nearest to value, rounded down (or up) to a
// multiple of factor, a power of two. Rounding to whole units first keeps
// the float noise of the divide from widening an edge-on surface.
int32_t roundToGrid(float value, int32_t factor, bool up)
{
    const int64_t whole = int64_t(std::lrint(std::clamp(double(value), -1073741824.0, 1073741823.0)));
    const int64_t mask = -int64_t(factor);
    return int32_t(up ? (whole + factor - 1) & mask : whole & mask);
}

// A texel scale: the surface's pixels across, in 16.16, so that s from 0
// to 1 across the surface rectangle runs over all its texels, texel i
// starting at s = i / pixels: a surface at depth 0 is drawn texel for
// pixel where its rectangle lies. A dimension below 2 or above 32767
// uses 1.
float texelScale(int64_t pixels)
{
    return pixels < 2 || pixels > 32767 ? 1.0f : float(pixels) * 65536.0f;
}

// The largest texel coordinate of a texel scale.
int32_t largestTexel(float scale)
{
    return scale > 1 ? int32_t(scale / 65536.0f) - 1 : 0;
}

} // namespace

// --- Properties ---------------------------------------------------------------------------

void SurfaceTransform3D::setTranslation(int32_t axis, double pixels)
{
    local.m[12 + axis] = std::isnan(pixels) ? 0.0f : float(pixels * 20);
}

bool SurfaceTransform3D::refillDecomposition()
{
    Matrix3D::Decomposition d;
    if (!local.decompose(d))
        return false; // singular: the old cache stays
    const Vector4 angles = Matrix3D::eulerAngles(d);
    rotation[0] = angles.x * kRadiansToDegrees;
    rotation[1] = angles.y * kRadiansToDegrees;
    rotation[2] = angles.z * kRadiansToDegrees;
    for (int32_t i = 0; i < 3; ++i)
        scale[i] = d.scale[i];
    decompositionValid = true;
    return true;
}

void SurfaceTransform3D::setComponent(Component which, double value)
{
    if (std::isnan(value))
        value = 0;
    const bool isScale = which >= kScaleX;
    if (isScale && std::fabs(value) < kSmallestScale)
        value = kSmallestScale;
    if (!decompositionValid)
        refillDecomposition();
    if (isScale)
        scale[which - kScaleX] = value;
    else
        rotation[which] = value;
    rebuildFromComponents();
}

double SurfaceTransform3D::component(Component which)
{
    const bool isScale = which >= kScaleX;
    if (!decompositionValid && !refillDecomposition())
        return isScale ? 1 : 0;
    return isScale ? scale[which - kScaleX] : rotation[which];
}

void SurfaceTransform3D::rebuildFromComponents()
{
    const auto radians
        = [this](int32_t axis) { return float(rotation[axis] * PerspectiveProjection::kDegreesToRadians); };
    Matrix3D m = Matrix3D::translation(local.m[12], local.m[13], local.m[14]);
    m.prepend(Matrix3D::rotationZ(radians(2)));
    m.prepend(Matrix3D::rotationY(radians(1)));
    m.prepend(Matrix3D::rotationX(radians(0)));
    m.scaleColumns(float(scale[0]), float(scale[1]), float(scale[2]));
    local = m;
    decompositionValid = true;
}

// --- Projection ----------------------------------------------------------------------------

Matrix3D SurfaceTransform3D::chainBase(
    const MATRIX& placement, float factor, const PerspectiveProjection& projection)
{
    Matrix3D base = Matrix3D::fromMatrix(placement, factor / 20);
    base.append(
        Matrix3D::translation(-projection.centreRasterX, -projection.centreRasterY, projection.focalLength));
    return base;
}

bool SurfaceTransform3D::projectBounds(
    PerspectiveProjection* proj, const SRECT& surface, SRECT& out, bool draw)
{
    out.setEmpty();
    if (!proj || surface.isEmpty() || surface.xmin == surface.xmax || surface.ymin == surface.ymax)
        return false;
    const int32_t factor = std::max(1, int32_t(proj->rasterFactor));

    // The corners (x, y, 0) through the world matrix, in this order.
    const float xs[4]
        = { float(surface.xmin), float(surface.xmax), float(surface.xmax), float(surface.xmin) };
    const float ys[4]
        = { float(surface.ymax), float(surface.ymax), float(surface.ymin), float(surface.ymin) };
    Point3 polygon[kMaxVertices];
    Vector4 corner[4];
    for (int32_t i = 0; i < 4; ++i) {
        corner[i] = world.transform(xs[i], ys[i], 0, 1);
        polygon[i] = { corner[i].x, corner[i].y, corner[i].z };
    }
    if (draw)
        computeMapping(*proj, surface, corner[3], minus(corner[2], corner[3]), minus(corner[0], corner[3]));

    // Only depths of at least focal length / 20 remain.
    Point3 clipped[kMaxVertices];
    int32_t count = clipPolygon(polygon, 4, clipped, 2, proj->focalLength / 20, true);
    if (count == 0) {
        out = { 0, 0, 0, 0 };
        if (draw)
            vertexCount = 0;
        return true;
    }

    // Project; depth is the eye distance before the divide.
    Point3 projected[kMaxVertices];
    for (int32_t i = 0; i < count; ++i) {
        const Vector4 p = proj->projection.transform(clipped[i].x, clipped[i].y, clipped[i].z, 1);
        projected[i]
            = p.w != 0 ? Point3 { p.x / p.w, p.y / p.w, clipped[i].z } : Point3 { p.x, p.y, clipped[i].z };
    }
    float minX = projected[0].x, maxX = minX, minY = projected[0].y, maxY = minY;
    for (int32_t i = 0; i < count; ++i) {
        minX = std::min(minX, projected[i].x);
        maxX = std::max(maxX, projected[i].x);
        minY = std::min(minY, projected[i].y);
        maxY = std::max(maxY, projected[i].y);
        const float depth = projected[i].z;
        if (proj->nearestDepth == 0 || depth < proj->nearestDepth)
            proj->nearestDepth = depth;
        proj->farthestDepth = std::max(proj->farthestDepth, depth);
    }

    // Sides past the rasteriser's range are clipped at the limit.
    const struct {
        bool exceeded;
        int32_t axis;
        float limit;
        bool keepAbove;
    } sides[4] = {
        { minX < -kRasterLimit, 0, -kRasterLimit, true },
        { maxX > kRasterLimit, 0, kRasterLimit, false },
        { minY < -kRasterLimit, 1, -kRasterLimit, true },
        { maxY > kRasterLimit, 1, kRasterLimit, false },
    };
    for (const auto& side : sides) {
        if (!side.exceeded || count == 0)
            continue;
        Point3 next[kMaxVertices];
        count = clipPolygon(projected, count, next, side.axis, side.limit, side.keepAbove);
        std::copy(next, next + count, projected);
    }
    if (count == 0) {
        out = { 0, 0, 0, 0 };
        return true;
    }
    minX = maxX = projected[0].x;
    minY = maxY = projected[0].y;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, projected[i].x);
        maxX = std::max(maxX, projected[i].x);
        minY = std::min(minY, projected[i].y);
        maxY = std::max(maxY, projected[i].y);
    }

    SRECT r { roundToGrid(minX, factor, false), roundToGrid(maxX, factor, true),
        roundToGrid(minY, factor, false), roundToGrid(maxY, factor, true) };
    if (draw) {
        vertexCount = uint8_t(count);
        for (int32_t i = 0; i < count; ++i)
            vertices[i] = { projected[i].x, projected[i].y, projected[i].z, 0 };
        projection = proj;
    }
    // Seen edge-on: nothing to draw.
    if (r.xmin == r.xmax || r.ymin == r.ymax)
        return false;
    out = r;
    projectedBounds = r;
    return true;
}

void SurfaceTransform3D::mappingRows(const Vector4& origin, const Vector4& u, const Vector4& v, float q,
    float q2, float cx, float cy, float scaleS, float scaleT, float* rows, bool* degenerate)
{
    const Vector4 n = cross(u, v);
    const Vector4 vn = cross(v, n);
    const Vector4 nu = cross(n, u);
    const float d = dot3(u, vn);
    // A row over the ray's direction becomes a row over (X, Y, 1).
    const auto overRaster = [&](const Vector4& w, float* row) {
        row[0] = w.x * q;
        row[1] = w.y * q2;
        row[2] = w.z - w.x * q * cx - w.y * q2 * cy;
    };
    // s = (A . (lambda d) - A . O) with lambda = (O . N) / (N . d), over N . d.
    const float on = dot3(origin, n);
    const auto numerator = [&](const Vector4& a) {
        const float ao = dot3(a, origin);
        return Vector4 { on * a.x - ao * n.x, on * a.y - ao * n.y, on * a.z - ao * n.z, 0 };
    };
    *degenerate = d == 0;
    if (d == 0) {
        overRaster(numerator(vn), rows);
        overRaster(numerator(nu), rows + 3);
        overRaster(n, rows + 6);
        return;
    }
    // Rows (V x N) / D and (N x U) / D over the denominator row N / D:
    // the numerators carry one more 1 / D so that the ratio is s.
    const auto overD = [d](const Vector4& w) { return Vector4 { w.x / d, w.y / d, w.z / d, 0 }; };
    overRaster(overD(numerator(overD(vn))), rows);
    overRaster(overD(numerator(overD(nu))), rows + 3);
    overRaster(overD(n), rows + 6);
    for (int32_t i = 0; i < 3; ++i) {
        rows[i] *= scaleS;
        rows[3 + i] *= scaleT;
    }
}

void SurfaceTransform3D::computeMapping(const PerspectiveProjection& proj, const SRECT& surface,
    const Vector4& origin, const Vector4& u, const Vector4& v)
{
    // The eye ray through raster position (X, Y) is ((X - cx) q, (Y - cy) q', 1):
    // in software X is in pixels, for the GPU in raster units.
    const float factor = proj.rasterFactor;
    const float* p = proj.projection.m.data();
    const int64_t width = int64_t(surface.xmax) - surface.xmin;
    const int64_t height = int64_t(surface.ymax) - surface.ymin;
    const float scaleS = texelScale(width / 20);
    const float scaleT = texelScale(height / 20);
    bool degenerate = false;
    mappingRows(origin, u, v, p[0] != 0 ? factor / p[0] : 0, p[5] != 0 ? factor / p[5] : 0, p[8] / factor,
        p[9] / factor, scaleS, scaleT, mapping, &degenerate);
    mappingRows(origin, u, v, p[0] != 0 ? 1 / p[0] : 0, p[5] != 0 ? 1 / p[5] : 0, p[8], p[9], 1, 1,
        gpuMapping, &degenerate);
    // Unscaled rows: both texel scales count as 1.
    texelMax[0] = degenerate ? 0 : largestTexel(scaleS);
    texelMax[1] = degenerate ? 0 : largestTexel(scaleT);
    texelOffset[0] = texelOffset[1] = 0;
}

void SurfaceTransform3D::offsetVertices(float dx, float dy)
{
    for (int32_t i = 0; i < vertexCount; ++i) {
        vertices[i].x += dx;
        vertices[i].y += dy;
    }
}

void SurfaceTransform3D::settleLayout()
{
    laidOutVertices = vertices;
    laidOutBounds = bounds;
    std::copy(mapping, mapping + 9, laidOutMapping);
    std::copy(gpuMapping, gpuMapping + 9, laidOutGpuMapping);
    texelOffset[0] = texelOffset[1] = 0;
    inTarget = TargetMap {};
}

SRECT SurfaceTransform3D::boundsIn(const TargetMap& map) const
{
    if (laidOutBounds.isEmpty())
        return laidOutBounds;
    if (map.isShift()) {
        const int64_t mx = std::lrint(map.tx), my = std::lrint(map.ty);
        return SRECT { saturateInt32(laidOutBounds.xmin + mx), saturateInt32(laidOutBounds.xmax + mx),
            saturateInt32(laidOutBounds.ymin + my), saturateInt32(laidOutBounds.ymax + my) };
    }
    // The polygon where it has one, else the bounds' corners.
    const SRECT& b = laidOutBounds;
    double xs[kMaxVertices], ys[kMaxVertices];
    int32_t count = vertexCount;
    if (count >= 3) {
        for (int32_t i = 0; i < count; ++i) {
            xs[i] = laidOutVertices[i].x;
            ys[i] = laidOutVertices[i].y;
        }
    } else {
        count = 4;
        const double cx[4] = { double(b.xmin), double(b.xmax), double(b.xmax), double(b.xmin) };
        const double cy[4] = { double(b.ymin), double(b.ymin), double(b.ymax), double(b.ymax) };
        std::copy(cx, cx + 4, xs);
        std::copy(cy, cy + 4, ys);
    }
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int32_t i = 0; i < count; ++i) {
        const double x = map.a * xs[i] + map.c * ys[i] + map.tx;
        const double y = map.b * xs[i] + map.d * ys[i] + map.ty;
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    const int32_t factor = projection ? std::max(1, int32_t(projection->rasterFactor)) : 1;
    return SRECT { roundToGrid(float(minX), factor, false), roundToGrid(float(maxX), factor, true),
        roundToGrid(float(minY), factor, false), roundToGrid(float(maxY), factor, true) };
}

void SurfaceTransform3D::placeInTarget(const TargetMap& map)
{
    if (map == inTarget)
        return;
    inTarget = map;
    bounds = boundsIn(map);
    const float factor = projection && projection->rasterFactor > 0 ? projection->rasterFactor : 1;
    if (map.isShift()) {
        for (int32_t i = 0; i < vertexCount; ++i) {
            vertices[i] = laidOutVertices[i];
            vertices[i].x += float(map.tx);
            vertices[i].y += float(map.ty);
        }
        std::copy(laidOutMapping, laidOutMapping + 9, mapping);
        std::copy(laidOutGpuMapping, laidOutGpuMapping + 9, gpuMapping);
        // The mapping rows are in root raster positions: a pixel of the
        // target is found there by adding the shift back (pixels).
        texelOffset[0] = float(-map.tx / factor);
        texelOffset[1] = float(-map.ty / factor);
        return;
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        const ProjectedVertex& v = laidOutVertices[i];
        vertices[i] = v;
        vertices[i].x = float(map.a * v.x + map.c * v.y + map.tx);
        vertices[i].y = float(map.b * v.x + map.d * v.y + map.ty);
    }
    // The rows are over root raster positions: a position of the target is
    // taken back there first, through the map's inverse (in pixels for the
    // software rows, raster units for the GPU's).
    const double det = map.a * map.d - map.b * map.c;
    const double ia = map.d / det, ib = -map.b / det, ic = -map.c / det, id = map.a / det;
    const double itx = (map.c * map.ty - map.d * map.tx) / det;
    const double ity = (map.b * map.tx - map.a * map.ty) / det;
    const auto compose = [&](const float* from, float* to, double unit) {
        for (int32_t row = 0; row < 3; ++row) {
            const double r0 = from[3 * row], r1 = from[3 * row + 1], r2 = from[3 * row + 2];
            to[3 * row] = float(r0 * ia + r1 * ib);
            to[3 * row + 1] = float(r0 * ic + r1 * id);
            to[3 * row + 2] = float((r0 * itx + r1 * ity) / unit + r2);
        }
    };
    compose(laidOutMapping, mapping, factor);
    compose(laidOutGpuMapping, gpuMapping, 1);
    texelOffset[0] = texelOffset[1] = 0;
}

RasterPoint projectPointToRaster(
    const Matrix3D& world, float x, float y, float z, const PerspectiveProjection* projection)
{
    Vector4 p = world.transform(x, y, z, 1);
    if (projection)
        p = projection->projection.transform(p.x, p.y, p.z, p.w);
    if (p.w != 0)
        p = { p.x / p.w, p.y / p.w, p.z / p.w, 1 };
    const auto whole
        = [](float v) { return int32_t(std::lrint(std::clamp(double(v), -2147483648.0, 2147483647.0))); };
    return { whole(p.x), whole(p.y), whole(p.z) };
}

bool unprojectGlobalPoint(
    const Matrix3D& world, const PerspectiveProjection& projection, double x, double y, double out[3])
{
    // The eye ray through the point: the direction (dx, dy, 1) that P takes
    // to the raster position, the stage's view included (P has no
    // translation column and w = z, so the depth-1 plane is a 2 x 2 map).
    const float* p = projection.projection.m.data();
    const double rx = x * projection.rasterFactor - p[8];
    const double ry = y * projection.rasterFactor - p[9];
    const double det = double(p[0]) * p[5] - double(p[4]) * p[1];
    if (det == 0)
        return false;
    Vector4 d { float((rx * p[5] - ry * p[4]) / det), float((ry * p[0] - rx * p[1]) / det), 1, 0 };
    const float dl = std::sqrt(dot3(d, d));
    if (dl == 0)
        return false;
    d = { d.x / dl, d.y / dl, d.z / dl, 0 };
    // The node's plane: its origin and the images of two local axes.
    const Vector4 o = world.transform(0, 0, 0, 1);
    const Vector4 ax = minus(world.transform(20, 0, 0, 1), o);
    const Vector4 ay = minus(world.transform(0, 20, 0, 1), o);
    Vector4 normal = cross(ax, ay);
    const float nl = std::sqrt(dot3(normal, normal));
    if (nl == 0)
        return false;
    normal = { normal.x / nl, normal.y / nl, normal.z / nl, 0 };
    const float dn = dot3(d, normal);
    if (dn == 0)
        return false;
    const float lambda = dot3(o, normal) / dn;
    Matrix3D inverse = world;
    if (!inverse.invert())
        return false;
    const Vector4 local = inverse.transform(lambda * d.x, lambda * d.y, lambda * d.z, 1);
    out[0] = local.x / 20.0;
    out[1] = local.y / 20.0;
    out[2] = local.z / 20.0;
    return true;
}
