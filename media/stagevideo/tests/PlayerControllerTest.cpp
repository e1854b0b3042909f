// media/stagevideo/tests/PlayerControllerTest.cpp: the device player's
// controller of a stage video and of a video texture, over a player the
// test drives: how an URL opens, the play states through readiness, pause,
// seek and stop, which buffer report "NetStream.Buffer.Full" follows, and a
// failed item; the texture's display link and pictures.
#include "media/stagevideo/CTVideoTextureController.h"
#include "media/stagevideo/CTVideoViewController.h"
#include "media/stagevideo/tests/FakeDevicePlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A controller that writes down what it reports.
class RecordingController final : public CTPlayerController {
public:
    std::vector<std::string> reports;

private:
    void sendStatus(const char* code, const char* level) override
    {
        reports.push_back(std::string(code) + " " + level);
    }
    void playbackFailed() override { reports.push_back("failed"); }
    void firstReady(int32_t width, int32_t height) override
    {
        reports.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }
    void startedPlaying() override { reports.push_back("start"); }
    void reachedEnd() override
    {
        reports.push_back("end");
        m_playState = 0;
    }
};

// A texture that writes down what it hears.
class RecordingTexture final : public VideoTextureTarget {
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

class PlayerControllerTest : public ::testing::Test {
protected:
    PlayerControllerTest()
    {
        MainRunLoop::main().reset();
        fakePlayerLog() = {};
        FakeDevicePlayer::install();
    }
    ~PlayerControllerTest() override
    {
        setDeviceVideoPlayerFactory(nullptr);
        MainRunLoop::main().reset();
    }
    void turns(int count = 3)
    {
        for (int i = 0; i < count; ++i)
            MainRunLoop::main().runTurn(m_now += 16);
    }
    FakeDevicePlayer& player() { return *fakePlayerLog().last; }
    // Opens url and makes its item ready.
    void openReady(CTPlayerController& controller, const char* url = "file:/clip.mp4")
    {
        controller.initAndPlayMovie(url);
        turns();
        player().itemStatus = DeviceVideoPlayer::kReadyToPlay;
        player().report(DeviceVideoPlayer::kStatusChange);
        turns();
    }

    double m_now = 0;
};

TEST_F(PlayerControllerTest, PlaylistsOfAnyCaseOpenFromTheUrlAlone)
{
    const struct {
        const char* url;
        bool hls;
    } cases[] = {
        { "http://127.0.0.1/live/index.m3u8", true },
        { "http://127.0.0.1/live/INDEX.M3U8?token=1", true },
        { "file:/videos/clip.M3u8", true },
        { "http://127.0.0.1/live/index.mp4", false },
        { "http://127.0.0.1/m3u8/clip", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        fakePlayerLog() = {};
        RecordingController controller;
        controller.initAndPlayMovie(c.url);
        turns();
        EXPECT_EQ(CTPlayerController::isHLS(c.url), c.hls);
        EXPECT_EQ(fakePlayerLog().items, 1);
        // The tracks loaded; only a playlist still plays from the URL.
        EXPECT_EQ(fakePlayerLog().itemsFromAsset, c.hls ? 0 : 1);
    }
}

TEST_F(PlayerControllerTest, ReadinessStartsPlayUnlessPausedAndAPausedSeekDoesNotResume)
{
    // Paused before the item is ready: readiness does not start it.
    RecordingController controller;
    controller.initAndPlayMovie("file:/clip.mp4");
    turns();
    controller.pause(true);
    player().itemStatus = DeviceVideoPlayer::kReadyToPlay;
    player().report(DeviceVideoPlayer::kStatusChange);
    turns();
    EXPECT_EQ(controller.playState(), 2);
    EXPECT_EQ(player().rate(), 0);
    EXPECT_EQ(controller.reports, std::vector<std::string> {});
    // A seek inside the duration moves without resuming; past it is refused.
    EXPECT_TRUE(controller.seek(4));
    EXPECT_EQ(player().position, 4);
    EXPECT_EQ(player().rate(), 0);
    EXPECT_FALSE(controller.seek(10));
    EXPECT_EQ(player().seeks, 1);
    // Resuming plays once the first picture can show.
    player().readyForDisplay = false;
    controller.pause(false);
    turns();
    EXPECT_TRUE(controller.waitsForDisplay());
    EXPECT_EQ(player().rate(), 0);
    player().readyForDisplay = true;
    turns();
    EXPECT_FALSE(controller.waitsForDisplay());
    EXPECT_EQ(player().rate(), 1);
    EXPECT_EQ(controller.reports, (std::vector<std::string> { "size 64x48", "start" }));
}

TEST_F(PlayerControllerTest, StopThenPlayReusesTheControllerAndTheOldItemIsNotHeard)
{
    RecordingController controller;
    openReady(controller);
    FakeDevicePlayer* first = &player();
    EXPECT_EQ(controller.playState(), 1);
    // The old item's end, posted before the new play, is not heard.
    first->reachEnd();
    controller.stop();
    controller.initAndPlayMovie("file:/other.mp4");
    turns();
    EXPECT_EQ(controller.playState(), 1);
    EXPECT_EQ(controller.reports, (std::vector<std::string> { "size 64x48", "start" }));
    EXPECT_EQ(fakePlayerLog().urls, (std::vector<std::string> { "file:/clip.mp4", "file:/other.mp4" }));
    // The new item's end is.
    player().reachEnd();
    turns();
    EXPECT_EQ(controller.reports.back(), "end");
    EXPECT_EQ(controller.playState(), 0);
}

TEST_F(PlayerControllerTest, BufferFullFollowsAFullBufferOrKeepingUpWithTheSwitch)
{
    for (bool keepUpSwitch : { false, true }) {
        SCOPED_TRACE(keepUpSwitch);
        RecordingController controller;
        controller.setBufferFullOnKeepUp([keepUpSwitch] { return keepUpSwitch; });
        openReady(controller);
        controller.reports.clear();
        player().bufferFull = true;
        player().report(DeviceVideoPlayer::kBufferFull);
        turns();
        EXPECT_EQ(controller.reports.size(), keepUpSwitch ? 0u : 1u);
        player().keepUp = true;
        player().report(DeviceVideoPlayer::kLikelyToKeepUp);
        turns();
        EXPECT_EQ(controller.reports, std::vector<std::string> { "NetStream.Buffer.Full status" });
    }
}

TEST_F(PlayerControllerTest, AFailedItemReportsAndStops)
{
    RecordingController controller;
    controller.initAndPlayMovie("file:/clip.mp4");
    turns();
    player().itemStatus = DeviceVideoPlayer::kFailed;
    player().report(DeviceVideoPlayer::kStatusChange);
    turns();
    EXPECT_EQ(controller.reports, (std::vector<std::string> { "failed", "NetStream.Play.Failed error" }));
    EXPECT_EQ(controller.playState(), 0);
    // Without a player of the platform nothing opens: the same report.
    setDeviceVideoPlayerFactory(nullptr);
    controller.reports.clear();
    controller.initAndPlayMovie("file:/clip.mp4");
    EXPECT_EQ(controller.reports, (std::vector<std::string> { "NetStream.Play.Failed error", "failed" }));
}

TEST_F(PlayerControllerTest, ATextureLoadFinishingAfterCloseMakesNoLinkOrItem)
{
    CTVideoTextureController texture;
    texture.initAndPlayMovie("file:/clip.mp4");
    // The texture closes before the tracks loaded.
    texture.setStartInitialization(false);
    texture.stop();
    texture.playComplete();
    turns();
    EXPECT_FALSE(texture.hasDisplayLink());
    EXPECT_EQ(fakePlayerLog().items, 0);
}

TEST_F(PlayerControllerTest, TexturePicturesComeOncePerTakenFrameAndTheLinkFollowsPause)
{
    RecordingTexture target;
    CTVideoTextureController texture;
    texture.setVideoTexture(&target);
    openReady(texture);
    // Playing at once, no picture yet: none to hand out, and none valid.
    EXPECT_TRUE(texture.hasDisplayLink());
    EXPECT_FALSE(texture.displayLinkPaused());
    EXPECT_EQ(target.sizes, std::vector<int32_t> { 64048 });
    EXPECT_EQ(texture.getPixelBufferRef(), nullptr);
    EXPECT_FALSE(texture.isTexValid());
    // The first picture: taken, and the link waits for the texture.
    player().pictureTimes = { 0, 0.5 };
    turns(1);
    ASSERT_NE(texture.getPixelBufferRef(), nullptr);
    EXPECT_EQ(texture.getPixelBufferRef()->time, 0);
    EXPECT_TRUE(texture.isTexValid());
    EXPECT_TRUE(texture.displayLinkPaused());
    // A refresh without a new picture keeps the one taken.
    texture.resumeDisplayLink();
    turns(1);
    EXPECT_FALSE(texture.isTexValid());
    EXPECT_EQ(texture.getPixelBufferRef()->time, 0);
    // Pause and resume pause and restart the link.
    texture.pause(true);
    EXPECT_TRUE(texture.displayLinkPaused());
    EXPECT_EQ(texture.playState(), 2);
    texture.pause(false);
    EXPECT_FALSE(texture.displayLinkPaused());
    player().position = 0.5;
    turns(1);
    EXPECT_EQ(texture.getPixelBufferRef()->time, 0.5);
}

TEST_F(PlayerControllerTest, AfterTheEndATextureSeekInsideTheDurationPlaysAgain)
{
    CTVideoTextureController texture;
    openReady(texture);
    player().reachEnd();
    turns();
    EXPECT_EQ(texture.playState(), 0);
    EXPECT_TRUE(texture.displayLinkPaused());
    EXPECT_FALSE(player().trackList[0].enabled);
    EXPECT_FALSE(texture.seek(12));
    EXPECT_TRUE(texture.seek(2));
    EXPECT_TRUE(player().trackList[0].enabled);
    EXPECT_EQ(player().rate(), 1);
    EXPECT_FALSE(texture.displayLinkPaused());
    EXPECT_EQ(texture.playState(), 1);
}

} // namespace
