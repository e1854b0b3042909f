// render/gpu/device/display/RootSurfaceReadback.h
//
// RootSurfaceReadback: the face of a GL root surface that can read its
// pixels back into a CPU surface of the same size (whole surface, rows
// top-down). snapshotRootSurface copies through it; a root surface
// without it is shown through a sub-surface view instead.
#pragma once

class PixelSurface;

class RootSurfaceReadback {
public:
    virtual ~RootSurfaceReadback() = default;
    // Both surfaces are locked; false when nothing could be read.
    virtual bool readPixelsInto(PixelSurface& copy) = 0;
};
