// render/software/surfaces/cached/TargetGeometry.cpp
#include "render/software/surfaces/cached/TargetGeometry.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/SurfaceUnits.h"

#include <algorithm>
#include <cmath>

namespace {

// A target with no player counts as version 43, so the branch for versions up to 8 in
// setContentMatrix is never taken for it.
int contentVersionOfTarget(const RenderTarget* target)
{
    CorePlayer* player = target->player();
    return player ? player->currentQMVVersion() : 43;
}

} // namespace

// The step must be a power of two, since the mask clears low bits. With step 4, an xmin of -5
// becomes -8 and an xmax of 5 becomes 8. An empty rectangle is left as it is.
void snapRectOutward(SRECT* rect, int32_t step)
{
    if (rect->isEmpty())
        return;
    // Two's-complement masks on unsigned words: -step rounds toward minus
    // infinity for negative edges too.
    const uint32_t mask = ~(uint32_t(step) - 1);
    rect->xmin = int32_t(uint32_t(rect->xmin) & mask);
    rect->ymin = int32_t(uint32_t(rect->ymin) & mask);
    // Adding step - 1 before masking rounds the far edges up, while an edge already on a multiple
    // stays put: 8 + 3 = 11 masks back to 8.
    rect->xmax = int32_t((uint32_t(rect->xmax) + uint32_t(step) - 1) & mask);
    rect->ymax = int32_t((uint32_t(rect->ymax) + uint32_t(step) - 1) & mask);
}

// On return bounds is in the space m maps into, grown by the filters, while the state's
// contentBounds and filteredBounds are relative to m's translation. False means a filter refused
// its rectangle; the state has been written by then.
bool setContentMatrix(RenderTarget* target, const MATRIX& m, SRECT* bounds, bool outset)
{
    CachedSurfaceState& state = cachedState(target);
    const int32_t scale = target->rasterScale();
    const uint32_t requested = target->requestedReasons;
    // 1. The content matrix starts as the node's.
    state.contentMatrix = m;
    // 2.-4. The content bounds, from the scroll rectangle or the background.
    if (requested & RenderTarget::kScrollRect) {
        const int32_t w = target->scrollRect.width;
        const int32_t h = target->scrollRect.height;
        SRECT r;
        // A negative width or height still gives an ordered rectangle: -100 becomes -100..0.
        r.xmin = std::min(w, 0);
        r.xmax = std::max(w, 0);
        r.ymin = std::min(h, 0);
        r.ymax = std::max(h, 0);
        state.scrollWindow = r;
        m.transformRect(r, &state.contentBounds);
        *bounds = state.contentBounds;
    } else if ((requested & 0xc) == RenderTarget::kOpaqueBackground && m.isRotatedOrSkewed()) {
        // In this case bounds comes in untransformed, so it must be kept here before the mapped
        // rectangle overwrites it.
        state.scrollWindow = *bounds;
        m.transformRect(*bounds, &state.contentBounds);
        *bounds = state.contentBounds;
    } else {
        state.scrollWindow.setEmpty();
        // Here bounds is taken as already mapped by m, which is why it is not transformed again.
        state.contentBounds = *bounds;
    }
    // 5. The bounds relative to the translation, in 64 bits: a translation
    // near the int32 edges must not wrap.
    SRECT& cb = state.contentBounds;
    bool zero = cb.isEmpty();
    if (!zero) {
        const int64_t xmin = int64_t(cb.xmin) - m.tx, xmax = int64_t(cb.xmax) - m.tx;
        const int64_t ymin = int64_t(cb.ymin) - m.ty, ymax = int64_t(cb.ymax) - m.ty;
        // Emptiness is judged on the 64-bit differences, before they are clamped.
        zero = xmin >= xmax || ymin >= ymax;
        cb.xmin = saturateInt32(xmin);
        cb.xmax = saturateInt32(xmax);
        cb.ymin = saturateInt32(ymin);
        cb.ymax = saturateInt32(ymax);
    }
    if (zero) {
        cb = SRECT { 0, 0, 0, 0 };
    } else if (outset) {
        // 6. Grow by two pixels on each side.
        rectInset(&cb, -2 * scale);
        if (cb.isEmpty())
            cb = SRECT { 0, 0, 0, 0 };
    } else {
        snapRectOutward(&cb, scale);
        // The extra units push the far edges past the pixel boundary: at scale 4 an xmax of 8
        // becomes 11, which unitsToPixels rounds up to 3 pixels instead of 2.
        if (contentVersionOfTarget(target) <= 8) {
            cb.xmax += scale - 1;
            cb.ymax += scale - 1;
        }
    }
    // 7. The content matrix moves the bounds to the origin.
    state.contentMatrix.tx = -cb.xmin;
    state.contentMatrix.ty = -cb.ymin;
    state.filteredBounds = cb;
    // 8. Grow both bounds by the filters' reach.
    if (state.filterCount() > 0 && cb.xmax > cb.xmin && cb.ymax > cb.ymin) {
        // The rectangles are in raster units, so the filters' scale is the view scale times the
        // raster scale.
        double s[2];
        getViewScale(target, s);
        if (!growByFilters(state.filters, bounds, s[0] * scale, s[1] * scale))
            return false;
        // A refusal here leaves bounds already grown.
        if (!growByFilters(state.filters, &state.filteredBounds, s[0] * scale, s[1] * scale))
            return false;
    }
    return true;
}

namespace {

struct Affine {
    double a, b, c, d, tx, ty;
};

Affine affineOf(const MATRIX& m)
{
    return Affine { m.getA(), m.getB(), m.getC(), m.getD(), double(m.tx), double(m.ty) };
}

// The translation is rounded to a whole number and clamped to int32; the form is taken from
// formOf.
MATRIX matrixOf(const Affine& f, const MATRIX& formOf)
{
    MATRIX out;
    out.form = formOf.form;
    const auto whole = [](double v) { return saturateDoubleToInt32(std::nearbyint(v)); };
    out.set(whole(f.tx), whole(f.ty), f.a, f.b, f.c, f.d);
    return out;
}

} // namespace

MATRIX cacheMatrixToSurface(const RenderTarget* target, const MATRIX& cacheMatrix)
{
    double view[2];
    getViewScale(target, view);
    // The lower limit of 1 keeps a raster scale of zero from collapsing the matrix. At scale 4 and
    // view scale 1 the factor is 0.2, so a translation of 100 becomes 20.
    const double k = double(std::max(target->rasterScale(), 1)) / 20;
    const double sx = view[0] * k, sy = view[1] * k;
    Affine f = affineOf(cacheMatrix);
    f = Affine { f.a * sx, f.b * sy, f.c * sx, f.d * sy, f.tx * sx, f.ty * sy };
    return matrixOf(f, cacheMatrix);
}

// The result applies first, then then, and has the form of then. A translation of 10 followed by a
// doubling with translation 5 gives 25.
MATRIX concatInDouble(const MATRIX& first, const MATRIX& then)
{
    const Affine p = affineOf(first), q = affineOf(then);
    // x' = q(p(x)).
    const Affine r { q.a * p.a + q.c * p.b, q.b * p.a + q.d * p.b, q.a * p.c + q.c * p.d,
        q.b * p.c + q.d * p.d, q.a * p.tx + q.c * p.ty + q.tx, q.b * p.tx + q.d * p.ty + q.ty };
    return matrixOf(r, then);
}

// A zero or non-finite determinant returns false with out reset in m's form. The two must be
// different objects, because that path clears out before reading m.
bool invertInDouble(const MATRIX& m, MATRIX* out)
{
    const Affine f = affineOf(m);
    const double det = f.a * f.d - f.b * f.c;
    if (det == 0 || !std::isfinite(det)) {
        *out = MATRIX {};
        out->form = m.form;
        if (m.isFloat())
            out->set(0, 0, 1, 0, 0, 1);
        return false;
    }
    // Doubling with a translation of 10 inverts to a factor of 0.5 and a translation of -5.
    const Affine r { f.d / det, -f.b / det, -f.c / det, f.a / det, (f.c * f.ty - f.d * f.tx) / det,
        (f.b * f.tx - f.a * f.ty) / det };
    *out = matrixOf(r, m);
    return true;
}

void getViewScale(const RenderTarget* target, double out[2])
{
    out[0] = out[1] = 1;
    // While the raster is claimed the view scale stays 1 on both axes, whatever the display list
    // holds.
    if (ScanlineRasterizer* raster = target->raster(); raster && raster->claimed())
        return;
    const DisplayList* list = target->owner();
    if (!list && target->player())
        list = target->player()->mainDisplayList();
    if (list)
        list->getViewScale(out);
}

// Two rectangles pass through the list together: rect, the part of interest, and srcBounds, the
// whole source. Both are written back only after the last filter, so a refusal leaves them
// untouched.
bool growByFiltersWithin(
    const FilterList& filters, SRECT* rect, SRECT* srcBounds, double scaleX, double scaleY)
{
    if (rect->isEmpty())
        return true;
    const FilterScale scale { scaleX, scaleY };
    SurfaceRect r = toSurfaceRect(*rect);
    SurfaceRect whole = toSurfaceRect(*srcBounds);
    for (ListedFilter* f = filters.first(); f; f = f->nextFilter) {
        const auto* filter = static_cast<const SBitmapFilter*>(f);
        SurfaceRect grown;
        if (!filter->generateRect(whole, r, &grown, 1, scale))
            return false;
        // The part had to be grown first, against the whole this filter reads; the next filter
        // then reads this one's output, so the whole grows too.
        SurfaceRect wholeGrown;
        if (!filter->generateRect(whole, whole, &wholeGrown, 1, scale))
            return false;
        r = grown;
        whole = wholeGrown;
    }
    *rect = toSRECT(r);
    *srcBounds = toSRECT(whole);
    return true;
}

// The rectangle serves as its own whole source, and the grown copy of that source is dropped.
bool growByFilters(const FilterList& filters, SRECT* rect, double scaleX, double scaleY)
{
    SRECT whole = *rect;
    return growByFiltersWithin(filters, rect, &whole, scaleX, scaleY);
}
