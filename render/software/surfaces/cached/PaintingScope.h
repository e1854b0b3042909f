// render/software/surfaces/cached/PaintingScope.h
//
// What painting a cached surface holds while it works, in software and on
// the GPU alike: the painting flag (the bitmap cache keeps the target's
// surfaces meanwhile), the touch that keeps a surface's cache item recent,
// and the content version the painting rules depend on.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/display/RenderTarget.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/RenderTargetCacheItem.h"

// Sets painting for a scope: the bitmap cache keeps the surfaces.
class PaintingScope {
public:
    explicit PaintingScope(CachedSurfaceState& state)
        : m_state(state)
        , m_was(state.painting)
    {
        state.painting = true;
    }
    ~PaintingScope() { m_state.painting = m_was; }
    PaintingScope(const PaintingScope&) = delete;
    PaintingScope& operator=(const PaintingScope&) = delete;

private:
    CachedSurfaceState& m_state;
    bool m_was;
};

inline void touch(RenderTargetCacheItem* item)
{
    if (item)
        item->touch();
}

// The content version in force for the target (the newest without a
// player). In SurfacePainting.cpp: the player's answer is out of line
// already, and those who paint need not read the player's class.
int contentVersionOf(const RenderTarget* target);

// Where the content sits inside a surface pixel under the node's matrix m
// (raster units, 0 to scale - 1 on each axis): the translation onto the
// surface's origin keeps whole pixels, so this is what distinguishes two
// paints of the same content.
inline SPOINT contentPhase(const CachedSurfaceState& state, const MATRIX& m, int32_t scale)
{
    return SPOINT { int32_t(int64_t(m.tx) + state.childMatrix.tx) & (scale - 1),
        int32_t(int64_t(m.ty) + state.childMatrix.ty) & (scale - 1) };
}

// The matrix the subtree is painted into the surface with, from the node's
// matrix m into the parent: moved onto the surface's origin (or the
// surface's own space under a cacheAsBitmapMatrix). A surface rebuilt after
// an eviction keeps the sub-pixel phase it had; otherwise the phase is
// recorded (one in a space of its own has none: its matrix stays).
inline MATRIX surfaceMatrix(CachedSurfaceState& state, const MATRIX& m, int32_t scale)
{
    if (state.throughCacheMatrix)
        return state.cacheChildMatrix;
    MATRIX out = m;
    out.tx = saturateInt32(int64_t(m.tx) + state.childMatrix.tx);
    out.ty = saturateInt32(int64_t(m.ty) + state.childMatrix.ty);
    const int32_t whole = ~(scale - 1);
    if (state.evicted) {
        out.tx = (out.tx & whole) + state.subpixelPhase[0];
        out.ty = (out.ty & whole) + state.subpixelPhase[1];
    } else {
        const SPOINT phase = contentPhase(state, m, scale);
        state.subpixelPhase[0] = phase.x;
        state.subpixelPhase[1] = phase.y;
    }
    return out;
}
