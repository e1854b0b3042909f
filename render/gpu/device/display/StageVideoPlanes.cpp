// render/gpu/device/display/StageVideoPlanes.cpp
#include "render/gpu/device/display/StageVideoPlanes.h"

#include "player/input/StageVideoHooks.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/device/display/GLStageVideoPlane.h"
#include "render/gpu/device/display/SoftwareVideoPlane.h"
#include "render/gpu/device/display/StagePlane.h"

namespace {

// Supplies the functions through which stage video reaches its planes and registers them as hooks.
// A caller gets a plane from the context or a software one, then attaches, places, sizes and feeds
// it through the same generic pointer; dynamic casts pick the GL or software path, and a plane of
// another kind is refused or left alone. No state is kept here: everything lives in the planes and
// the context. On the software path a picture needs a buffer with a positive size, so sizing comes
// before presenting.
int32_t planeCount(DisplayContext* context)
{
    return dynamic_cast<GLDisplayContext*>(context) ? 1 : 0;
}

bool attachPlane(DisplayContext* context, IVideoPlane* plane, int32_t index)
{
    return context && context->attachPlane(plane, index);
}

IVideoPlane* hardwarePlane(DisplayContext* context)
{
    // Null without a context, the case in which attachPlane answers false.
    return context ? context->createVideoPlane() : nullptr;
}

IVideoPlane* softwarePlane(View* view, bool softwareSetting)
{
    // Allocated with new and handed to the caller; destroyPlane is the matching release.
    return new SoftwareVideoPlane(view, softwareSetting);
}

void placePlane(IVideoPlane* plane, const StageVideoPlacement& placement)
{
    auto* stagePlane = dynamic_cast<StagePlane*>(plane);
    if (!stagePlane)
        return;
    stagePlane->setStageViewport(placement.pixelRect);
    stagePlane->setZoomPan(placement.zoom[0], placement.zoom[1], placement.pan[0], placement.pan[1]);
    stagePlane->setDepth(placement.index);
    // Comes last, so the geometry is worked out from the viewport, zoom, pan and depth set just
    // above.
    stagePlane->updatePlaneGeometry(false, false);
}

// A frame source's own plane takes its pictures (presentPicture): the
// software plane converts them into its bitmaps, the GL context's plane
// keeps their YUV planes for its textures, which the GPU frame draws under
// the stage and direct mode's present under its back buffer.
bool sizePlane(IVideoPlane* plane, int32_t width, int32_t height)
{
    if (auto* gl = dynamic_cast<GLStageVideoPlane*>(plane)) {
        GLDisplayContext* context = gl->displayContext();
        // The GL path applies no range check of its own here; the size goes to sizeFrames as
        // given, and a plane without a context answers false.
        return context && gl->sizeFrames(width, height);
    }
    auto* buffered = dynamic_cast<SoftwareVideoPlane*>(plane);
    // A side equal to kMaxSide still passes; zero, negative or larger sides are refused before any
    // buffer is touched.
    if (!buffered || width <= 0 || height <= 0 || width > SoftwareVideoSurface::kMaxSide
        || height > SoftwareVideoSurface::kMaxSide)
        return false;
    return buffered->resizeBuffers(width, height);
}

void setPlaneColour(IVideoPlane* plane, int32_t space, bool fullRange)
{
    if (auto* stagePlane = dynamic_cast<StagePlane*>(plane))
        stagePlane->setColourSpace(space, fullRange);
}

bool presentPicture(IVideoPlane* plane, const StageVideoPicture& picture)
{
    // Only the first plane and the luma and chroma strides are checked, and only against zero, so
    // a negative stride passes.
    if (!picture.planes[0] || picture.lumaStride == 0 || picture.chromaStride == 0)
        return false;
    if (auto* gl = dynamic_cast<GLStageVideoPlane*>(plane))
        return gl->presentPicture(
            { picture.planes[0], picture.planes[1], picture.planes[2], picture.planes[3] }, picture.rows,
            picture.lumaStride, picture.chromaStride, picture.alphaStride);
    auto* software = dynamic_cast<SoftwareVideoPlane*>(plane);
    if (!software)
        return false;
    // The static cast relies on the software plane's buffers being SoftwareVideoSurface objects.
    auto* surface = static_cast<SoftwareVideoSurface*>(software->getBuffer(-1));
    if (!surface || surface->width() <= 0 || surface->height() <= 0)
        return false;
    SoftwareVideoConversion conversion;
    conversion.planes = { picture.planes[0], picture.planes[1], picture.planes[2], picture.planes[3] };
    conversion.lumaStride = picture.lumaStride;
    conversion.chromaStride = picture.chromaStride;
    conversion.alphaStride = picture.alphaStride;
    surface->markReady(0);
    // All rows are converted in one call starting at row 0, between markReady and finishFrame; the
    // surface is presented only once the frame is finished.
    surface->convertRows(conversion, 0, picture.rows, nullptr);
    surface->finishFrame();
    return software->presentBuffer(surface);
}

void destroyPlane(IVideoPlane* plane)
{
    delete plane;
}

SBitmapCore* shownBitmap(IVideoPlane* plane)
{
    auto* software = dynamic_cast<SoftwareVideoPlane*>(plane);
    // Null for a GL plane as well as for a software plane that is not showing, so callers must
    // expect no bitmap.
    return software && software->showing() ? software->currentBitmap() : nullptr;
}

} // namespace

void installStageVideoPlanes()
{
    // The host's decoder may be registered already.
    StageVideoHooks hooks = stageVideoHooks();
    // Only these fields are replaced in the copy, so whatever else was registered survives when
    // the struct is stored back.
    hooks.planeCount = planeCount;
    hooks.attachPlane = attachPlane;
    hooks.hardwarePlane = hardwarePlane;
    hooks.softwarePlane = softwarePlane;
    hooks.placePlane = placePlane;
    hooks.sizePlane = sizePlane;
    hooks.setPlaneColour = setPlaneColour;
    hooks.presentPicture = presentPicture;
    hooks.destroyPlane = destroyPlane;
    hooks.shownBitmap = shownBitmap;
    setStageVideoHooks(hooks);
}
