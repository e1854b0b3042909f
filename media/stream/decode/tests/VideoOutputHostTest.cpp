// media/stream/decode/tests/VideoOutputHostTest.cpp: what the host answers
// without a view, how it recycles planar images, and which pixel-surface
// requests reach the view.
#include "media/stream/decode/VideoOutputHost.h"
#include "media/stream/decode/YUVPlanes.h"

#include <gtest/gtest.h>

namespace {

// A view that makes only pixel surfaces and counts the requests, so a test can tell a refusal by
// the host itself from a request that was passed on.
class CountingView final : public VideoHostView {
public:
    std::recursive_mutex& lock() override { return m_lock; }
    int32_t displayContextKind() override { return kind; }
    // The caller gets a new surface and has to give it back; the tests do so through the host's
    // releaseObject or releaseFrame.
    VideoCarrier* createPixelSurface(int32_t width, int32_t height, int32_t, int32_t) override
    {
        ++asked;
        return new StreamPixelSurface(width, height);
    }
    VideoCarrier* hardwareSurface() override { return nullptr; }
    VideoCarrier* image(int32_t, int32_t, bool) override { return nullptr; }
    VideoCarrier* videoSource(bool) override { return nullptr; }
    int32_t kind = 0;
    int asked = 0;

private:
    std::recursive_mutex m_lock;
};

TEST(VideoOutputHostTest, WithoutAViewEveryViewRequestAnswersNone)
{
    std::recursive_mutex frameLock;
    // Both values of the hardware switch are tried, as neither may lead the host to use the
    // missing view.
    for (bool hardware : { false, true }) {
        VideoOutputHost host(frameLock, nullptr, hardware);
        EXPECT_EQ(host.createPixelSurface(16, 16, 1, 256), nullptr);
        EXPECT_EQ(host.acquireVideoImage(16, 16), nullptr);
        EXPECT_EQ(host.acquireImage(7), nullptr);
        EXPECT_EQ(host.acquireTextureImage(), nullptr);
        EXPECT_EQ(host.acquireTextureSource(7, kNoCodec), nullptr);
        EXPECT_EQ(host.hardwareSurfaceForFrame(), nullptr);
        // Requests that answered null must not count as objects handed out.
        EXPECT_FALSE(host.handedOut());
    }
}

TEST(VideoOutputHostTest, PlanarImagesReusedLastFirstUntilAFlush)
{
    std::recursive_mutex frameLock;
    VideoOutputHost host(frameLock, nullptr, false);
    YUVPlanes* first = host.acquirePlanarImage();
    YUVPlanes* second = host.acquirePlanarImage();
    EXPECT_TRUE(host.handedOut());
    DecodedFrame a, b;
    a.planarImage = first;
    b.planarImage = second;
    // Released in the order first, second, so second lies on top of the pool and comes out first
    // below.
    host.releaseFrame(a);
    host.releaseFrame(b);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(host.acquirePlanarImage(), second);
    EXPECT_EQ(host.acquirePlanarImage(), first);
    // Both images go back before the flush, so the count of 0 after it shows that pooled images
    // were dropped, not that the pool was empty anyway.
    host.recyclePlanarImage(first);
    host.recyclePlanarImage(second);
    host.flush();
    EXPECT_EQ(host.pooled(), 0u);
    YUVPlanes* fresh = host.acquirePlanarImage();
    // Only checked for null: an allocator may give a new image the address of a freed one, so
    // comparing it with the old pointers would be unreliable.
    EXPECT_NE(fresh, nullptr);
    host.recyclePlanarImage(fresh);
}

TEST(VideoOutputHostTest, ContextOnlySurfacesNeedAContextOfKindTwo)
{
    std::recursive_mutex frameLock;
    CountingView view;
    VideoOutputHost host(frameLock, &view, false);
    // The view's kind is still 0, so the host refuses by itself and the view's count stays at 0.
    EXPECT_EQ(host.createPixelSurface(8, 8, 1, VideoOutputHost::kContextSurfaceOnly), nullptr);
    EXPECT_EQ(view.asked, 0);
    VideoCarrier* surface = host.createPixelSurface(8, 8, 1, 256);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(view.asked, 1);
    host.releaseObject(surface);
    view.kind = 2;
    surface = host.createPixelSurface(8, 8, 1, VideoOutputHost::kContextSurfaceOnly);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(view.asked, 2);
    // The first surface went back through releaseObject; this one returns inside a frame, which
    // covers the other way of release.
    DecodedFrame frame;
    frame.pixelSurface = surface;
    host.releaseFrame(frame);
}

} // namespace
