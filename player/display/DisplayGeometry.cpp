// player/display/DisplayGeometry.cpp
#include "player/display/DisplayGeometry.h"

#include <algorithm>
#include <cmath>

int32_t saturateInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t saturateDoubleToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

namespace {

// (m * v) / 65536 with the product in 64 bits; an arithmetic shift rounds
// toward minus infinity, as the fixed-point transform always has.
int64_t fixedProduct(int32_t m, int32_t v)
{
    return (int64_t(m) * int64_t(v)) >> 16;
}

} // namespace

SPOINT MATRIX::transform(SPOINT p) const
{
    SPOINT out;
    out.x = saturateInt32(fixedProduct(a, p.x) + fixedProduct(c, p.y) + tx);
    out.y = saturateInt32(fixedProduct(b, p.x) + fixedProduct(d, p.y) + ty);
    return out;
}

MATRIX MATRIX::after(const MATRIX& first) const
{
    MATRIX out;
    out.a = saturateInt32(fixedProduct(a, first.a) + fixedProduct(c, first.b));
    out.b = saturateInt32(fixedProduct(b, first.a) + fixedProduct(d, first.b));
    out.c = saturateInt32(fixedProduct(a, first.c) + fixedProduct(c, first.d));
    out.d = saturateInt32(fixedProduct(b, first.c) + fixedProduct(d, first.d));
    const SPOINT t = transform(SPOINT { first.tx, first.ty });
    out.tx = t.x;
    out.ty = t.y;
    return out;
}

bool MATRIX::invert(MATRIX* out) const
{
    // In doubles: the 16.16 determinant of a small scale is below one unit.
    const double fa = a / 65536.0, fb = b / 65536.0, fc = c / 65536.0, fd = d / 65536.0;
    const double det = fa * fd - fb * fc;
    if (det == 0 || !std::isfinite(det))
        return false;
    const double ia = fd / det, ib = -fb / det, ic = -fc / det, id = fa / det;
    MATRIX inverse;
    inverse.a = saturateDoubleToInt32(std::round(ia * 65536.0));
    inverse.b = saturateDoubleToInt32(std::round(ib * 65536.0));
    inverse.c = saturateDoubleToInt32(std::round(ic * 65536.0));
    inverse.d = saturateDoubleToInt32(std::round(id * 65536.0));
    inverse.tx = saturateDoubleToInt32(std::round(-(ia * tx + ic * ty)));
    inverse.ty = saturateDoubleToInt32(std::round(-(ib * tx + id * ty)));
    *out = inverse;
    return true;
}

SRECT MATRIX::transformRect(const SRECT& r) const
{
    if (r.isEmpty())
        return r;
    const SPOINT corners[4] = { transform({ r.xmin, r.ymin }), transform({ r.xmax, r.ymin }),
        transform({ r.xmin, r.ymax }), transform({ r.xmax, r.ymax }) };
    SRECT out { corners[0].x, corners[0].x, corners[0].y, corners[0].y };
    for (const SPOINT& p : corners) {
        out.xmin = std::min(out.xmin, p.x);
        out.xmax = std::max(out.xmax, p.x);
        out.ymin = std::min(out.ymin, p.y);
        out.ymax = std::max(out.ymax, p.y);
    }
    return out;
}

int32_t vectorLength(int32_t dx, int32_t dy)
{
    return saturateDoubleToInt32(std::round(std::hypot(double(dx), double(dy))));
}
