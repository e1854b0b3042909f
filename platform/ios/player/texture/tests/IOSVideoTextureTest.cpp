// The device's video texture over a movie player the test drives, on the
// system's GL ES driver: what it answers before a play, a URL that names no
// file, the seek's time, and pictures uploaded through the texture cache
// and read back, across a size change and a picture no texture can hold.
#include "platform/ios/player/texture/IOSVideoTexture.h"

#include "media/stagevideo/tests/FakeDevicePlayer.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/gl/Stage3DGLDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class RecordingTarget final : public VideoTextureTarget {
public:
    ::NetStream* attachedNetStream() override { return nullptr; }
    CorePlayer* player() override { return nullptr; }
    void setVideoSize(int32_t width, int32_t height) override { sizes.push_back(width * 1000 + height); }
    void markTextureAccelerated() override { ++accelerated; }
    void markTextureReady() override { ++ready; }
    std::vector<int32_t> sizes;
    int32_t accelerated = 0;
    int32_t ready = 0;
};

class IOSVideoTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_gles = EAGLContext::create(EAGLContext::kAPI2);
        if (!m_gles)
            GTEST_SKIP() << "no GL ES 2 driver";
        ASSERT_TRUE(EAGLContext::setCurrentContext(m_gles.get()));
        MainRunLoop::main().reset();
        fakePlayerLog() = {};
        FakeDevicePlayer::install();
        m_context = std::make_unique<IOSGLContext3D>(new Stage3DGLDevice(nullptr), -1);
        ASSERT_TRUE(m_context->init());
        m_texture = static_cast<IOSVideoTexture*>(m_context->createVideoTexture());
    }
    void TearDown() override
    {
        if (m_texture)
            m_texture->release();
        m_context.reset();
        setDeviceVideoPlayerFactory(nullptr);
        MainRunLoop::main().reset();
        EAGLContext::setCurrentContext(nullptr);
    }
    void turns(int count = 3)
    {
        for (int i = 0; i < count; ++i)
            MainRunLoop::main().runTurn(m_now += 16);
    }
    FakeDevicePlayer& player() { return *fakePlayerLog().last; }
    // The texture's texels, RGBA rows bottom first.
    std::vector<uint32_t> texels(int32_t width, int32_t height)
    {
        std::vector<uint32_t> out(size_t(width) * size_t(height));
        GLuint framebuffer = 0;
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl().glFramebufferTexture2D(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->textureName(), 0);
        gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl().glDeleteFramebuffers(1, &framebuffer);
        return out;
    }

    std::unique_ptr<EAGLContext> m_gles;
    std::unique_ptr<IOSGLContext3D> m_context;
    IOSVideoTexture* m_texture = nullptr;
    double m_now = 0;
};

TEST_F(IOSVideoTextureTest, BeforeAPlayAndForAFileThatIsNotThereNothingPlays)
{
    // Before any play: the plain texture, without a size or a controller.
    EXPECT_TRUE(m_texture->hasSystemPlayer());
    EXPECT_EQ(m_texture->getVideoWidth(), 0);
    EXPECT_EQ(m_texture->getVideoHeight(), 0);
    EXPECT_FALSE(m_texture->seek(1500));
    EXPECT_FALSE(m_texture->hasTexture());
    m_texture->stopSystemPlayback();
    EXPECT_EQ(m_texture->controller(), nullptr);

    // An application file that is not there: no player is made, and the
    // stop that follows sends nothing a started play would owe.
    RecordingTarget target;
    for (const char* url : { "app:/missing.mp4", " APP-STORAGE:/missing.mp4", "not a url" }) {
        SCOPED_TRACE(url);
        EXPECT_EQ(m_texture->playURL(url, &target), 0);
        EXPECT_TRUE(m_texture->systemPlaybackActive());
        EXPECT_TRUE(m_texture->isReady());
        ASSERT_NE(m_texture->controller(), nullptr);
        EXPECT_FALSE(m_texture->playStarted());
        m_texture->stopSystemPlayback();
        EXPECT_FALSE(m_texture->systemPlaybackActive());
        EXPECT_EQ(m_texture->controller(), nullptr);
    }
    EXPECT_EQ(fakePlayerLog().last, nullptr);
}

TEST_F(IOSVideoTextureTest, PicturesBecomeTexturesAndTheSeekGoesInSeconds)
{
    RecordingTarget target;
    m_texture->playURL("file:/clip.mp4", &target);
    ASSERT_TRUE(m_texture->playStarted());
    turns();
    player().itemStatus = DeviceVideoPlayer::kReadyToPlay;
    player().report(DeviceVideoPlayer::kStatusChange);
    turns();
    EXPECT_EQ(target.sizes, std::vector<int32_t> { 64048 });
    EXPECT_EQ(m_texture->getVideoWidth(), 64);
    EXPECT_EQ(m_texture->getVideoHeight(), 48);

    // 1500 ms is 1.5 s of the player's time.
    EXPECT_TRUE(m_texture->seek(1500));
    EXPECT_EQ(player().position, 1.5);
    EXPECT_EQ(player().seeks, 1);

    // No picture yet: nothing to sample.
    bool switched = false;
    EXPECT_FALSE(m_texture->updateFrame(&switched));
    EXPECT_EQ(m_texture->textureBinding(), nullptr);

    // A 2 x 1 picture: BGRA in, the same colour out of GL.
    player().pictureWidth = 2;
    player().pictureTimes = { 1.0 };
    turns(1);
    ASSERT_TRUE(m_texture->updateFrame(&switched));
    EXPECT_TRUE(m_texture->frameUploaded());
    const GLuint first = m_texture->textureName();
    ASSERT_NE(first, 0u);
    ASSERT_NE(m_texture->textureBinding(), nullptr);
    EXPECT_EQ(m_texture->textureBinding()->currentName, first);
    // Time 1.0 is blue 0x0A, opaque: bytes 00 00 0A FF.
    EXPECT_EQ(texels(2, 1), (std::vector<uint32_t> { 0xFF0A0000u, 0xFF0A0000u }));

    // A picture of a new size gets a new texture; the old one went first.
    player().pictureWidth = 3;
    player().pictureHeight = 2;
    player().pictureTimes = { 1.0, 1.2 };
    player().position = 1.2;
    turns(1);
    ASSERT_TRUE(m_texture->updateFrame(&switched));
    EXPECT_NE(m_texture->textureName(), first);
    EXPECT_EQ(texels(3, 2), std::vector<uint32_t>(6, 0xFF0C0000u));

    // A picture no texture of the device can hold is dropped: the last
    // one stays sampled.
    const GLuint kept = m_texture->textureName();
    player().pictureWidth = 1 << 20;
    player().pictureHeight = 1;
    player().pictureTimes = { 1.0, 1.2, 1.4 };
    player().position = 1.4;
    turns(1);
    EXPECT_FALSE(m_texture->updateFrame(&switched));
    EXPECT_EQ(m_texture->textureName(), kept);
    EXPECT_EQ(texels(3, 2), std::vector<uint32_t>(6, 0xFF0C0000u));

    // The stop deletes the texture and lets the controller go.
    m_texture->stopSystemPlayback();
    EXPECT_EQ(m_texture->textureName(), 0u);
    EXPECT_EQ(m_texture->controller(), nullptr);
    EXPECT_FALSE(m_texture->hasTexture());
}

} // namespace
