// render/software/surfaces/cached/Surface3DChainPlacement.cpp
//
// Where a 3D chain lies in the target it draws into: the layout places
// every chain in the list's root raster, and the chain's top maps it into
// a cached ancestor's surface, a scroll window or a flat surface.
#include "render/software/surfaces/cached/Surface3DDrawing.h"

#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/Surface3DFlattened.h"
#include "render/software/surfaces/cached/Surface3DPixels.h"
#include "render/software/surfaces/cached/TargetGeometry.h"

#include <algorithm>
#include <cmath>

using namespace surface3d;

namespace {

// The layout places every chain in the list's root raster, but a chain
// under a cached ancestor draws into that ancestor's surface, and one under
// a scroll window is moved by it: the chain's top finds where its target
// lies from what its state (the calc or draw pass's matrix for it) makes of
// the placement the layout started from; the nodes below it share their
// top's map. A surface with a cacheAsBitmapMatrix has a space of its own,
// turned or scaled against the root; any other target only shifts it.
// False when m or the placement cannot be inverted.
bool targetMapFromRoot(const SurfaceTransform3D* record, const MATRIX& m, SurfaceTransform3D::TargetMap* map)
{
    const MATRIX& p = record->placement;
    const auto same
        = [](double x, double y) { return std::fabs(x - y) <= 1e-4 * std::max(1.0, std::fabs(y)); };
    if (same(m.getA(), p.getA()) && same(m.getB(), p.getB()) && same(m.getC(), p.getC())
        && same(m.getD(), p.getD())) {
        *map = SurfaceTransform3D::TargetMap {};
        map->tx = double(int64_t(m.tx) - p.tx);
        map->ty = double(int64_t(m.ty) - p.ty);
        return true;
    }
    // map = m after the placement's inverse.
    const double pa = p.getA(), pb = p.getB(), pc = p.getC(), pd = p.getD();
    const double det = pa * pd - pb * pc;
    if (det == 0 || !std::isfinite(det))
        return false;
    const double ia = pd / det, ib = -pb / det, ic = -pc / det, id = pa / det;
    const double itx = (pc * p.ty - pd * p.tx) / det, ity = (pb * p.tx - pa * p.ty) / det;
    const double ma = m.getA(), mb = m.getB(), mc = m.getC(), md = m.getD();
    const SurfaceTransform3D::TargetMap r { ma * ia + mc * ib, mb * ia + md * ib, ma * ic + mc * id,
        mb * ic + md * id, ma * itx + mc * ity + m.tx, mb * itx + md * ity + m.ty };
    const double mapDet = r.a * r.d - r.b * r.c;
    if (mapDet == 0 || !std::isfinite(mapDet) || !std::isfinite(r.tx) || !std::isfinite(r.ty))
        return false;
    *map = r;
    return true;
}

void uniteChainBounds(const SObject* node, const SurfaceTransform3D::TargetMap& map, SRECT* out)
{
    const SurfaceTransform3D* record = node->transform3D();
    if (record->vertexCount >= 3) {
        const SRECT b = record->boundsIn(map);
        if (!b.isEmpty())
            rectUnion(out, *out, b);
    }
    // 2D children lie in the node's surface, inside its polygon.
    for (const SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (!child->is3DActive() || !child->transform3D()->laidOut)
            continue;
        if (!flattens3DChain(child)) {
            uniteChainBounds(child, map, out);
            continue;
        }
        // A child flattening its own chain draws its flat surface: its
        // pictures with its filters' reach around them.
        SRECT flat;
        uniteChainBounds(child, map, &flat);
        double s[2];
        getViewScale(child->ownTarget(), s);
        const double scale = rasterFactorOf(child->transform3D());
        if (!flat.isEmpty()
            && growByFilters(findCachedState(child->ownTarget())->filters, &flat, s[0] * scale, s[1] * scale))
            rectUnion(out, *out, flat);
        else
            uniteChainBounds(child, map, out);
    }
}

} // namespace

namespace surface3d {

RenderTarget* targetOfChain(SObject* node)
{
    for (SObject* at = node;; at = at->parent()) {
        if (flatInUse(at))
            return at->ownTarget();
        if (!at->parent() || !at->parent()->is3DActive())
            return at->renderTarget();
    }
}

bool below3DNode(const SObject* node)
{
    return node->parent() && node->parent()->is3DActive() && node->parent()->transform3D()->laidOut;
}

MATRIX placementInChain(const SurfaceTransform3D* record, const SurfaceTransform3D::TargetMap& map)
{
    const MATRIX& p = record->placement;
    MATRIX m = p;
    if (map.isShift()) {
        m.tx = saturateInt32(int64_t(p.tx) + int64_t(map.tx));
        m.ty = saturateInt32(int64_t(p.ty) + int64_t(map.ty));
        return m;
    }
    const double pa = p.getA(), pb = p.getB(), pc = p.getC(), pd = p.getD();
    const double tx = map.a * p.tx + map.c * p.ty + map.tx, ty = map.b * p.tx + map.d * p.ty + map.ty;
    m.set(saturateInt32(int64_t(std::llround(tx))), saturateInt32(int64_t(std::llround(ty))),
        map.a * pa + map.c * pb, map.b * pa + map.d * pb, map.a * pc + map.c * pd, map.b * pc + map.d * pd);
    return m;
}

void placeChain(SObject* node, SurfaceTransform3D* record, const MATRIX& state)
{
    // A node flattening its own chain below another 3D node is placed on
    // its flat surface's origin, as state puts it, like a chain's top.
    if (below3DNode(node) && !flatInUse(node)) {
        record->placeInTarget(node->parent()->transform3D()->inTarget);
        return;
    }
    SurfaceTransform3D::TargetMap map;
    if (targetMapFromRoot(record, state, &map))
        record->placeInTarget(map);
}

} // namespace surface3d

bool laidOutChainBounds(const SObject* node, const MATRIX& m, SRECT* out)
{
    const SurfaceTransform3D* record = node->is3DActive() ? node->transform3D() : nullptr;
    SurfaceTransform3D::TargetMap map;
    if (!record || !record->laidOut || !targetMapFromRoot(record, m, &map))
        return false;
    out->setEmpty();
    uniteChainBounds(node, map, out);
    return true;
}

RenderTarget* surfaceParentTarget(SObject* node)
{
    if (node->is3DActive() && node->parent() && node->parent()->is3DActive())
        return targetOfChain(node->parent());
    return node->renderTarget();
}
