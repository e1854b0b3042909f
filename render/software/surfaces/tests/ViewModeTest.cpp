// The render mode and the platform's settings decide which display
// contexts a view asks its client for, and in which order.
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/display/DisplayList.h"
#include "render/software/surfaces/DisplayContexts.h"
#include "render/software/surfaces/tests/RecordingContext.h"

namespace {

// The same kind of fixture as for the display tests, but the tests here look at the order of the
// requests a view sends to its client.
class ViewModeTest : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        installDisplayContexts();
    }
    View& view() { return player->mainDisplayList()->view(); }
    RecordingContext* context() { return static_cast<RecordingContext*>(view().displayContext()); }
    RecordingClient& useWindow(int32_t width, int32_t height)
    {
        auto client
            = std::make_unique<RecordingClient>(SRECT { 0, width, 0, height }, SRECT { 0, 1024, 0, 768 });
        RecordingClient& result = *client;
        view().setClient(std::move(client));
        return result;
    }
};

// One row of settings with the full, ordered list of requests expected. A second entry in the list
// is the software fallback after a refused GPU request.
struct ModeCase {
    const char* name;
    int32_t mode;
    bool fullScreen;
    bool prefersGPU;
    bool gpuDisabled;
    bool gpuWorks;
    std::vector<std::pair<bool, int32_t>> requests;
};

TEST_F(ViewModeTest, TheRenderModeDecidesWhichContextsAreAskedFor)
{
    const ModeCase cases[] = {
        { "gpu: direct first, then software", View::kGpu, false, false, false, false,
            { { true, 3 }, { false, 3 } } },
        { "gpu that works", View::kGpu, false, false, false, true, { { true, 3 } } },
        { "auto in a window: software", View::kAuto, false, false, false, true, { { false, 0 } } },
        { "auto preferring the GPU", View::kAuto, false, true, false, false, { { true, 3 }, { false, 3 } } },
        { "auto in full screen: GPU first", View::kAuto, true, false, false, false,
            { { true, 0 }, { false, 0 } } },
        { "cpu in full screen", View::kCpu, true, false, false, true, { { false, 1 } } },
        { "direct", View::kDirect, false, false, false, false, { { true, 3 }, { false, 3 } } },
        { "gpu while the GPU is disabled", View::kGpu, false, false, true, true, { { false, 3 } } },
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client starts with an empty request list, so the whole list can be compared for
        // each case.
        RecordingClient& client = useWindow(320, 240);
        client.setFullScreen(c.fullScreen);
        client.gpuWorks = c.gpuWorks;
        // Both settings are written in every pass, so a value from one case, such as the GPU
        // preference, does not carry over into the next. They must be in place before the render,
        // which makes the requests.
        globals.setAutoPrefersGPU(c.prefersGPU);
        globals.setGPUDisabled(c.gpuDisabled);
        view().setRenderMode(c.mode);
        view().render();
        EXPECT_EQ(client.requests, c.requests);
        ASSERT_NE(context(), nullptr);
        EXPECT_EQ(view().allowGPU, !c.gpuDisabled);
        // The window is 320 by 240, so 1024 by 768 can only come from the screen rectangle.
        if (c.fullScreen) {
            EXPECT_EQ(client.sizes.back(), (std::pair<int32_t, int32_t>(1024, 768))) << "the device's size";
        }
        // Without this drop the next case could keep the context and ask for nothing.
        view().releaseDisplayContext(0);
    }
}

} // namespace
