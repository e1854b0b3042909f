// platform/linux/tests/LegacyVideoProgramTest.cpp: the legacy Video class
// end to end. A version-8 movie places a video character (no frames of its
// own) named "screen"; only legacy bytecode would make it a Video and
// attach a source, so a session on the main program's set-up calls the
// natives the way that code would, through TXnative of the legacy global
// object. The stand-in camera (the scripted user granting it), or a legacy
// NetStream downloading Sorenson pictures the ffmpeg CLI made from an HTTP
// server on 127.0.0.1, then shows on the stage where the Video stands; its
// size reads the camera's frame or the stream's decoded pictures, clear
// drops the shown picture until the next, and attachVideo(null) lets the
// source go.
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/linux/tests/FolderServer.h"
#include "platform/linux/tests/LegacySession.h"
#include "platform/linux/tests/ProgramMedia.h"
#include "player/core/SecurityContextScope.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "tools/movie/Container.h"
#include "tools/movie/MediaTags.h"
#include "tools/movie/Tags.h"
#include "tools/movie/VqvWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace linuxhost::legacyvideo {
namespace {

constexpr double kVideoClass = 667;
constexpr double kCameraClass = 2102;
constexpr double kNetConnectionClass = 2100;
constexpr double kNetStreamClass = 2101;
constexpr double kConnect = 0;
constexpr double kStreamCall = 202;
constexpr int32_t kStageWidth = 200, kStageHeight = 150;
constexpr int32_t kLeft = 20, kTop = 15;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The movie: a white stage with one video character of 160 x 120 pixels
// placed at (20, 15) as "screen".
std::vector<uint8_t> videoMovie()
{
    qmvwriter::TagStream tags;
    qmvwriter::appendSetBackgroundColor(tags, { 0xFF, 0xFF, 0xFF, 255 });
    qmvwriter::appendDefineVideoStream(tags, qmvwriter::VideoStream { 1, 0, 160, 120, 0, 0 });
    qmvwriter::Placement place;
    place.version = 2;
    place.depth = 1;
    place.characterId = 1;
    qmvwriter::Matrix at;
    at.tx = kLeft * 20;
    at.ty = kTop * 20;
    place.matrix = at;
    place.name = "screen";
    place.movieVersion = 8;
    qmvwriter::appendPlaceObject(tags, place);
    tags.showFrame();
    tags.showFrame();
    tags.end();
    qmvwriter::MovieHeader header;
    header.version = 8;
    header.frame = { 0, kStageWidth * 20, 0, kStageHeight * 20 };
    header.rate = 12 * 256;
    header.frameCount = 2;
    return qmvwriter::writeMovie(header, tags.bytes());
}

class LegacyVideoProgramTest : public legacysession::LegacySessionTest {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-legacy-video-test-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
        const std::vector<uint8_t> movie = videoMovie();
        std::ofstream(m_dir + "/video.qmv", std::ios::binary)
            .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        std::ofstream(m_dir + "/input.txt") << "1 permission camera granted\n";
        unsetenv("VH_CAMERAS");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    ScriptAtom property(LegacyScriptObject* object, const char* name)
    {
        ScriptAtom value = ScriptAtom::undefined();
        player()->getPropertyByName(object, name, &value);
        return value;
    }
    // What the last frame showed, which equals the stage painted whole:
    // the pixel at the Video's centre and whether any pixel inside it
    // differs from the white stage.
    struct Shown {
        uint32_t centre = 0;
        bool picture = false;
    };
    Shown shown()
    {
        std::vector<uint32_t> whole;
        EXPECT_TRUE(m_session.paintWholeBeside(whole)) << m_session.error();
        const std::vector<uint32_t> image = m_session.layer().presentedImage();
        EXPECT_EQ(whole.size(), image.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size() && i < image.size(); ++i)
            differing += (whole[i] & 0xFFFFFFu) != (image[i] & 0xFFFFFFu);
        EXPECT_EQ(differing, 0u) << "the frame as its whole repaint";
        Shown out;
        const int32_t width = m_session.stageWidth();
        if (image.size() < size_t(width) * size_t(m_session.stageHeight()))
            return out;
        out.centre = image[size_t(kTop + 60) * size_t(width) + size_t(kLeft + 80)];
        for (int32_t y = kTop + 2; y < kTop + 118; ++y)
            for (int32_t x = kLeft + 2; x < kLeft + 158; ++x)
                out.picture = out.picture || image[size_t(y) * size_t(width) + size_t(x)] != kWhite;
        return out;
    }
    // Frames run until done says so, for at most a few seconds of the wall
    // clock: the camera's thread may be scheduled late on a busy machine.
    bool runUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int frame = 0; !done(); ++frame) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_session.runFrame();
            if (frame >= 4)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The clip's Video, made as the class library makes it: the natives go
    // on its prototype. Held while the test runs.
    LegacyScriptObject* makeVideo()
    {
        SObject* node = player()->rootMovie()->rootObject()->firstChild();
        EXPECT_TRUE(node && node->thread()) << "a placed video has its clip";
        LegacyScriptObject* video = node && node->thread() ? player()->clipObject(node) : nullptr;
        if (!video)
            return nullptr;
        video->incrementRef();
        video->setProto(ScriptAtom::object(player()->newLegacyObject(0)), 0);
        call(native(kVideoClass, 0), {}, ScriptAtom::object(video), true);
        EXPECT_EQ(video->kind(), 17);
        return video;
    }

    std::string m_dir;
};

TEST_F(LegacyVideoProgramTest, ALegacyVideoShowsTheCameraItAttaches)
{
    ASSERT_TRUE(m_session.open(m_dir + "/video.qmv", nullptr)) << m_session.error();
    ASSERT_TRUE(m_session.loadInput(m_dir + "/input.txt")) << m_session.error();
    m_session.runFrame();
    ASSERT_EQ(player()->rootMovie()->version(), 8);
    LegacyScriptObject* video = makeVideo();
    ASSERT_NE(video, nullptr);
    SObject* node = player()->rootMovie()->rootObject()->firstChild();
    EXPECT_TRUE(property(video, "width").isUndefined()) << "nothing attached";
    EXPECT_FALSE(shown().picture) << "no picture of its own";

    // Camera.get() through the Camera natives.
    LegacyScriptObject* cameraClass = player()->newLegacyObject(0);
    cameraClass->setNativeFunction([](LegacyNativeCall&) {});
    cameraClass->setMemberByName("prototype", ScriptAtom::object(player()->newLegacyObject(0)), 0);
    cameraClass->setMemberByName("get", native(kCameraClass, 200), 0);
    global()->setMemberByName("Camera", ScriptAtom::object(cameraClass), 0);
    const ScriptAtom camera = call(member(cameraClass, "get"), {}, ScriptAtom::object(cameraClass));
    ASSERT_TRUE(camera.isObject());
    camera.objectValue()->incrementRef();

    // attachVideo(camera): its frames show where the Video stands, and the
    // size reads the camera's frame.
    // The native is made anew for each call, as a frame may take an
    // unreferenced one.
    const auto attachVideo
        = [&](ScriptAtom source) { call(native(kVideoClass, 1), { source }, ScriptAtom::object(video)); };
    attachVideo(camera);
    ASSERT_TRUE(runUntil([&] { return shown().picture; })) << "the camera's frames show";
    EXPECT_EQ(numberOf(property(video, "width")), 160);
    EXPECT_EQ(numberOf(property(video, "height")), 120);
    EXPECT_NE(shown().centre, kWhite);
    // The same camera again changes nothing.
    attachVideo(camera);
    m_session.runFrame();
    EXPECT_TRUE(shown().picture);

    // clear: the shown picture goes, the size stays; the camera's next
    // frame shows again.
    call(native(kVideoClass, 2), {}, ScriptAtom::object(video));
    ASSERT_NE(node->videoCoreIfAny(), nullptr);
    EXPECT_FALSE(node->videoCoreIfAny()->hasBits());
    EXPECT_EQ(numberOf(property(video, "width")), 160);
    ASSERT_TRUE(runUntil([&] { return node->videoCoreIfAny()->hasBits(); })) << "a new frame after clear";

    // attachVideo(null): the camera shows here no longer.
    attachVideo(ScriptAtom::null());
    for (int frame = 0; frame < 3; ++frame)
        m_session.runFrame();
    EXPECT_FALSE(shown().picture) << "the stage is white again";
    EXPECT_TRUE(property(video, "width").isUndefined());
    EXPECT_EQ(numberOf(property(camera.objectValue(), "activityLevel")), -1) << "nothing shows the camera";

    camera.objectValue()->decrementRef();
    video->decrementRef();
}

// A legacy NetStream of a null connection plays 2 s of 160 x 120 Sorenson
// pictures on the Video: its decoded size is the Video's, its pictures show
// where the Video stands, and attachVideo(null) takes them away.
TEST_F(LegacyVideoProgramTest, ALegacyVideoShowsTheStreamItAttaches)
{
    std::filesystem::create_directories(m_dir + "/served");
    const std::string flv = m_dir + "/encoded.flv";
    const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10 -t 2 -an "
                             "-c:v flv1 -g 10 -q:v 3 "
        + flv;
    ASSERT_EQ(std::system(make.c_str()), 0);
    qmvwriter::VqvWriter writer;
    writer.metaData({ { "duration", 2 }, { "width", 160 }, { "height", 120 } });
    for (const programmedia::Tag& tag : programmedia::tagsOf(flv))
        writer.tag(tag.type, tag.time, tag.body);
    std::ofstream(m_dir + "/served/pictures.vqv", std::ios::binary)
        .write(reinterpret_cast<const char*>(writer.bytes().data()), std::streamsize(writer.bytes().size()));
    folderserver::FolderServer server(m_dir + "/served");
    ASSERT_GT(server.port(), 0);

    ASSERT_TRUE(m_session.open(m_dir + "/video.qmv", nullptr)) << m_session.error();
    m_session.runFrame();
    // As the root's code: its sandbox asks for the download.
    SecurityContextScope root(player(), player()->rootMovie()->securityContext());
    const auto onRoot = [&](ScriptAtom function, std::vector<ScriptAtom> arguments, ScriptAtom receiver,
                            bool construct = false) {
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver.isObject() ? receiver.objectValue() : nullptr,
            player()->rootMovie(), ScriptAtom::undefined(), int32_t(arguments.size()), construct,
            function.objectValue(), 0, 0);
        return stack.pop();
    };
    LegacyScriptObject* video = makeVideo();
    ASSERT_NE(video, nullptr);
    SObject* node = player()->rootMovie()->rootObject()->firstChild();

    // new NetStream(connection) of a NetConnection connected to null.
    const ScriptAtom connection = onRoot(member(global(), "NetConnection"), {}, {}, true);
    ASSERT_TRUE(connection.isObject());
    onRoot(native(kNetConnectionClass, kConnect), { ScriptAtom::null() }, connection);
    const ScriptAtom stream = onRoot(member(global(), "NetStream"), { connection }, {}, true);
    ASSERT_TRUE(stream.isObject());
    ASSERT_EQ(stream.objectValue()->kind(), 16);
    stream.objectValue()->incrementRef();

    const auto attachVideo
        = [&](ScriptAtom source) { onRoot(native(kVideoClass, 1), { source }, ScriptAtom::object(video)); };
    attachVideo(stream);
    EXPECT_TRUE(node->thread()->hasFlag(ScriptThread::kShowsStream));
    EXPECT_EQ(numberOf(property(video, "width")), 0) << "nothing decoded yet";
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/pictures.vqv";
    onRoot(native(kNetStreamClass, kStreamCall),
        { stream, string("play"), ScriptAtom::null(), string(url.c_str()) }, stream);
    ASSERT_TRUE(runUntil([&] { return numberOf(property(video, "width")) == 160 && shown().picture; }))
        << "the stream's pictures show; width " << numberOf(property(video, "width"));
    EXPECT_EQ(numberOf(property(video, "height")), 120);
    EXPECT_NE(shown().centre, kWhite);

    attachVideo(ScriptAtom::undefined());
    m_session.runFrame();
    EXPECT_FALSE(shown().picture) << "the stage is white again";
    EXPECT_TRUE(property(video, "width").isUndefined());

    stream.objectValue()->decrementRef();
    video->decrementRef();
}

} // namespace
} // namespace linuxhost::legacyvideo
