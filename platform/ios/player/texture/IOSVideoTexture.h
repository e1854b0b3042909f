// platform/ios/player/texture/IOSVideoTexture.h
//
// IOSGLContext3D: the device's 3D context, a GLContext3D whose video
// textures are IOSVideoTextures.
//
// IOSVideoTexture: a video texture that can also play a movie file with the
// device's own movie player (CTVideoTextureController) and take each
// picture it decodes into a GL texture through the texture cache. While no
// such playback is attached it is the plain GL video texture (the pictures
// a stream decodes and delivers). playURL and updateFrame hold the
// texture's frame lock for their whole body.
#pragma once

#include "media/stagevideo/CTVideoTextureController.h"
#include "platform/ios/player/texture/CVOpenGLESTextureCache.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLTextures3D.h"

#include <memory>
#include <string>

class View;

class IOSGLContext3D final : public GLContext3D {
public:
    using GLContext3D::GLContext3D;
    ~IOSGLContext3D() override = default;
    VideoTextureResource* createVideoTexture() override;
};

// The player's 3D context factory: the GL back end of a view's Stage3D on
// the device's context.
Context3DCore* createIOSContext3DForView(View* view, int32_t profile, bool& retry, int32_t stage3DIndex);

class IOSVideoTexture final : public GLVideoTexture3D {
public:
    explicit IOSVideoTexture(GLContext3D* context);
    ~IOSVideoTexture() override;

    void orphan() override;
    bool isReady() const override;
    bool updateFrame(bool* switched) override;
    bool hasFrame() const override;
    GLTextureObject* textureBinding() override;

    bool hasSystemPlayer() const override { return true; }
    int32_t playURL(const std::string& url, VideoTextureTarget* target) override;
    void stopSystemPlayback() override;
    bool systemPlaybackActive() const override { return m_systemPlayback; }
    float getVideoDuration() const override;
    int32_t getVideoWidth() const override;
    int32_t getVideoHeight() const override;
    void pause(bool paused) override;
    bool seek(int32_t milliseconds) override;
    float getTime() const override;
    int64_t getBytesTotal() const override;
    bool hasTexture() const;

    CTVideoTextureController* controller() const { return m_controller.get(); }
    GLuint textureName() const { return m_textureName; }
    bool frameUploaded() const { return m_frameUploaded; }
    bool playStarted() const { return m_playStarted; }
    // The path an "app:/" or "app-storage:/" URL names for target's
    // content, checked as a File of it; empty when it names none, is
    // refused or the URL is of another scheme.
    static std::string filePathOf(VideoTextureTarget* target, const std::string& url);

private:
    void releaseSystemResources();

    bool m_systemPlayback = false;
    std::unique_ptr<CVOpenGLESTextureCache> m_textureCache;
    std::unique_ptr<CTVideoTextureController> m_controller;
    int32_t m_frameWidth = 0;
    int32_t m_frameHeight = 0;
    GLuint m_textureName = 0;
    bool m_frameUploaded = false;
    bool m_playStarted = false;
    GLTextureObject m_binding;
};

// Registers the streams' video texture playback: a stream that feeds an
// IOSVideoTexture plays a native video name on it. Called once at start-up.
void installVideoTexturePlayback();
