// media/capture/tests/CoreCameraTest.cpp: the capture mode chosen for a
// request, the settings' bounds, the use count and the frame buffers'
// guards (freeing waits for a reader instead of hanging).
#include "media/capture/CoreCamera.h"
#include "media/capture/CameraInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

int64_t g_now = 1000;
int64_t testClock()
{
    return g_now;
}

// A device offering the given modes; it records its sessions.
class ListedCamera final : public PlatformCamera {
public:
    ListedCamera(CoreCamera* core, std::vector<CaptureMode> offered)
        : PlatformCamera(core)
        , m_offered(std::move(offered))
    {
    }
    std::string getName() const override { return "Listed"; }
    const char* getPosition() const override { return "front"; }
    void prepare() override { }
    void start() override { ++starts; }
    void stop(int32_t) override { ++stops; }
    void listModes(const CaptureMode& request) override
    {
        // The list is filled only while empty but the rate is written on every call, so listing
        // again for a new request adds no duplicates.
        if (core()->modes().empty())
            core()->modes() = m_offered;
        for (CaptureMode& mode : core()->modes())
            mode.fps = request.fps;
    }
    void copyFrame(uint8_t*) override { }
    void drawFrame(const uint8_t*, uint32_t*, int32_t, int32_t, int32_t) override { }
    bool copyPixels(const uint8_t*, const CaptureRect&, uint32_t*) override { return true; }
    int32_t loadPercent() const override { return load; }
    void yield() override { }

    int32_t starts = 0;
    int32_t stops = 0;
    // A test changes this between frames to steer the intake rate: 90 lowers it and 10 lets it
    // recover.
    int32_t load = 1;

private:
    std::vector<CaptureMode> m_offered;
};

std::vector<CaptureMode> phoneModes()
{
    // Smallest first, as a device lists its presets.
    std::vector<CaptureMode> modes(4);
    // The first width is slightly off 4:3, since 144 x 4 / 3 is 192, so using that mode for a 4:3
    // request involves a crop.
    const int32_t sizes[4][2] = { { 194, 144 }, { 480, 360 }, { 640, 480 }, { 1280, 720 } };
    for (int i = 0; i < 4; ++i) {
        modes[size_t(i)].width = sizes[i][0];
        modes[size_t(i)].height = sizes[i][1];
    }
    return modes;
}

// Member order matters: platform is built with the address of core, so core must come first. As
// the two are linked by address, a Device has to stay where it was made.
struct Device {
    explicit Device(std::vector<CaptureMode> modes = phoneModes())
        : core("0", testClock)
        , platform(&core, std::move(modes))
    {
        // Attaching already chooses a mode for the default request, so a test can read
        // chosenMode() without calling setMode first.
        core.attachPlatformCamera(&platform);
    }
    CoreCamera core;
    ListedCamera platform;
};

TEST(CoreCameraTest, RequestsAreBoundedAndTheDefaultsChooseTheLowPreset)
{
    Device device;
    // The defaults: 160 x 120 at 15 fps favouring area. The 194 x 144 mode
    // crops to 192 x 144, wider than asked, so the capture is 160 x 120.
    ASSERT_NE(device.core.chosenMode(), nullptr);
    EXPECT_EQ(device.core.chosenMode()->width, 194);
    EXPECT_EQ(device.core.width(), 160);
    EXPECT_EQ(device.core.height(), 120);
    EXPECT_EQ(device.core.targetFps(), 15);

    // An oversized request is scaled until its longer side is 1920, keeping the shape: 3000 x 2000
    // times 0.64 gives 1920 x 1280, and 10 x 5000 times 0.384 gives 3 x 1920. Sides of zero or
    // less become 1.
    const struct {
        int32_t width, height;
        int32_t requestedWidth, requestedHeight;
    } cases[] = {
        { 3000, 2000, 1920, 1280 },
        { 10, 5000, 3, 1920 }, // 3.84 truncated
        { 0, -4, 1, 1 },
    };
    for (const auto& c : cases) {
        device.core.setMode(c.width, c.height, true, 15);
        EXPECT_EQ(device.core.lastRequest().width, c.requestedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(device.core.lastRequest().height, c.requestedHeight) << c.width << " x " << c.height;
    }
    device.core.setMode(640, 480, false, 90);
    EXPECT_EQ(device.core.lastRequest().fps, 60) << "rates above 60 are capped";
    EXPECT_EQ(device.core.chosenMode()->width, 640);
    EXPECT_EQ(device.core.width(), 640);
}

TEST(CoreCameraTest, ZeroFpsTakesNoFrameAndEveryModeChangeIsCounted)
{
    Device device;
    const uint64_t serial = device.core.modeSerial();
    device.core.setMode(160, 120, true, 0);
    EXPECT_EQ(device.core.modeSerial(), serial + 1);
    EXPECT_EQ(device.core.targetFps(), 0);
    device.core.addUse(1);
    ASSERT_TRUE(device.core.capturing());
    // The clock moves first, so the frame is refused for the rate of 0 and not for arriving too
    // early.
    g_now += 1000;
    device.core.frameArrived(true);
    EXPECT_EQ(device.core.lastFrameTime(), 0) << "a rate of 0 takes no frame";

    device.core.setMode(160, 120, true, 15);
    EXPECT_FALSE(device.core.capturing()) << "a new mode stops capture";
    // Adding 0 leaves the count alone yet restarts capture, because the use taken before the mode
    // change still counts.
    device.core.addUse(0);
    ASSERT_TRUE(device.core.capturing()) << "the next use starts it with new buffers";
    g_now += 1000;
    device.core.frameArrived(true);
    EXPECT_EQ(device.core.lastFrameTime(), g_now);
}

TEST(CoreCameraTest, SettersClampAndAZeroQualityRequestKeepsTheOldOne)
{
    Device device;
    CoreCamera& core = device.core;
    core.setQuality(-5, 50);
    EXPECT_EQ(core.bandwidth(), 0);
    EXPECT_EQ(core.quality(), 50);
    core.setQuality(0, 0);
    EXPECT_EQ(core.quality(), 50) << "(0, 0) changes nothing";
    core.setQuality(9000, 150);
    EXPECT_EQ(core.quality(), 100);

    // A timeout of -1 gives the default of 2000, while another negative such as -7 becomes 0.
    // Levels are kept within 0 to 100.
    const struct {
        int32_t level, timeout, storedLevel, storedTimeout;
    } motion[] = { { 150, -1, 100, 2000 }, { -3, -7, 0, 0 }, { 40, 500, 40, 500 } };
    for (const auto& m : motion) {
        core.setMotionLevel(m.level, m.timeout);
        EXPECT_EQ(core.motionLevel(), m.storedLevel) << m.level;
        EXPECT_EQ(core.motionTimeout(), m.storedTimeout) << m.timeout;
    }
    // Pairs of request and stored value: the interval is kept within 1 to 300.
    const int32_t intervals[][2] = { { 1, 1 }, { 0, 1 }, { 2, 2 }, { 301, 300 } };
    for (const auto& k : intervals) {
        core.setKeyFrameInterval(k[0]);
        EXPECT_EQ(core.keyFrameInterval(), k[1]) << k[0];
    }
}

TEST(CoreCameraTest, ADeviceWithoutModesNeverCaptures)
{
    Device device(std::vector<CaptureMode> {});
    device.core.addUse(1);
    // A later use can start capture that is not running, so the second call checks that it does
    // not do so without modes either.
    device.core.addUse(1);
    EXPECT_FALSE(device.core.capturing());
    EXPECT_EQ(device.platform.starts, 0);
}

TEST(CoreCameraTest, GuardsRefuseWithoutWaitingAndFreeingWaitsForTheReader)
{
    Device device;
    device.core.addUse(1);
    ASSERT_NE(device.core.buffer(0), nullptr);
    // The flag is false for reading and true for writing, and the number is the buffer. Each
    // acquired ticket must be given back through unlockBuffer, or freeing the buffers keeps
    // waiting.
    const CoreCamera::Ticket reader = device.core.lockBuffer(false, 0);
    const CoreCamera::Ticket second = device.core.lockBuffer(false, 0);
    ASSERT_TRUE(reader.acquired && second.acquired) << "readers share a buffer";
    EXPECT_FALSE(device.core.lockBuffer(true, 0).acquired) << "a writer is refused while read";
    device.core.unlockBuffer(second);

    // Stopping frees the buffers: it waits until the reader lets go, and
    // the release wakes it.
    std::atomic<bool> stopped { false };
    std::thread stopper([&] {
        // Dropping the only use frees the buffers and blocks on the reader's ticket. It needs its
        // own thread, because the main thread is the one that will release that ticket.
        device.core.addUse(-1);
        stopped = true;
    });
    // Gives the stopper a chance to finish too early; the count is bounded because stopped is
    // expected to stay false.
    for (int i = 0; i < 50 && !stopped; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(stopped) << "buffer 0 is still read";
    device.core.unlockBuffer(reader);
    // The join comes before the buffers are looked at, as the other thread is the one freeing
    // them.
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(device.core.buffer(0), nullptr);
    EXPECT_EQ(device.core.buffer(1), nullptr);
}

TEST(CoreCameraTest, LoadLowersTheIntakeRateInHalfSteps)
{
    Device device;
    device.core.addUse(1);
    // One frame at this load takes the rate from 15 to 14.5.
    device.platform.load = 90;
    g_now += 1000;
    device.core.frameArrived(true);
    EXPECT_EQ(device.core.currentFps(), 14.5);
    device.platform.load = 10;
    g_now += 1000;
    device.core.frameArrived(true);
    // The second frame at low load checks the cap: another half step from 15 would give 15.5.
    g_now += 1000;
    device.core.frameArrived(true);
    EXPECT_EQ(device.core.currentFps(), 15) << "never above the target";
}

TEST(CoreCameraTest, ActivityFollowsStillness)
{
    // Stillness up to 40 counts as full activity and 100 as none; 70 lies halfway between and
    // gives 50. The value -1 also gives 100.
    const int32_t cases[][2] = { { 40, 100 }, { 70, 50 }, { 100, 0 }, { -1, 100 } };
    for (const auto& c : cases)
        EXPECT_EQ(CameraInstance::activityFromStillness(c[0]), c[1]) << c[0];
}

} // namespace
