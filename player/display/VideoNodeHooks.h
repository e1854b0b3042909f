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
class SObject;

struct VideoNodeHooks {
    void (*placed)(SObject* node, CorePlayer* player) = nullptr;
    // frame: the placement's ratio, a frame number of the stream.
    void (*showFrame)(SObject* node, CorePlayer* player, int32_t frame) = nullptr;
};

const VideoNodeHooks& videoNodeHooks();
void setVideoNodeHooks(const VideoNodeHooks& hooks);

// A video node's current picture drawn as a bitmap fill over the rectangle
// of its character, or nothing before its first picture.
struct TransformState;
void buildVideoNodeEdges(
    SObject* node, CorePlayer* player, const TransformState& state, bool outlineOnly, bool clip);
