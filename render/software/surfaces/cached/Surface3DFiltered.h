// render/software/surfaces/cached/Surface3DFiltered.h
//
// A filtered 3D node drawn through its projection (no 3D children, so no
// chain to flatten) filters its own surface: its content and 2D
// descendants are painted as always, the filters run over that surface in
// its own space into a larger one (the content with the filters' reach
// around it), and the larger one is what the projected polygon draws. The
// halo then turns with the card; the layout lays the polygon out for the
// filtered surface and keeps the hit bounds on the content.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>

class IGPUCompositing;
class PixelSurface;
class SObject;
class SurfaceTransform3D;

// Whether node filters its own 3D surface: a 3D node with filters, not
// suspended, with no 3D child, whose filtered surface never failed to be
// made.
bool filtersOwn3DSurface(const SObject* node);
// The layout's question (CachedSurfaceHooks::filterRoom3D): rect, the
// rectangle node's content is painted in, grows by the filters' reach in
// the surface's own pixels.
bool filterRoom3D(const SObject* node, SRECT* rect);

// Runs node's filters over content (the painted content of record's
// contentRect) into *filtered, made or made again at the size of record's
// surfaceRect. False when no filtered surface could be had; a failed
// allocation is noted in node's cached state and not tried again.
bool filter3DSurface(SObject* node, const SurfaceTransform3D& record, PixelSurface* content,
    std::unique_ptr<PixelSurface>* filtered);
// The same on the GPU, through g, from and into GPU surfaces.
bool filter3DSurfaceGPU(SObject* node, const SurfaceTransform3D& record, IGPUCompositing* g,
    PixelSurface* content, std::unique_ptr<PixelSurface>* filtered);
