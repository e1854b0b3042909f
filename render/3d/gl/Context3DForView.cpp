// render/3d/gl/Context3DForView.cpp
#include "render/3d/gl/Context3DForView.h"

#include "player/input/View.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/device/display/Stage3DGLPlane.h"

#include <memory>

Context3DCore* createContext3DForView(
    View* view, int32_t profile, bool& retry, int32_t stage3DIndex, GLContext3DMaker make)
{
    retry = false;
    auto* display = view ? dynamic_cast<GLDisplayContext*>(view->displayContext()) : nullptr;
    if (!display) {
        retry = true;
        return nullptr;
    }
    // The device owns the plane and the context the device: destroying the
    // context unregisters it, which destroys the device and disposes the plane.
    auto* device = new Stage3DGLDevice(new Stage3DGLPlane(display, stage3DIndex));
    std::unique_ptr<GLContext3D> context(make ? make(device, profile) : new GLContext3D(device, profile));
    if (!context->init())
        return nullptr;
    return context.release();
}
