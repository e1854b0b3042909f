// media/capture/natives/tests/CameraObjectTest.cpp: the Camera natives
// over a test device: the permission they need, the instances and script
// objects getCamera gives, the default camera, the pixels copyToByteArray
// writes, and the frames an attached Video shows, raw and through the
// Sorenson loopback.
#include "media/capture/natives/CameraObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptAtom.h"
#include "media/capture/CameraInstanceManager.h"
#include "media/capture/CoreCamera.h"
#include "media/capture/LegacyCaptureNatives.h"
#include "media/capture/PlatformCameraManager.h"
#include "media/video/frames/VideoFrameSource.h"
#include "media/video/natives/VideoObject.h"
#include "net/access/bridge/LegacyValueConversion.h"
#include "platform/ios/sensors/MediaAuthorization.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/PlayerSettings.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/SObject.h"
#include "player/display/natives/tests/DisplayObjectsFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cstring>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// The time the test backend's clock reports. Only step() moves it, and it runs on from test to
// test, so nothing may rely on its absolute value.
int64_t g_now = 1000;
// What legacy "onActivity" handlers heard.
std::vector<bool> g_heard;

// The pixel of the test picture at (x, y): each channel tells a position.
uint32_t pictureAt(int32_t x, int32_t y)
{
    // Opaque, red from the column, green from the row, blue fixed. (5, 7) gives 0xFF141C80: 5 * 4
    // = 0x14 and 7 * 4 = 0x1C. Both channels wrap after 64 pixels, so column 159 has red 636 &
    // 0xFF = 0x7C.
    return 0xFF000000u | uint32_t(x * 4 & 0xFF) << 16 | uint32_t(y * 4 & 0xFF) << 8 | 0x80u;
}

// A device whose frames are handed in by the test, synchronously.
class TestCamera final : public PlatformCamera {
public:
    TestCamera(CoreCamera* core, std::string name)
        : PlatformCamera(core)
        , m_name(std::move(name))
    {
    }
    std::string getName() const override { return m_name; }
    const char* getPosition() const override { return "front"; }
    void prepare() override { }
    void start() override { started = true; }
    void stop(int32_t) override { started = false; }
    // The single 160 x 120 mode is added on the first call only, so repeated listing makes no
    // duplicates. The rate of every mode is rewritten to the requested one, so no rate is ever
    // refused here.
    void listModes(const CaptureMode& request) override
    {
        if (core()->modes().empty()) {
            CaptureMode mode;
            mode.width = 160;
            mode.height = 120;
            core()->modes().push_back(mode);
        }
        for (CaptureMode& mode : core()->modes())
            mode.fps = request.fps;
    }
    // Bottom row first, as the device's buffers keep frames.
    void copyFrame(uint8_t* buffer) override
    {
        // Set before the pixels are written, since the loop below stores four bytes for each of
        // them: 76800 bytes for a 160 x 120 frame.
        core()->setBytesPerPixel(4);
        const int32_t w = core()->width(), h = core()->height();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t p = pictureAt(x, y);
                // Row y goes to buffer row h - 1 - y: with 120 rows, picture row 7 is stored in
                // row 112. drawFrame and copyPixels undo this flip, so all three must agree on it.
                std::memcpy(buffer + (size_t(h - 1 - y) * w + x) * 4, &p, 4);
            }
    }
    // Turns the bottom-first buffer into top-first rows: of 120 rows, output row 0 comes from
    // buffer row 119. Source rows are packed at width * 4 bytes, while the destination advances by
    // rowBytes, which counts bytes and is why pixels is cast before the addition.
    void drawFrame(
        const uint8_t* buffer, uint32_t* pixels, int32_t width, int32_t height, int32_t rowBytes) override
    {
        const int32_t rows = std::min(core()->height(), height);
        const int32_t w = std::min(core()->width(), width);
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(reinterpret_cast<uint8_t*>(pixels) + size_t(r) * rowBytes,
                buffer + size_t(rows - 1 - r) * core()->width() * 4, size_t(w) * 4);
    }
    // The rectangle is in upright picture coordinates, with right and bottom exclusive, and must
    // lie within the frame, as nothing is clipped here. The words go out packed, row by row, so
    // destination needs (right - left) * (bottom - top) of them.
    bool copyPixels(const uint8_t* buffer, const CaptureRect& rect, uint32_t* destination) override
    {
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) {
                uint32_t word;
                std::memcpy(&word, buffer + (size_t(core()->height() - 1 - y) * core()->width() + x) * 4, 4);
                *destination++ = word | 0xFF000000u;
            }
        return true;
    }
    int32_t loadPercent() const override { return 1; }
    void yield() override { }

    bool started = false;

private:
    std::string m_name;
};

// Stands in for the platform's devices: one TestCamera for each name, with the position in the
// list as the device index. Valid indexes run from 0 to deviceCount() - 1, and an empty list means
// no camera.
class TestBackend final : public CameraBackend {
public:
    explicit TestBackend(std::vector<std::string> names)
        : m_names(std::move(names))
    {
    }
    int32_t deviceCount() override { return int32_t(m_names.size()); }
    std::unique_ptr<PlatformCamera> makeCamera(
        int32_t device, CoreCamera* core, PlatformCameraManager&) override
    {
        return std::make_unique<TestCamera>(core, m_names[size_t(device)]);
    }
    bool isSupported() override { return true; }
    // The lambda captures nothing and reads g_now at each call, so a step of the test clock is
    // seen by everything that holds this clock.
    FrameRateHistory::Clock clock() override
    {
        return [] { return g_now; };
    }

private:
    std::vector<std::string> m_names;
};

// Sets up a player with two test cameras, "Front" and "Back", and no permission; a test calls
// grant() when it needs one. Frames move only when a test calls step(), so each picture and each
// event happens at a known point.
class CameraObjectTest : public DisplayObjectsFixture {
protected:
    CameraObjectTest()
        : frame(core(), toplevel->codeContext())
    {
        player()->setRootMovieVersion(70);
        useCameras({ "Front", "Back" });
    }
    // The order matters: the capture instances go first, while the backend that made their devices
    // is still set, then the video nodes, then the backend. The permission is reset last, so that
    // a grant() does not leak into a test that expects error 3800.
    ~CameraObjectTest() override
    {
        if (auto& instances = player()->networkServices().captureInstances())
            instances->clear(*player());
        // The nodes' video cores go with them.
        for (VideoObject* made : m_videos)
            if (made->node())
                made->node()->release();
        PlatformCameraManager::instance().setBackend(nullptr);
        mediaauthorization::resetDevice();
    }
    // Replaces the device list. The instances are cleared first because they use devices of the
    // old backend; a CameraInstance pointer fetched before this call must not be used after it.
    void useCameras(std::vector<std::string> names)
    {
        if (auto& instances = player()->networkServices().captureInstances())
            instances->clear(*player());
        PlatformCameraManager::instance().setBackend(std::make_unique<TestBackend>(std::move(names)));
    }
    void grant() { mediaauthorization::answerCapture(mediaauthorization::Media::Video, true); }
    CameraClass* cameraClass() { return static_cast<CameraClass*>(platformClass(classes::Camera)); }
    // Makes a Video as large as the test picture, so a frame pixel and a shown pixel have the same
    // coordinates. argv[0] is the receiver's slot and is not in the count of 2. The object is
    // recorded so that the destructor can release its node.
    VideoObject* video()
    {
        Atom argv[3] = { 0, core()->intToAtom(160), core()->intToAtom(120) };
        m_videos.push_back(make<VideoObject>(classes::Video, 2, argv));
        return m_videos.back();
    }
    // The result is held, so a collection during the test does not take it while only a local
    // pointer refers to it.
    ScriptObject* rect(double x, double y, double w, double h)
    {
        return hold(atomPointer<ScriptObject>(toplevel->newRectangle(x, y, w, h)));
    }
    ByteArrayObject* bytes()
    {
        // construct() takes the class itself in argv[0], and the count of 0 leaves it out.
        ClassClosure* type = toplevel->getBuiltinClass(builtinlib::classes::ByteArray);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    // A frame arrives and the network step draws it.
    bool step(CameraInstance* instance)
    {
        // Time moves before the frame arrives, so no two frames carry the same time.
        g_now += 100;
        // A frame is delivered only while the device captures. On the first step after a display
        // is attached it does not yet, so that step merely lets update() start it; the second step
        // brings the first picture.
        if (instance->device()->capturing())
            instance->device()->frameArrived(false);
        return instance->update();
    }

    // A legacy native call of the Camera class on self.
    ScriptAtom legacy(uint32_t id, LegacyScriptObject* self, std::vector<ScriptAtom> arguments = {})
    {
        // Fills the call record by hand and sends it through the same dispatcher for every method
        // id. A null self becomes an undefined receiver, as for the static get and names. The
        // argument vector is a parameter, so the pointer stored in the call stays valid until the
        // dispatch returns.
        LegacyNativeCall call;
        call.player = player();
        call.methodId = id;
        call.thisValue = self ? ScriptAtom::object(self) : ScriptAtom::undefined();
        call.argumentCount = int32_t(arguments.size());
        call.arguments = arguments.data();
        legacycapture::cameraNativeDispatch(call);
        return call.result;
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    ScriptAtom text(const char* value)
    {
        ScriptAtom made = ScriptAtom::undefined();
        made.setString(player(), value, 8);
        return made;
    }
    std::string textOf(ScriptAtom value)
    {
        // The C string is a new allocation owned by this function, so it is copied into the result
        // and then freed with systemFree. A null result reads as an empty string.
        char* bytes = player()->valueToNewCString(value);
        std::string result = bytes ? bytes : "";
        VHgc::systemFree(bytes);
        return result;
    }

    // Made from the toplevel's code context and kept as a member, so it is in place for the whole
    // test body, as natives called from script would find it.
    CodeContextFrameGuard frame;
    // The videos made by video(), kept for the node release in the destructor.
    std::vector<VideoObject*> m_videos;
};

// The check is made at each call and not when the camera is made: getCamera succeeds without
// permission, and the same object starts to work once grant() has run.
TEST_F(CameraObjectTest, EveryCallButThreeNeedsThePermission)
{
    CameraObject* camera = hold(cameraClass()->getCamera(nullptr));
    ASSERT_NE(camera, nullptr);
    // Each entry pairs a call with its name, so a failure in the loop below tells which native let
    // the call through.
    const struct {
        const char* name;
        std::function<void()> call;
    } guarded[] = {
        { "setMode", [&] { camera->setMode(320, 240, 15, true); } },
        { "setQuality", [&] { camera->setQuality(0, 50); } },
        { "setKeyFrameInterval", [&] { camera->setKeyFrameInterval(4); } },
        { "setMotionLevel", [&] { camera->setMotionLevel(10, 100); } },
        { "setLoopback", [&] { camera->setLoopback(true); } },
        { "setCursor", [&] { camera->setCursor(true); } },
        { "activityLevel", [&] { camera->getActivityLevel(); } },
        { "bandwidth", [&] { camera->getBandwidth(); } },
        { "currentFPS", [&] { camera->getCurrentFPS(); } },
        { "fps", [&] { camera->getFps(); } },
        { "height", [&] { camera->getHeight(); } },
        { "keyFrameInterval", [&] { camera->getKeyFrameInterval(); } },
        { "loopback", [&] { camera->getLoopback(); } },
        { "motionLevel", [&] { camera->getMotionLevel(); } },
        { "motionTimeout", [&] { camera->getMotionTimeout(); } },
        { "name", [&] { camera->getName(); } },
        { "position", [&] { camera->getPosition(); } },
        { "quality", [&] { camera->getQuality(); } },
        { "width", [&] { camera->getWidth(); } },
        { "copyToByteArray", [&] { camera->copyToByteArray(rect(0, 0, 2, 2), bytes()); } },
    };
    for (const auto& g : guarded) {
        // raised() gives the id of the error the call threw, or 0 when it threw none.
        std::string message;
        EXPECT_EQ(raised(g.call, &message), 3800) << g.name;
    }
    std::string message;
    EXPECT_EQ(raised([&] { camera->getMuted(); }, &message), 0);
    EXPECT_EQ(raised([&] { camera->getIndex(); }, &message), 0);
    EXPECT_EQ(raised([&] { camera->requestPermission(); }, &message), 0);
    grant();
    // The refused setters left no trace: the width is 160 and not the 320 given to setMode, and
    // the key frame interval is 15 and not the 4 given above.
    EXPECT_EQ(camera->getWidth(), 160);
    EXPECT_EQ(camera->getKeyFrameInterval(), 15);
    // A negative bandwidth is stored as 0, while the quality passed with it is taken as given.
    camera->setQuality(-5, 50);
    EXPECT_EQ(camera->getBandwidth(), 0);
    EXPECT_EQ(camera->getQuality(), 50);
}

// Three layers are told apart here: script objects, of which each getCamera makes a new one;
// instances, one for each domain and camera; and devices, shared by the instances of all domains.
TEST_F(CameraObjectTest, ScriptCamerasShareTheirInstanceAndDomainsDoNot)
{
    grant();
    CameraObject* first = hold(cameraClass()->getCamera(nullptr));
    CameraObject* second = hold(cameraClass()->getCamera(nullptr));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->findInstance(), second->findInstance());
    EXPECT_EQ(first->findInstance()->scriptCamera(), second) << "events go to the newer";
    // The camera is chosen by its index written as text, so "1" is the second of the two names,
    // and getName then gives the device's own name.
    CameraObject* back = hold(cameraClass()->getCamera(str("1")));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getIndex(), 1);
    EXPECT_EQ(StringUtf8Copy(back->getName()).c_str(), std::string("Back"));
    EXPECT_EQ(cameraClass()->getCamera(str("7")), nullptr) << "no such camera";

    CameraInstanceManager& manager = CameraInstanceManager::of(player());
    // Only the addresses matter: they serve as two distinct domain keys, and the values are not
    // used.
    int a = 0, b = 0;
    CameraInstance* inA = manager.getCamera(nullptr, &a);
    EXPECT_NE(inA, manager.getCamera(nullptr, &b)) << "another domain, another instance";
    EXPECT_EQ(inA, manager.getCamera(nullptr, &a));
    // Separate instances, yet one device: a setting made on the device through one domain is seen
    // by the other.
    EXPECT_EQ(inA->device(), manager.getCamera(nullptr, &b)->device());

    ArrayObject* names = cameraClass()->getNames();
    EXPECT_EQ(names->getLength(), 2u);
}

TEST_F(CameraObjectTest, TheDefaultSkipsOldCaptureDriversAndIsStored)
{
    // The old capture driver stands first on purpose, so that a default of 0 would show that it
    // was not skipped.
    useCameras({ "ATI Capture", "Front" });
    CameraInstanceManager& manager = CameraInstanceManager::of(player());
    EXPECT_EQ(manager.defaultCameraIndex(), "1");
    // The setting keeps the device's name, "Front", while defaultCameraIndex() and the device's
    // name() both give the index as text, "1".
    const ScriptAtom stored = player()->settings().getValue("defaultcamera");
    ASSERT_TRUE(stored.isText());
    EXPECT_EQ(std::string(stored.stringValue()->utf8()), "Front");
    EXPECT_EQ(manager.getCamera(nullptr, nullptr)->device()->name(), "1");

    // With an empty list the default lookup finds nothing, and getCamera answers null instead of
    // throwing.
    useCameras({});
    EXPECT_EQ(cameraClass()->getCamera(nullptr), nullptr) << "no camera, no object";
}

// Follows one camera through its whole use: idle, attached, capturing, read by two routes, and
// detached. The video's bitmap and copyToByteArray must both show the picture upright, although
// the device keeps it bottom row first.
TEST_F(CameraObjectTest, AnAttachedVideoShowsTheFramesAndCopiesReadThem)
{
    grant();
    CameraObject* camera = hold(cameraClass()->getCamera(nullptr));
    CameraInstance* instance = camera->findInstance();
    VideoObject* shown = video();
    // Nothing shows the camera yet, so the step neither starts the device nor draws, and the
    // activity level stays at -1.
    EXPECT_FALSE(step(instance));
    EXPECT_EQ(instance->activityLevel(), -1) << "unused: no level";
    shown->attachCamera(camera);
    EXPECT_EQ(instance->displayCount(), 1);
    EXPECT_FALSE(step(instance)) << "the first step starts capture";
    EXPECT_TRUE(step(instance));
    SBitmapCore* core = shown->node()->videoCoreIfAny();
    ASSERT_NE(core, nullptr);
    // The pixel buffer is read only between lockBits and unlockBits, so the pixel is copied out
    // before the unlock.
    core->lockBits(false);
    const uint8_t* pixels = core->getPixelBuffer();
    ASSERT_NE(pixels, nullptr);
    uint32_t pixel;
    // Row 7, column 5: whole rows are skipped by rowBytes, which may be more than width * 4, and
    // columns by 4 bytes.
    std::memcpy(&pixel, pixels + size_t(core->rowBytes()) * 7 + 5 * 4, 4);
    core->unlockBits();
    EXPECT_EQ(pixel, pictureAt(5, 7)) << "upright, as captured";

    // 2 x 2 pixels big-endian; a rectangle outside writes nothing.
    ByteArrayObject* out = bytes();
    camera->copyToByteArray(rect(3, 4, 2, 2), out);
    EXPECT_EQ(out->getPosition(), 16u);
    const uint8_t* written = out->store().getBuffer();
    // The last of the four pixels, (3 + 1, 4 + 1), fills bytes 12 to 15. pictureAt(4, 5) is
    // 0xFF101480, so alpha 0xFF comes first, then red 0x10 and green 0x14.
    const uint32_t expected = pictureAt(4, 5);
    EXPECT_EQ(written[12], 0xFF);
    EXPECT_EQ(written[13], uint8_t(expected >> 16));
    EXPECT_EQ(written[14], uint8_t(expected >> 8));
    // Wholly outside the 160 x 120 picture: no error is raised, and the position and length stay
    // at the 16 bytes of the first copy.
    camera->copyToByteArray(rect(500, 500, 4, 4), out);
    EXPECT_EQ(out->getPosition(), 16u);
    EXPECT_EQ(out->getLength(), 16u);

    // Detached: the device goes and the level with it.
    shown->attachCamera(nullptr);
    EXPECT_EQ(instance->displayCount(), 0);
    // Detaching the only display releases the device at once, without another step. The permission
    // is still granted, so the -1 below is the level of an unused camera and not a refusal.
    EXPECT_FALSE(instance->usingDevice());
    EXPECT_EQ(camera->getActivityLevel(), -1);
    EXPECT_FALSE(instance->device()->capturing());
}

// What a picture sink was handed last.
struct SunkPicture {
    // Compared by address only, to show that the sink is handed the same display it was attached
    // with.
    void* display = nullptr;
    std::vector<uint32_t> pixels;
    // The count tells whether a picture came at all; a colour space of -1 means that none has.
    int32_t width = 0, height = 0, colourSpace = -1, count = 0;
};
// Global, because the sink is a plain function with no state of its own. The test clears it before
// use.
SunkPicture g_sunk;

// Copies the picture instead of keeping the pointer, so that the test can look at it after step()
// has returned. Going row by row drops any padding in rowBytes, which leaves pixel (x, y) at index
// y * width + x.
void sinkPicture(void* display, const uint8_t* pixels, int32_t rowBytes, int32_t width, int32_t height,
    int32_t colourSpace)
{
    g_sunk.display = display;
    g_sunk.width = width, g_sunk.height = height, g_sunk.colourSpace = colourSpace;
    g_sunk.pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&g_sunk.pixels[size_t(y) * size_t(width)], pixels + size_t(y) * size_t(rowBytes),
            size_t(width) * 4);
    ++g_sunk.count;
}

// A display without a node (a video texture) takes the raw picture, even
// under loopback, which only a Video's decoder shows; it keeps the device
// in use until it goes.
TEST_F(CameraObjectTest, APictureSinkTakesTheRawFramesUntilItIsDetached)
{
    grant();
    g_sunk = {};
    CameraObject* camera = hold(cameraClass()->getCamera(nullptr));
    CameraInstance* instance = camera->findInstance();
    // Any script object can stand as the display here, since the sink gets it back only as a
    // pointer; a ByteArray is simply at hand.
    ScriptObject* display = bytes();
    camera->setLoopback(true);
    instance->attachPictureSink(display, &sinkPicture);
    instance->attachPictureSink(display, &sinkPicture);
    EXPECT_EQ(instance->displayCount(), 1) << "once, however often attached";
    step(instance);
    EXPECT_TRUE(step(instance));
    ASSERT_GT(g_sunk.count, 0);
    EXPECT_EQ(g_sunk.display, static_cast<void*>(display));
    EXPECT_EQ(g_sunk.colourSpace, 5);
    // These stop the test before the index below could run past the stored pixels. At a width of
    // 160 that index is 7 * 160 + 5 = 1125.
    ASSERT_GT(g_sunk.width, 7);
    ASSERT_GT(g_sunk.height, 7);
    EXPECT_EQ(g_sunk.pixels[size_t(7) * size_t(g_sunk.width) + 5], pictureAt(5, 7)) << "upright, as captured";
    instance->detachPictureSink(display);
    EXPECT_EQ(instance->displayCount(), 0);
    EXPECT_FALSE(instance->usingDevice());
    // The count is taken after the detach, so that one further step can show that no more pictures
    // reach the sink.
    const int32_t sunk = g_sunk.count;
    step(instance);
    EXPECT_EQ(g_sunk.count, sunk);
}

// Under loopback the attached video shows the frame after it has been encoded and decoded again.
// The test checks that the source changes its codec id, that the decoded picture is still the
// right one, and that the raw source returns afterwards.
TEST_F(CameraObjectTest, LoopbackShowsTheEncodedPicture)
{
    grant();
    CameraObject* camera = hold(cameraClass()->getCamera(nullptr));
    CameraInstance* instance = camera->findInstance();
    VideoObject* shown = video();
    shown->attachCamera(camera);
    camera->setLoopback(true);
    // The highest quality, to keep the coding loss within the tolerance checked below.
    camera->setQuality(0, 100);
    step(instance);
    EXPECT_TRUE(step(instance));
    EXPECT_EQ(instance->frameSource()->codecId(0), 2) << "a Sorenson decoder draws";
    SBitmapCore* core = shown->node()->videoCoreIfAny();
    ASSERT_NE(core, nullptr);
    core->lockBits(false);
    const uint8_t* pixels = core->getPixelBuffer();
    ASSERT_NE(pixels, nullptr);
    // Lossy, but close: the green channel carries the row.
    int32_t worst = 0;
    // Eight rows, from 8 to 99, all in column 40. The green value falls back to 0 at row 64, and
    // the samples at 60 and 73 keep clear of that jump, where lossy coding would blur most.
    for (int32_t y = 8; y < 112; y += 13) {
        uint32_t pixel;
        std::memcpy(&pixel, pixels + size_t(core->rowBytes()) * y + 40 * 4, 4);
        // Both channels are made signed before the subtraction; an unsigned difference would wrap
        // when the decoded value is the smaller one.
        worst = std::max(worst, std::abs(int32_t(pixel >> 8 & 0xFF) - int32_t(pictureAt(40, y) >> 8 & 0xFF)));
    }
    core->unlockBits();
    // Green rises by 4 a row, so 24 allows an error worth six rows. A picture shown upside down
    // would fail by far: row 8 expects 32 and would hold row 111's 188.
    EXPECT_LE(worst, 24);
    camera->setLoopback(false);
    // The raw source comes back with the next step after loopback is turned off.
    step(instance);
    EXPECT_EQ(instance->frameSource()->codecId(0), 0) << "the raw source is back";
}

// Covers the link between the legacy and the script camera objects first, then the legacy getters
// and setters with their rounding and clamping, and last a receiver that is not a camera.
TEST_F(CameraObjectTest, TheLegacyCameraReadsAndSetsItsInstancesDevice)
{
    grant();
    CameraObject* camera = hold(cameraClass()->getCamera(nullptr));
    CameraInstance* instance = camera->findInstance();
    LegacyScriptObject* own = instance->legacyObject();
    ASSERT_NE(own, nullptr);
    // Held by the instance alone, it outlives a full collection.
    player()->gc()->collect(false);
    // The object's kind and its native pointer lead from the legacy side back to the instance.
    EXPECT_EQ(own->kind(), kKindCamera);
    EXPECT_EQ(own->nativeData(), instance);
    // Handed to legacy code, the script Camera is its instance's object.
    const ScriptAtom converted = convertTvmAtomToScriptAtom(toplevel, camera->toAtom(), nullptr);
    ASSERT_TRUE(converted.isObject());
    EXPECT_EQ(converted.objectValue(), own);

    // get: the default camera once per domain; by name; none past the list.
    const ScriptAtom byDefault = legacy(legacycapture::kCameraGet, nullptr, { ScriptAtom::undefined() });
    ASSERT_TRUE(byDefault.isObject());
    // A missing argument means the same as an undefined one: both give the default camera, and the
    // same object each time.
    EXPECT_EQ(legacy(legacycapture::kCameraGet, nullptr).objectValue(), byDefault.objectValue());
    const ScriptAtom back = legacy(legacycapture::kCameraGet, nullptr, { text("1") });
    ASSERT_TRUE(back.isObject());
    EXPECT_EQ(textOf(legacy(legacycapture::kCameraName, back.objectValue())), "Back");
    // An index past the list gives null and not undefined, so the raw words are compared.
    EXPECT_EQ(legacy(legacycapture::kCameraGet, nullptr, { text("7") }).word, ScriptAtom::null().word);
    const ScriptAtom names = legacy(legacycapture::kCameraNames, nullptr);
    ASSERT_TRUE(names.isObject());
    EXPECT_EQ(names.objectValue()->getLength(), 2);

    // The legacy domain's camera. It shares its device with the script camera's instance above,
    // which is why the last check of this test can read the interval through that instance.
    LegacyScriptObject* cam = byDefault.objectValue();
    // -5 is clamped to 0 and 50.5 rounds to 51; both are read back below.
    legacy(legacycapture::kCameraSetQuality, cam, { number(-5), number(50.5) });
    // Above the upper limit, so 400 is stored as 300.
    legacy(legacycapture::kCameraSetKeyFrameInterval, cam, { number(400) });
    // The level 150 is clamped to 100, and the timeout left out becomes 2000.
    legacy(legacycapture::kCameraSetMotionLevel, cam, { number(150) });
    legacy(legacycapture::kCameraSetLoopback, cam, { number(1) });
    // With only two arguments the call is ignored, so the width and height below are still 160 and
    // 120.
    legacy(legacycapture::kCameraSetMode, cam, { number(320), number(240) }) /* needs three */;
    // Numbers rounded half away from zero; the level and interval clamped;
    // no timeout asks for the default.
    const struct {
        uint32_t id;
        double value;
    } numbers[] = {
        { legacycapture::kCameraKeyFrameInterval, 300 },
        { legacycapture::kCameraBandwidth, 0 },
        { legacycapture::kCameraMotionLevel, 100 },
        { legacycapture::kCameraMotionTimeout, 2000 },
        { legacycapture::kCameraQuality, 51 },
        { legacycapture::kCameraWidth, 160 },
        { legacycapture::kCameraHeight, 120 },
        { legacycapture::kCameraFps, 15 },
        { legacycapture::kCameraActivityLevel, -1 },
    };
    // The id is printed on failure, as the table holds no names.
    for (const auto& n : numbers)
        EXPECT_EQ(player()->valueToNumber(legacy(n.id, cam), false), n.value) << n.id;
    EXPECT_EQ(legacy(legacycapture::kCameraLoopback, cam).word, ScriptAtom::boolean(true).word);
    EXPECT_EQ(legacy(legacycapture::kCameraMuted, cam).word, ScriptAtom::boolean(false).word);
    EXPECT_TRUE(legacy(legacycapture::kCameraNativeModes, cam).isUndefined());
    EXPECT_EQ(textOf(legacy(legacycapture::kCameraName, cam)), "Front");
    EXPECT_EQ(textOf(legacy(legacycapture::kCameraIndex, cam)), "0");
    // With all three arguments the mode changes. Unlike the other numbers, the rate keeps its
    // fraction: 7.6 is not rounded to 8.
    legacy(legacycapture::kCameraSetMode, cam, { number(80), number(60), number(7.6) });
    EXPECT_EQ(player()->valueToNumber(legacy(legacycapture::kCameraWidth, cam), false), 80);
    EXPECT_EQ(player()->valueToNumber(legacy(legacycapture::kCameraFps, cam), false), 7.6) << "unrounded";

    // Any other receiver reaches no device.
    LegacyScriptObject* plain = player()->newLegacyObject(0);
    EXPECT_TRUE(legacy(legacycapture::kCameraWidth, plain).isUndefined());
    legacy(legacycapture::kCameraSetKeyFrameInterval, plain, { number(4) });
    EXPECT_EQ(instance->device()->keyFrameInterval(), 300);
}

// Both copies refuse to run without permission and reject a null target; before the first picture
// the bitmap is left as it was. After that they must give the picture upright and in row order.
TEST_F(CameraObjectTest, TheNewestPictureDrawsIntoABitmapDataAndCopiesIntoAVector)
{
    player()->mainDisplayList()->view().setClient(std::make_unique<MemorySurfaceClient>());
    CameraObject* camera = hold(cameraClass()->getCamera(nullptr));
    ClassClosure* bitmaps = platformClass(classes::BitmapData);
    // argv[0] is the class, left out of the count of 4. The bitmap has the picture's size and
    // starts opaque blue; every picture pixel has blue 0x80, so an untouched pixel cannot pass for
    // a drawn one.
    Atom argv[5] = { bitmaps->toAtom(), core()->intToAtom(160), core()->intToAtom(120), kTrueAtom,
        core()->uintToAtom(0xFF0000FFu) };
    auto* bitmap
        = hold(static_cast<BitmapDataObject*>(atomPointer<ScriptObject>(bitmaps->construct(4, argv))));
    auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(builtinlib::classes::Vector));
    // Starts with length 1, so that the copy below has to grow it.
    auto* vector = hold(static_cast<UIntVectorObject*>(
        vectors->newTypedVector(toplevel->getBuiltinClass(builtinlib::classes::uint), 1)));
    std::string message;
    EXPECT_EQ(raised([&] { camera->drawToBitmapData(bitmap); }, &message), 3800);
    EXPECT_EQ(raised([&] { camera->copyToVector(rect(0, 0, 2, 2), vector); }, &message), 3800);
    grant();
    EXPECT_EQ(raised([&] { camera->drawToBitmapData(nullptr); }, &message), 2007);
    EXPECT_EQ(raised([&] { camera->copyToVector(rect(0, 0, 2, 2), nullptr); }, &message), 2007);
    // No picture yet: nothing changes.
    camera->drawToBitmapData(bitmap);
    EXPECT_EQ(bitmap->bitmapCore()->getPixel32(3, 2), 0xFF0000FFu);
    // Drawing into a bitmap does not start the device; an attached display does. The two steps
    // then start the capture and bring the first picture.
    VideoObject* shown = video();
    shown->attachCamera(camera);
    step(camera->findInstance());
    ASSERT_TRUE(step(camera->findInstance()));

    camera->drawToBitmapData(bitmap);
    EXPECT_EQ(bitmap->bitmapCore()->getPixel32(3, 2), pictureAt(3, 2)) << "upright";
    // The far corner, 0xFF7CDC80, shows that the whole picture was drawn and not flipped: upside
    // down, its green would be row 0's 0 instead of 0xDC.
    EXPECT_EQ(bitmap->bitmapCore()->getPixel32(159, 119), pictureAt(159, 119));

    // Three by two from (10, 20): the vector grows to six, row by row.
    camera->copyToVector(rect(10, 20, 3, 2), vector);
    ASSERT_EQ(vector->getLength(), 6u);
    EXPECT_EQ(vector->element(0), pictureAt(10, 20));
    // Element 5 is row 1, column 2 of the rectangle, as 1 * 3 + 2 = 5, which is picture pixel (10
    // + 2, 20 + 1).
    EXPECT_EQ(vector->element(5), pictureAt(12, 21));
    camera->copyToVector(rect(500, 500, 2, 2), vector);
    EXPECT_EQ(vector->getLength(), 6u) << "a rectangle outside copies nothing";

    // A disposed bitmap is an error of its own, 2015, distinct from the 2007 for null.
    bitmap->dispose();
    EXPECT_EQ(raised([&] { camera->drawToBitmapData(bitmap); }, &message), 2015);
    shown->attachCamera(nullptr);
}

// No permission is granted here: the test works on the instance and its device directly and passes
// through none of the natives that check it.
TEST_F(CameraObjectTest, LegacyContentHearsActivityThroughOnActivity)
{
    player()->rootMovie()->setTX3(false);
    CameraInstance* instance = CameraInstanceManager::of(player()).getCamera(nullptr, nullptr);
    ASSERT_NE(instance, nullptr);
    // Shared by the whole program, so it is emptied before the handler can add to it.
    g_heard.clear();
    LegacyScriptObject* handler = player()->newLegacyObject(0);
    // Captures nothing, hence the global list. A call with any argument count but one is recorded
    // as false, so a wrongly formed event also fails the test.
    handler->setNativeFunction([](LegacyNativeCall& call) {
        g_heard.push_back(
            call.argumentCount == 1 && call.player->valueToBoolean(call.arguments[0].resolved()));
    });
    // The handler is set on the instance's own legacy object, as that is where activity events are
    // sent.
    instance->legacyObject()->setMemberByName("onActivity", ScriptAtom::object(handler), 0);
    // Any motion at all is activity.
    instance->device()->setMotionLevel(0, 2000);
    VideoObject* shown = video();
    instance->attachDisplay(shown);
    // The first step starts the capture and the next two bring pictures. Only the change to active
    // is reported, so the handler hears one true however many frames follow.
    step(instance);
    step(instance);
    step(instance);
    EXPECT_EQ(g_heard, std::vector<bool> { true }) << "once, as it starts";
    // Shown nowhere, the device goes and the active state ends with it.
    instance->detachDisplay(shown);
    EXPECT_EQ(g_heard, (std::vector<bool> { true, false }));
    // Puts the flag back before the fixture is torn down.
    player()->rootMovie()->setTX3(true);
}

} // namespace
} // namespace tvmplus::player_vm_test
