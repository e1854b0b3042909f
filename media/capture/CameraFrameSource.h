// media/capture/CameraFrameSource.h
//
// CameraFrameSource: the frame source a Video shows a camera's raw picture
// through. It decodes nothing: the camera instance draws each frame into
// the node's bitmap, and the source only owns the node's target set-up.
#pragma once

#include "media/video/frames/VideoFrameSource.h"

class CameraFrameSource final : public VideoFrameSource {
public:
    explicit CameraFrameSource(CorePlayer* player)
        : VideoFrameSource(player)
    {
    }
    int32_t codecId(int32_t variant) const override { return variant == 0 ? 0 : -1; }
    bool decodeMessage(SObject*, const VideoMessage&, bool, bool) override { return false; }
    bool decodeData(SObject*, const uint8_t*, int32_t) override { return false; }
    bool isKeyFrame(SObject*, const uint8_t*, int32_t) override { return false; }
    VideoCodecContext* codecContext() const override { return nullptr; }
    bool describe(std::string* text) const override
    {
        *text = "Software,RGB,Korvath,,";
        return true;
    }
};
