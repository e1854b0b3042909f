// media/stagevideo/tests/StageVideoPlaneTest.cpp: a listed StageVideo's
// sources and colour spaces, and the device player's plane that shows it:
// which URLs go through a File, that text no URL parser takes never
// reaches the player, that an empty destination hides the view and clears
// the shown flag, and that closing a plane that never started changes
// nothing.
#include "media/stagevideo/CTStageVideoView.h"
#include "media/stagevideo/StageVideoObject.h"
#include "media/stagevideo/tests/FakeDevicePlayer.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/DisplayList.h"
#include "player/events/tests/EventsFixture.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"

#include <memory>

namespace tvmplus::player_vm_test {
namespace {

class StageVideoPlaneTest : public EventsFixture {
protected:
    StageVideoPlaneTest()
    {
        player()->setRootMovieVersion(26);
        view().releaseStageVideos();
        fakePlayerLog() = {};
        FakeDevicePlayer::install();
    }
    ~StageVideoPlaneTest() override
    {
        setDeviceVideoPlayerFactory(nullptr);
        view().releaseStageVideos();
    }
    View& view() { return player()->mainDisplayList()->view(); }
    StageVideoObject* listed()
    {
        if (!view().syncStageVideos())
            return nullptr;
        StageVideoEntry* entry = view().stageVideo().at(0);
        return entry ? dynamic_cast<StageVideoObject*>(entry->object) : nullptr;
    }
    // The error id work raised, 0 for none.
    int32_t raised(const std::function<void()>& work)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        try {
            work();
        } catch (const ScriptException& e) {
            return errorIdOf(e);
        }
        return 0;
    }
};

TEST_F(StageVideoPlaneTest, ColourSpacesComeInOneVectorAndSourcesAreKeptOnce)
{
    StageVideoObject* video = listed();
    ASSERT_NE(video, nullptr);
    ScriptObject* spaces = video->getColorSpaces();
    EXPECT_EQ(video->getColorSpaces(), spaces) << "the same Vector, refilled";
    // A plane enumerates its own: both ranges of the four matrices.
    std::unique_ptr<CTStageVideoView> plane(CTStageVideoView::create(&view(), video));
    video->setPlane(plane.get());
    ASSERT_EQ(video->getColorSpaces(), spaces);
    auto* names = static_cast<ObjectVectorObject*>(spaces);
    ASSERT_EQ(names->getLength(), 8u);
    EXPECT_EQ(names->getUintProperty(0), core()->internStringLatin1("BT.601")->toAtom());
    EXPECT_EQ(names->getUintProperty(1), core()->internStringLatin1("BT.601 full range")->toAtom());
    EXPECT_EQ(names->getUintProperty(7), core()->internStringLatin1("USFCC full range")->toAtom());
    video->setPlane(nullptr);
    // Any object is kept; null lets go of it.
    ScriptObject* source = atomPointer<ScriptObject>(toplevel->newPoint(1, 2));
    video->attachNetStream(source->toAtom());
    video->attachNetStream(source->toAtom());
    EXPECT_EQ(video->attachedSource(), source);
    EXPECT_EQ(video->attachedStream(), nullptr);
    video->attachNetStream(kNullObjectAtom);
    EXPECT_EQ(video->attachedSource(), nullptr);
    // Without the camera permission (none was asked for here)
    // attachCamera throws before anything changes.
    video->attachNetStream(source->toAtom());
    ASSERT_NE(
        PermissionManager::getInstance().status(PermissionManager::Camera), PermissionManager::kGranted);
    EXPECT_EQ(raised([&] { video->attachCamera(nullptr); }), 3800);
    EXPECT_EQ(video->attachedSource(), source);
}

TEST_F(StageVideoPlaneTest, OnlyFileUrlsGoThroughAFileAndTextThatIsNoUrlIsNotPlayed)
{
    const struct {
        const char* text;
        bool file;
    } cases[] = {
        { "app:/clip.mp4", true },
        { "  APP-STORAGE:/x.mp4", true },
        { "\tApp-Storage:/x.mp4", true },
        // Other files obey the same File checks, never the player alone.
        { "file:///etc/passwd", true },
        { " FILE:/tmp/clip.mp4", true },
        { "http://127.0.0.1/clip.mp4", false },
        { "clip.m3u8", false },
        { "app:clip.mp4", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTStageVideoView::namesFile(c.text), c.file) << c.text;
    StageVideoObject* video = listed();
    ASSERT_NE(video, nullptr);
    std::unique_ptr<CTStageVideoView> plane(CTStageVideoView::create(&view(), video));
    ASSERT_TRUE(plane);
    for (const char* unplayable : { "", "   ", "http://127.0.0.1/a clip.mp4", "app:/missing-here.mp4" }) {
        plane->play(unplayable);
        EXPECT_FALSE(plane->started()) << unplayable;
    }
    EXPECT_TRUE(fakePlayerLog().urls.empty());
    plane->play("http://127.0.0.1/clip.mp4");
    EXPECT_TRUE(plane->started());
    EXPECT_EQ(fakePlayerLog().urls, std::vector<std::string> { "http://127.0.0.1/clip.mp4" });
}

TEST_F(StageVideoPlaneTest, AnEmptyDestinationHidesTheViewAndANeverStartedCloseChangesNothing)
{
    StageVideoObject* video = listed();
    ASSERT_NE(video, nullptr);
    std::unique_ptr<CTStageVideoView> plane(CTStageVideoView::create(&view(), video));
    video->setPlane(plane.get());
    // Closing before any play: nothing is hidden or told.
    video->setVideoShown(true);
    plane->close();
    EXPECT_TRUE(video->videoShown());
    // A viewport of zero width: the view hides, the flag clears.
    plane->videoView()->hidden = false;
    plane->setVideoSize(64, 48);
    plane->setStageViewport({ 10, 10, 20, 60 });
    plane->updatePlaneGeometry(true, false);
    EXPECT_TRUE(plane->videoView()->hidden);
    EXPECT_FALSE(video->videoShown());
    // Letting go of the plane clears the shown flag too.
    video->setVideoShown(true);
    video->setPlane(nullptr);
    EXPECT_FALSE(video->videoShown());
}

} // namespace
} // namespace tvmplus::player_vm_test
