// media/stagevideo/CTVideoTextureController.h
//
// CTVideoTextureController: a 3D video texture's device player. It runs the
// stage-video controller's state machine without a view: the item gets a
// video output of 32-bit BGRA pictures and a display link asks it for a
// new picture once per screen refresh while one is wanted. The link pauses
// after each copied picture; the texture resumes it (resumeDisplayLink)
// each time it takes one, so at most one picture is made per frame shown.
//
// The texture's side (VideoTextureTarget) receives the reports: the
// stream's status codes, the natural size, and that the texture is
// accelerated and has a new picture. Without a target, or a target
// without a stream, the frame path runs and nothing is reported.
#pragma once

#include "media/stagevideo/CTVideoViewController.h"

#include <mutex>

class CorePlayer;
class NetStream;

class VideoTextureTarget {
public:
    // The texture's attached stream; null for none.
    virtual ::NetStream* attachedNetStream() = 0;
    virtual CorePlayer* player() = 0;
    virtual void setVideoSize(int32_t width, int32_t height) = 0;
    // The texture's "renderState" becomes "accelerated" ("RGB").
    virtual void markTextureAccelerated() = 0;
    // A "textureReady" event on the stream's next update.
    virtual void markTextureReady() = 0;

protected:
    ~VideoTextureTarget() = default;
};

class CTVideoTextureController final : public CTPlayerController {
public:
    CTVideoTextureController() = default;
    ~CTVideoTextureController() override;

    void setVideoTexture(VideoTextureTarget* target) { m_textureVideo3DObj = target; }
    void urlError();
    void resumeDisplayLink();
    // The newest picture (kept by the controller); null before the first,
    // which also clears isTexValid.
    const DeviceVideoPlayer::Picture* getPixelBufferRef();
    void setStartInitialization(bool start) { m_startInitialization = start; }
    void stop() override;
    void playComplete();
    bool seek(double seconds) override;
    void pause(bool paused) override;
    float getVideoDuration() const { return float(m_durationSeconds); }
    double getWidth() const { return m_width; }
    double getHeight() const { return m_height; }
    bool isTexValid() const { return m_isTexValid; }

    bool hasDisplayLink() const { return m_displayLink != 0; }
    bool displayLinkPaused() const { return m_displayLinkPaused; }
    // The link's work: once per refresh while it is not paused.
    void displayLinkCallback();
    // The output's media data changed.
    void outputMediaDataWillChange() { m_displayLinkPaused = false; }

private:
    void itemMade(bool fromAsset) override;
    bool mayInitialize() const override { return m_startInitialization; }
    void sendStatus(const char* code, const char* level) override;
    void firstReady(int32_t width, int32_t height) override;
    bool waitsForFirstPicture() const override { return false; }
    void startedPlaying() override;
    void resumedStalled() override { m_displayLinkPaused = false; }
    void reachedEnd() override;
    void stopped() override;

    VideoTextureTarget* m_textureVideo3DObj = nullptr;
    std::shared_ptr<const DeviceVideoPlayer::Picture> m_pixels;
    bool m_isTexValid = false;
    MainRunLoop::TimerId m_displayLink = 0;
    bool m_displayLinkPaused = true;
    bool m_startInitialization = true;
    std::mutex m_playCompleteLock;
};
