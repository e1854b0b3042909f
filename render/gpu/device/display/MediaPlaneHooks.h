// render/gpu/device/display/MediaPlaneHooks.h
//
// What the planes and the display context ask of the streams layer, which
// sits above this target: the YUV to RGB matrix of a colour space and
// whether a stage-video stream shows video. The streams layer registers
// the functions at start-up; until then no stream shows video and a
// colour matrix is left as it was.
#pragma once

#include <cstdint>

struct MediaPlaneHooks {
    // space 0-3; videoRange: luma 16..235. Fills 9 floats.
    void (*fillYUVMatrix)(int32_t space, bool videoRange, float out[9]) = nullptr;
    bool (*streamShowsVideo)(const void* stream) = nullptr;
};

void setMediaPlaneHooks(const MediaPlaneHooks& hooks);
const MediaPlaneHooks& mediaPlaneHooks();

// Through the hooks: false without a registered function, and the
// matrix untouched.
bool fillYUVMatrix(int32_t space, bool videoRange, float out[9]);
bool streamShowsVideo(const void* stream);
