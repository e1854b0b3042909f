// render/3d/gl/GLErrors.h
//
// Whether GL raised an error since the last check; drains every error GL
// holds, so the next check sees only what came after.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"

inline bool drainGLErrors()
{
    bool any = false;
    while (gl().glGetError() != GL_NO_ERROR)
        any = true;
    return any;
}
