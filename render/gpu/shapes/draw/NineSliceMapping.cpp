// render/gpu/shapes/draw/NineSliceMapping.cpp
#include "render/gpu/shapes/draw/NineSliceMapping.h"

#include "player/display/Scale9Mapping.h"

#include <cmath>
#include <limits>

namespace {

SPOINTF transformed(const MATRIX& m, SPOINTF p)
{
    float f[6];
    m.toFloats(f);
    return SPOINTF { f[0] * p.x + f[2] * p.y + f[4], f[1] * p.x + f[3] * p.y + f[5] };
}

// step(edge, v): 1 from the edge on.
int32_t step(int32_t edge, float v)
{
    // A NaN coordinate compares false and counts as before the edge.
    return v >= float(edge) ? 1 : 0;
}

int32_t rounded(float v)
{
    // Saturating: a point mapped beyond 32 bits stays at the end.
    if (!(v == v))
        return 0;
    // Works in double because the largest int32 has no exact float. Under the default rounding
    // mode ties go to the even neighbour, so 2.5 gives 2.
    const double r = std::nearbyint(double(v));
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

// r grown by n on every side; one turned inside out is empty.
SRECT grown(SRECT r, int32_t n)
{
    if (r.isEmpty())
        return r;
    rectOutset(&r, n);
    if (r.xmin > r.xmax || r.ymin > r.ymax)
        r.setEmpty();
    return r;
}

} // namespace

NineSlice nineSliceOf(const Scale9Mapping& mapping)
{
    NineSlice slice;
    slice.inner = mapping.grid;
    for (int32_t i = 0; i < 9; ++i)
        slice.slices[i] = mapping.regions[i];
    slice.toRoot = mapping.postMatrix;
    slice.composite = mapping.preMatrix;
    return slice;
}

SPOINTF mapNineSlicePoint(const NineSlice& slice, SPOINTF p)
{
    const SPOINTF inner = transformed(slice.composite, p);
    // Rows count in threes and columns in ones, so the index stays within 0 to 8. With a grid of x
    // 100 to 200 and y 50 to 80, the point (150, 90) gives 3 + 3 + 1 + 0 = 7, the bottom middle
    // cell.
    const int32_t cell = 3 * step(slice.inner.ymin, inner.y) + 3 * step(slice.inner.ymax, inner.y)
        + step(slice.inner.xmin, inner.x) + step(slice.inner.xmax, inner.x);
    // The cell is chosen after composite has been applied, so its matrix must take that same
    // point; toRoot comes last.
    return transformed(slice.toRoot, transformed(slice.slices[cell], inner));
}

void nineSliceRectCorners(const NineSlice& slice, const SRECT& rect, SPOINT out[3])
{
    // Same corner order as slicedFillMapping expects from transformRectCorners, since it pairs the
    // two sets.
    const SPOINTF corners[3] = { { float(rect.xmin), float(rect.ymin) },
        { float(rect.xmax), float(rect.ymin) }, { float(rect.xmin), float(rect.ymax) } };
    for (int32_t i = 0; i < 3; ++i) {
        const SPOINTF mapped = mapNineSlicePoint(slice, corners[i]);
        out[i] = SPOINT { rounded(mapped.x), rounded(mapped.y) };
    }
}

SRECT nineSliceRectBounds(const NineSlice& slice, const SRECT& rect)
{
    SRECT box;
    box.setEmpty();
    // All four corners count here, as a rotated mapping can make any of them an extreme.
    const SPOINTF corners[4]
        = { { float(rect.xmin), float(rect.ymin) }, { float(rect.xmax), float(rect.ymin) },
              { float(rect.xmin), float(rect.ymax) }, { float(rect.xmax), float(rect.ymax) } };
    for (const SPOINTF& corner : corners) {
        const SPOINTF mapped = mapNineSlicePoint(slice, corner);
        rectExtendToPoint(&box, SPOINT { rounded(mapped.x), rounded(mapped.y) });
    }
    return box;
}

// A null result means no correction is needed or possible. Otherwise the result is out itself, so
// the caller's matrix must outlive its use.
const MATRIX* slicedFillMapping(
    const NineSlice& slice, const MATRIX& matrix, const SRECT& bounds, MATRIX* out)
{
    if (bounds.isEmpty())
        return nullptr;
    SPOINT sliced[3];
    nineSliceRectCorners(slice, bounds, sliced);
    SPOINT plain[3];
    matrix.transformRectCorners(bounds, &plain[0], &plain[1], &plain[2]);
    // Maps from the sliced placement to the plain one, the same direction as source to target in
    // slicedStrokeMapping.
    out->setTriangleMap(sliced, plain);
    return out->isIdentity() ? nullptr : out;
}

const MATRIX* slicedStrokeMapping(
    const NineSlice& slice, const MATRIX& matrix, const SRECT& bounds, float width, MATRIX* out)
{
    if (bounds.isEmpty())
        return nullptr;
    // Truncated before rounding so that halves go down: a width of 7 gives 3, where rounding 3.5
    // would give 4.
    const int32_t half = rounded(std::trunc(width * 0.5f));
    SRECT plain;
    matrix.transformRect(bounds, &plain);
    const SRECT target = grown(plain, half);
    const SRECT source = grown(nineSliceRectBounds(slice, bounds), half);
    // Either box may be empty after growing, and then there is no rectangle to scale from or to.
    if (target.isEmpty() || source.isEmpty())
        return nullptr;
    out->setRectToRect(source, target, nullptr);
    return out->isIdentity() ? nullptr : out;
}
