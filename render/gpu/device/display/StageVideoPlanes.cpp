// render/gpu/device/display/StageVideoPlanes.cpp
#include "render/gpu/device/display/StageVideoPlanes.h"

#include "player/input/StageVideoHooks.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/device/display/SoftwareVideoPlane.h"
#include "render/gpu/device/display/StagePlane.h"

namespace {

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
    return context ? context->createVideoPlane() : nullptr;
}

IVideoPlane* softwarePlane(View* view, bool softwareSetting)
{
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
    stagePlane->updatePlaneGeometry(false, false);
}

} // namespace

void installStageVideoPlanes()
{
    StageVideoHooks hooks;
    hooks.planeCount = planeCount;
    hooks.attachPlane = attachPlane;
    hooks.hardwarePlane = hardwarePlane;
    hooks.softwarePlane = softwarePlane;
    hooks.placePlane = placePlane;
    setStageVideoHooks(hooks);
}
