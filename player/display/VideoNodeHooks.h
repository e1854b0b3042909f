// player/display/VideoNodeHooks.h
//
// What placing a video character asks of the video subsystem, which lives
// above the display list and installs this table at start-up: a placed
// node gets the frame source its stream's codec needs, and a placement's
// ratio picks the stream's frame the node shows. Without the table a video
// node shows nothing.
#pragma once

#include <cstdint>

class CorePlayer;
class PixelSurface;
class SObject;

struct VideoNodeHooks {
    void (*placed)(SObject* node, CorePlayer* player) = nullptr;
    // frame: the placement's ratio, a frame number of the stream.
    void (*showFrame)(SObject* node, CorePlayer* player, int32_t frame) = nullptr;
    // The GPU target a video node whose bitmap holds no pixels is drawn
    // from, its current picture uploaded; null when it has none.
    PixelSurface* (*gpuTarget)(SObject* node) = nullptr;
    // Each drawn frame, for a stage video's node: its frame source hands
    // the picture to the plane it shows on.
    void (*presentOnPlane)(SObject* node) = nullptr;
    // The node's frame source gives up the plane it shows the node on.
    void (*detachPlanes)(SObject* node) = nullptr;
};

const VideoNodeHooks& videoNodeHooks();
void setVideoNodeHooks(const VideoNodeHooks& hooks);

// What a frame source asks of the GPU targets (video textures) a display
// context makes for its pictures; the GPU display library installs the
// table at start-up. Without it no target is kept and pictures go into
// the node's bitmap.
struct VideoTargetHooks {
    // Whether target still takes width x height pictures, with an alpha
    // plane exactly when hasAlpha, and can be drawn.
    bool (*fits)(PixelSurface* target, int32_t width, int32_t height, bool hasAlpha) = nullptr;
    // Rows [0, rows) of a picture's planes (luma, the two chroma planes,
    // alpha or null) into target; false when the target refuses them.
    bool (*upload)(PixelSurface* target, const uint8_t* const planes[4], int32_t rows, int32_t lumaStride,
        int32_t chromaStride, int32_t alphaStride)
        = nullptr;
};

// Null before the table is installed.
const VideoTargetHooks* videoTargetHooks();
void setVideoTargetHooks(const VideoTargetHooks& hooks);

// A video node's current picture drawn as a bitmap fill over the rectangle
// of its character, or nothing before its first picture.
struct TransformState;
void buildVideoNodeEdges(
    SObject* node, CorePlayer* player, const TransformState& state, bool outlineOnly, bool clip);
