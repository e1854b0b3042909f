// render/gpu/device/display/MediaPlaneHooks.cpp
#include "render/gpu/device/display/MediaPlaneHooks.h"

namespace {

// Holds the one shared hook record in a function-local static, built on first use, so even a
// registration during static initialisation finds it constructed.
MediaPlaneHooks& hooks()
{
    static MediaPlaneHooks registered;
    return registered;
}

} // namespace

void setMediaPlaneHooks(const MediaPlaneHooks& replacement)
{
    // Replaces the whole record: a null member drops the function registered before.
    hooks() = replacement;
}

const MediaPlaneHooks& mediaPlaneHooks()
{
    return hooks();
}

bool fillYUVMatrix(int32_t space, bool videoRange, float out[9])
{
    if (!hooks().fillYUVMatrix)
        return false;
    hooks().fillYUVMatrix(space, videoRange, out);
    return true;
}

bool streamShowsVideo(const void* stream)
{
    return stream && hooks().streamShowsVideo && hooks().streamShowsVideo(stream);
}
