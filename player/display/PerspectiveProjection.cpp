// player/display/PerspectiveProjection.cpp
#include "player/display/PerspectiveProjection.h"

#include <cmath>

// The field defaults already hold the centre of this viewport: 10000 twips at factor 4 give a half
// size of 4 * 10000 / 40 = 1000, equal to centreRasterX. The result is left computed.
PerspectiveProjection PerspectiveProjection::unboundDefault()
{
    PerspectiveProjection r;
    r.recompute(kDefaultViewportTwips, kDefaultViewportTwips, kDefaultRasterFactor, MATRIX::identity());
    return r;
}

PerspectiveProjection PerspectiveProjection::copyOf(
    const PerspectiveProjection* source, const MATRIX& viewport)
{
    if (!source)
        return unboundDefault();
    PerspectiveProjection r = *source;
    // The copied flag may be set, and recompute would then return at once.
    r.computed = false;
    const float factor = r.rasterFactor > 0 ? r.rasterFactor : kDefaultRasterFactor;
    // The source's own viewport, back in twips.
    const auto twips = [factor](int32_t half) { return int32_t(std::lrint(double(half) * 2 / factor * 20)); };
    // Inverts the half-size formula of recompute: 1000 at factor 4 becomes 1000 * 2 / 4 * 20 =
    // 10000 twips.
    r.recompute(twips(r.halfWidth), twips(r.halfHeight), factor, viewport);
    r.computed = false;
    return r;
}

PerspectiveProjection PerspectiveProjection::forMovieRoot(
    double degrees, float factor, const SRECT& stage, const MATRIX& viewport)
{
    PerspectiveProjection r;
    r.fieldOfView = degrees * kDegreesToRadians;
    r.rasterFactor = factor;
    // Widened before subtracting, since the difference of two 32-bit edges can overflow.
    const int64_t width = stage.isEmpty() ? 0 : int64_t(stage.xmax) - stage.xmin;
    const int64_t height = stage.isEmpty() ? 0 : int64_t(stage.ymax) - stage.ymin;
    // Twips to pixels, then half: a width of 11000 gives 275. Only the stage's size counts, not
    // its origin.
    r.centreX = float(double(width) / 40);
    r.centreY = float(double(height) / 40);
    r.centreRasterX = r.centreX * factor;
    r.centreRasterY = r.centreY * factor;
    // The raster centre must be set by now, because recompute builds it into the matrix.
    r.recompute(int32_t(width), int32_t(height), factor, viewport);
    r.nearestDepth = r.farthestDepth = 0;
    return r;
}

void PerspectiveProjection::recompute(
    int32_t widthTwips, int32_t heightTwips, float factor, const MATRIX& viewport)
{
    if (computed)
        return;
    // Whole raster units, in 64 bits: a wide stage at factor 16 passes 2^31.
    const int64_t k = int64_t(factor);
    halfWidth = int32_t(k * widthTwips / 40);
    halfHeight = int32_t(k * heightTwips / 40);

    const float f = float(std::cos(fieldOfView / 2) / std::sin(fieldOfView / 2));
    Matrix3D p;
    p.m = {};
    // Multiplying f by halfWidth / halfHeight here cancels the later scaling by halfHeight, so
    // both axes share one focal length.
    p.m[0] = f;
    // A zero-height viewport keeps y unscaled rather than infinite.
    p.m[5] = halfHeight != 0 ? f * float(halfWidth) / float(halfHeight) : f;
    p.m[10] = 1;
    // Copies z into w, so the homogeneous divide yields x / z and y / z.
    p.m[11] = 1;
    focalLength = f * float(halfWidth);
    scaleOnly = p;
    rasterFactor = factor;

    // N: scale(hw, hh) then the viewport, with its translation moved so that
    // the origin of normalised coordinates lands on the projection centre.
    MATRIX halfScale;
    halfScale.form = MATRIX::kFloat;
    halfScale.a = MATRIX::floatWord(float(halfWidth));
    halfScale.b = halfScale.c = MATRIX::floatWord(0);
    halfScale.d = MATRIX::floatWord(float(halfHeight));
    Matrix3D n = Matrix3D::multiply(Matrix3D::fromMatrix(viewport, 1), Matrix3D::fromMatrix(halfScale, 1));
    const float ux = halfWidth != 0 ? centreRasterX / float(halfWidth) : 0;
    const float uy = halfHeight != 0 ? centreRasterY / float(halfHeight) : 0;
    // Being multiplied by w = z, this offset survives the divide unchanged at every depth.
    for (int32_t row = 0; row < 4; ++row)
        n.m[12 + row] += ux * n.m[row] + uy * n.m[4 + row];
    projection = Matrix3D::multiply(n, p);
    scaleOnly = Matrix3D::multiply(Matrix3D::fromMatrix(halfScale, 1), scaleOnly);
    computed = true;
}
