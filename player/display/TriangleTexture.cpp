// player/display/TriangleTexture.cpp
#include "player/display/TriangleTexture.h"

#include <algorithm>
#include <cmath>

namespace {

// The affine function f(x, y) = ax + by + c through three points.
struct Plane {
    double a = 0, b = 0, c = 0;
};

// Solves by Cramer's rule on differences from corner 0. The determinant is twice the signed area,
// so corners on one line give 0 and fail. For (0,0), (10,0), (0,10) with values 0, 1, 0 it is 100,
// giving a = 0.1, b = 0, c = 0.
bool solvePlane(const double x[3], const double y[3], const double f[3], Plane* out)
{
    const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (det == 0 || !std::isfinite(det))
        return false;
    out->a = ((f[1] - f[0]) * (y[2] - y[0]) - (f[2] - f[0]) * (y[1] - y[0])) / det;
    out->b = ((x[1] - x[0]) * (f[2] - f[0]) - (x[2] - x[0]) * (f[1] - f[0])) / det;
    out->c = f[0] - out->a * x[0] - out->b * y[0];
    return std::isfinite(out->a) && std::isfinite(out->b) && std::isfinite(out->c);
}

bool storeRow(const Plane& p, float row[3])
{
    const double values[3] = { p.a, p.b, p.c };
    for (int i = 0; i < 3; ++i) {
        // Written as a negated comparison so that NaN fails too; the limit lies below the largest
        // float, so the cast cannot overflow.
        if (!(std::fabs(values[i]) < 3.0e38))
            return false;
        row[i] = float(values[i]);
    }
    return true;
}

// a * p + b * q.
Plane combine(double a, const Plane& p, double b, const Plane& q)
{
    return Plane { a * p.a + b * q.a, a * p.b + b * q.b, a * p.c + b * q.c };
}

} // namespace

// u and v are not affine across a triangle in perspective, but u*t, v*t and t are. Each gets its
// own plane, and dividing rows 0 and 1 by row 2 at a pixel recovers the texture position. On
// false, out may be partly written.
bool perspectiveMapping(const TriangleTexture& triangle, int32_t scale, int32_t width, int32_t height,
    bool repeat, PerspectiveMapping* out)
{
    if (width <= 0 || height <= 0)
        return false;
    // A scale of zero or less counts as 1, which also avoids dividing by zero.
    const double s = scale > 0 ? scale : 1;
    double x[3], y[3], ut[3], vt[3], t[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = double(triangle.corners[k].x) / s;
        y[k] = double(triangle.corners[k].y) / s;
        t[k] = triangle.uvt[k][2];
        ut[k] = double(triangle.uvt[k][0]) * t[k];
        vt[k] = double(triangle.uvt[k][1]) * t[k];
    }
    Plane u, v, w;
    if (!solvePlane(x, y, ut, &u) || !solvePlane(x, y, vt, &v) || !solvePlane(x, y, t, &w))
        return false;
    // In 16.16, texel centres on whole values: half a texel back.
    constexpr double kOne = 65536.0;
    // A bitmap with a side of 0x7FFF or more is clamped even when repeat is asked for.
    const bool wraps = repeat && width < 0x7FFF && height < 0x7FFF;
    Plane rowU, rowV;
    if (wraps) {
        // Texture coordinates of the unit square, repeating.
        rowU = combine(kOne, u, -kOne * 0.5 / width, w);
        rowV = combine(kOne, v, -kOne * 0.5 / height, w);
        out->sizeU = width;
        out->sizeV = height;
    } else {
        // Source pixels, clamped to the last texel's centre.
        rowU = combine(kOne * width, u, -kOne * 0.5, w);
        // The half texel is multiplied by w because the row is later divided by w. At width 64, u
        // = 1 comes out as 64 - 0.5 = 63.5 texels, or 4161536.
        rowV = combine(kOne * height, v, -kOne * 0.5, w);
        // Here the size is the last texel in 16.16, unlike the plain count when wrapping: 64 gives
        // 63 << 16. The shift is done in 64 bits and capped, which takes effect from 32769 texels.
        out->sizeU = int32_t(std::min<int64_t>(int64_t(width - 1) << 16, INT32_MAX));
        out->sizeV = int32_t(std::min<int64_t>(int64_t(height - 1) << 16, INT32_MAX));
    }
    if (!storeRow(rowU, out->rows[0]) || !storeRow(rowV, out->rows[1]) || !storeRow(w, out->rows[2]))
        return false;
    out->xOffset = 0.5f;
    out->yOffset = 0.5f;
    return true;
}

// Goes the other way, from bitmap pixels to the corners, and ignores the third uvt value, so the
// result is purely affine. Texture points on one line, or a zero width or height, make it fail.
bool bitmapToCorners(const TriangleTexture& triangle, int32_t width, int32_t height, MATRIX* out)
{
    double u[3], v[3], x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = double(triangle.uvt[k][0]) * width;
        v[k] = double(triangle.uvt[k][1]) * height;
        x[k] = triangle.corners[k].x;
        y[k] = triangle.corners[k].y;
    }
    // x = a u + c v + tx and y = b u + d v + ty.
    Plane px, py;
    if (!solvePlane(u, v, x, &px) || !solvePlane(u, v, y, &py))
        return false;
    const double values[4] = { px.a, py.a, px.b, py.b };
    for (double value : values)
        if (!(std::fabs(value) < 3.0e38))
            return false;
    // The four scale terms are stored as float words, as the form says, while the translation is
    // rounded to whole units and saturated. Width 100 spread over 2000 units gives a = 20.
    MATRIX m;
    m.form = MATRIX::kFloat;
    m.a = MATRIX::floatWord(float(px.a));
    m.b = MATRIX::floatWord(float(py.a));
    m.c = MATRIX::floatWord(float(px.b));
    m.d = MATRIX::floatWord(float(py.b));
    m.tx = saturateDoubleToInt32(std::nearbyint(px.c));
    m.ty = saturateDoubleToInt32(std::nearbyint(py.c));
    *out = m;
    return true;
}
