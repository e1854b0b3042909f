// media/video/natives/tests/VideoObjectTest.cpp: a Video's size and video
// character, made by script or placed from a timeline; its deblocking and
// smoothing; the camera permission; the sources it keeps.
#include "media/video/natives/VideoObject.h"

#include "gen/platform/PlatformBlock.h"
#include "media/capture/natives/CameraObject.h"
#include "platform/ios/sensors/MediaAuthorization.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/SObject.h"
#include "player/display/natives/tests/DisplayObjectsFixture.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/classic/ImageTag.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/FieldImageHost.h"
#include "text/classic/natives/TextFieldObject.h"

#include <string>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// Makes Videos in a fixture player and reads their state back from the object, its node and the
// node's character, where the size and the flags end up. A test calls video() to construct one as
// script would, or first names a timelineNode() as the node being constructed so that the Video
// binds to it. Error cases run inside raised(), which returns the error number so that the test
// can go on. The destructor resets the permission state that the camera test changes.
class VideoObjectTest : public DisplayObjectsFixture {
protected:
    // Code of content new enough to ask for the camera permission runs.
    VideoObjectTest()
        : frame(core(), toplevel->codeContext())
    {
        player()->setRootMovieVersion(70);
    }
    ~VideoObjectTest() override { mediaauthorization::resetDevice(); }

    VideoObject* video(int32_t width, int32_t height)
    {
        // The count of 2 leaves out slot 0, held at 0 here; width and height sit in slots 1 and 2.
        Atom argv[3] = { 0, core()->intToAtom(width), core()->intToAtom(height) };
        return make<VideoObject>(classes::Video, 2, argv);
    }
    // Defines a character in the movie and puts a visible node over it, with no Video bound yet.
    // Bounds are in twentieths of a pixel and are set before the node is made from the character.
    SObject* timelineNode(uint16_t id, int32_t kind, SRECT bounds)
    {
        CharacterDefinition* character = movie.defineCharacter(id, kind);
        character->bounds = bounds;
        SObject* node = SObject::create(core()->gc(), character);
        node->addFlags(SObject::kVisible);
        return node;
    }

    // Initialised after the base fixture, whose core and toplevel it needs, and destroyed before
    // it, so the code context is in place for the whole of a test body.
    CodeContextFrameGuard frame;
};

TEST_F(VideoObjectTest, ScriptVideosGetACharacterOfTheirSize)
{
    // A 0 asks for the default, and each side is settled by itself: 0 x 100 is stored as 320 x
    // 100.
    const struct {
        int32_t width, height;
        int32_t storedWidth, storedHeight;
    } cases[] = { { 0, 0, 320, 240 }, { 0, 100, 320, 100 }, { 64, 48, 64, 48 } };
    for (const auto& c : cases) {
        VideoObject* object = video(c.width, c.height);
        EXPECT_EQ(object->requestedWidth(), c.storedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(object->requestedHeight(), c.storedHeight) << c.width << " x " << c.height;
        ASSERT_NE(object->node(), nullptr);
        const CharacterDefinition* character = object->node()->character();
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->kind, CharacterDefinition::kVideo);
        EXPECT_EQ(object->node()->characterType(), CharacterDefinition::kVideo);
        // In twentieths of a pixel, left, right, top, bottom: 64 x 48 gives { 0, 1280, 0, 960 }.
        EXPECT_EQ(character->bounds, (SRECT { 0, c.storedWidth * 20, 0, c.storedHeight * 20 }));
        // Current content: each Video's own character, found by no id.
        EXPECT_EQ(character->id, CharacterDefinition::kFreedId);
        // The video size is that of the picture shown, so it stays 0 whatever size was requested.
        EXPECT_EQ(object->getVideoWidth(), 0) << "no picture yet";
        EXPECT_EQ(object->getVideoHeight(), 0);
    }
    // Even two Videos of equal size must not share a character: the deblocking and smoothing flags
    // live there, and setting them on one would change the other.
    EXPECT_NE(video(0, 0)->node()->character(), video(0, 0)->node()->character());

    std::string message;
    // A negative side is refused with an error, not replaced by the default as 0 is.
    EXPECT_EQ(raised([&] { video(-1, 10); }, &message), 2006) << "a size no bitmap may have";
}

TEST_F(VideoObjectTest, TimelineVideosTakeTheirCharactersSize)
{
    // 4000 / 20 = 200 and 3000 / 20 = 150, so the bounds decide the size here and the 320 x 240
    // defaults do not apply.
    SObject* node = timelineNode(30, CharacterDefinition::kVideo, { 0, 4000, 0, 3000 });
    // Must be set before video() and cleared after it, or the node would still be on offer to the
    // next object constructed.
    core()->setNodeBeingConstructed(node);
    VideoObject* object = video(0, 0);
    core()->clearNodeBeingConstructed();
    EXPECT_EQ(object->node(), node);
    EXPECT_EQ(object->requestedWidth(), 200);
    EXPECT_EQ(object->requestedHeight(), 150);

    // A Video bound to a character of another kind: the content is broken.
    SObject* shape = timelineNode(31, CharacterDefinition::kShape, { 0, 200, 0, 200 });
    core()->setNodeBeingConstructed(shape);
    std::string message;
    EXPECT_EQ(raised([&] { video(0, 0); }, &message), 2136) << message;
    EXPECT_NE(message.find("Error #2136"), std::string::npos) << message;
    // raised() has already caught the error, so the node is cleared on this path too.
    core()->clearNodeBeingConstructed();
    // The error is not the only effect: the player is set to abort, and the shape's character and
    // node both read as video from now on.
    EXPECT_TRUE(player()->abortFlag());
    EXPECT_EQ(shape->character()->kind, CharacterDefinition::kVideo);
    EXPECT_EQ(shape->characterType(), CharacterDefinition::kVideo);
    player()->setAbortFlag(false);
}

TEST_F(VideoObjectTest, DeblockingAndSmoothingLiveInTheCharactersFlags)
{
    VideoObject* object = video(0, 0);
    // Values are clamped to 0..7, not masked: 9 is stored as 7, where 9 & 7 would give 1, and -2
    // becomes 0. The last case leaves 7 in place for the smoothing checks below.
    const struct {
        int32_t value, stored;
    } cases[] = { { 9, 7 }, { -2, 0 }, { 3, 3 }, { 7, 7 } };
    for (const auto& c : cases) {
        object->setDeblocking(c.value);
        EXPECT_EQ(object->getDeblocking(), c.stored) << c.value;
        // The shift drops bit 0, the smoothing, and leaves the deblocking value alone.
        EXPECT_EQ(object->node()->character()->videoFlags >> 1, c.stored);
    }
    EXPECT_FALSE(object->getSmoothing());
    object->setSmoothing(true);
    EXPECT_TRUE(object->getSmoothing());
    // Smoothing sets bit 0 only, so 7 in bits 1 to 3 gives 14 + 1 = 15.
    EXPECT_EQ(object->node()->character()->videoFlags, (7 << 1) | 1);
    object->setSmoothing(false);
    EXPECT_FALSE(object->getSmoothing());
    EXPECT_EQ(object->getDeblocking(), 7) << "smoothing leaves deblocking";
}

TEST_F(VideoObjectTest, ACameraNeedsThePermission)
{
    VideoObject* object = video(0, 0);
    auto* camera = make<CameraObject>(classes::Camera);
    std::string message;
    // Nobody has answered the permission yet, so the call raises, and it does so without keeping
    // the camera as the source.
    EXPECT_EQ(raised([&] { object->attachCamera(camera); }, &message), 3800);
    EXPECT_EQ(message, "Error #3800: This call requires Camera permission.");
    EXPECT_EQ(object->attachedSource(), nullptr) << "not stored";

    mediaauthorization::answerCapture(mediaauthorization::Media::Video, true);
    object->attachCamera(camera);
    EXPECT_EQ(object->attachedSource(), camera);
    // A camera's picture is not the Video's to clear.
    object->clear();
    EXPECT_EQ(object->attachedSource(), camera);
    // Null is accepted and drops the source that was kept.
    object->attachCamera(nullptr);
    EXPECT_EQ(object->attachedSource(), nullptr);

    // Any object is kept as the stream; only a NetStream attaches.
    object->attachNetStream(camera->toAtom());
    EXPECT_EQ(object->attachedSource(), camera);
}

// Without a stream the size is that of the picture the node's bitmap core
// holds (a timeline's or a camera's); nothing marks the node as fed by a
// stream.
TEST_F(VideoObjectTest, WithoutAStreamTheSizeIsThePictureOfTheNodesCore)
{
    // The uneven sizes would show up swapped sides; 0 x 0 stands for a core that was never given a
    // picture.
    const struct {
        int32_t width, height;
    } cases[] = { { 64, 48 }, { 1, 300 }, { 0, 0 } };
    for (const auto& c : cases) {
        VideoObject* object = video(0, 0);
        ASSERT_NE(object->node()->thread(), nullptr);
        if (c.width != 0) {
            ASSERT_TRUE(object->node()->videoCore()->setup(SBitmapCore::kFormat32, c.width, c.height));
        }
        EXPECT_EQ(object->getVideoWidth(), c.width) << c.width << " x " << c.height;
        EXPECT_EQ(object->getVideoHeight(), c.height) << c.width << " x " << c.height;
        EXPECT_FALSE(object->node()->thread()->hasFlag(ScriptThread::kShowsStream));
        // The node lets go of its core as it goes.
        object->node()->release();
    }
}

// A Video an img tag names is made at the tag's size; a side the tag
// leaves out is the Video's default.
TEST_F(VideoObjectTest, AnImageTagsVideoTakesTheTagsSize)
{
    // Installed before the first htmlText is set and removed after the last case, so it is in
    // place for each parse below.
    installFieldImageHost();
    const struct {
        const char* size;
        int32_t width, height;
    } cases[]
        = { { " width=\"40\" height=\"30\"", 40, 30 }, { " height=\"30\"", 320, 30 }, { "", 320, 240 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto* field = make<TextFieldObject>(classes::TextField);
        const std::string html
            = std::string("<img src=\"vexa.media.Video\" id=\"screen\"") + c.size + ">words";
        // Setting the property parses the markup at once, so the tag and its clip can be read
        // straight after.
        toplevel->setPublicProperty(field->toAtom(), core()->internStringLatin1("htmlText"),
            core()->newStringUTF8OrEmpty(html.c_str())->toAtom());
        const ImageTag* image = field->field().getImageTags();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->clip, nullptr);
        // The src names a class, so the clip is an instance of it and nothing is loaded from a
        // URL.
        EXPECT_FALSE(image->loadFromUrl);
        auto* made = dynamic_cast<VideoObject*>(image->clip->scriptObject());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->requestedWidth(), c.width);
        EXPECT_EQ(made->requestedHeight(), c.height);
    }
    uninstallFieldImageHost();
}

} // namespace
} // namespace tvmplus::player_vm_test
