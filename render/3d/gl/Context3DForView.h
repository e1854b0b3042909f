// render/3d/gl/Context3DForView.h
//
// The GL back end a Stage3D of a view gets: a Stage3DGLPlane on the view's
// GL display context, the Stage3DGLDevice over it and a GLContext3D on the
// device, initialised. Registered as the player's Context3D factory.
#pragma once

#include <cstdint>

class Context3DCore;
class GLContext3D;
class Stage3DGLDevice;
class View;

// Makes the context on the device (a platform's own GLContext3D); null: a
// plain GLContext3D.
using GLContext3DMaker = GLContext3D* (*)(Stage3DGLDevice* device, int32_t profile);

// Null with retry set while the view has no GL display context yet; null
// without retry when the device offers no usable 3D context (init failed).
Context3DCore* createContext3DForView(
    View* view, int32_t profile, bool& retry, int32_t stage3DIndex, GLContext3DMaker make = nullptr);
