// The focus rectangle in both renderers: the hit-area movie (HostHitAreas,
// tests/script/HostScript.decl) played by the host session in software
// and in GPU mode (render-engine "gpu"), its button given the keyboard
// focus by a Tab key. In each, four yellow bars 3 pixels wide frame the
// button's hit area (35..45 pixels) inside it, over its orange square;
// nothing frames it before the key.
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/linux/HostKeys.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "player/display/DisplayContextEntry.h"
#include "player/input/View.h"
#include "render/software/surfaces/DisplayContext.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kFocusStageWidth = 200;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kOrange = 0xFF8800;

struct Frames {
    int32_t contextKind = -1;
    std::vector<uint32_t> before;
    std::vector<uint32_t> after;
};

// Two frames, the Tab key, two more; mode null is software.
Frames play(const char* mode)
{
    Frames frames;
    CTAppDescriptor descriptor;
    if (mode) {
        descriptor.makeRoot("application").add("initialWindow").add("renderMode", mode);
        CTAppDescriptor::setActive(&descriptor);
    }
    HostSession session;
    const bool opened = session.open(VH_HIT_AREAS_MOVIE, nullptr);
    CTAppDescriptor::setActive(nullptr);
    EXPECT_TRUE(opened) << session.error();
    if (!opened)
        return frames;
    session.runFrame();
    session.runFrame();
    frames.before = session.layer().presentedImage();
    VexaKey tab;
    EXPECT_TRUE(keyByName("tab", &tab));
    session.pressKey(tab);
    session.runFrame();
    session.runFrame();
    frames.after = session.layer().presentedImage();
    if (DisplayContext* context = session.view().displayContext())
        frames.contextKind = DisplayContextEntry::get()->getContextKind(context);
    return frames;
}

uint32_t rgb(const std::vector<uint32_t>& image, int32_t x, int32_t y)
{
    return image[size_t(y) * kFocusStageWidth + size_t(x)] & 0xFFFFFF;
}

TEST(FocusRectangleFramesTest, TheFocusedButtonIsFramedInYellowInSoftwareAndOnTheGPU)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    testing::internal::CaptureStderr();
    const struct {
        const char* mode;
        int32_t kind;
    } modes[] = { { nullptr, int32_t(DisplayContext::kSoftware) }, { "gpu", int32_t(DisplayContext::kGPU) } };
    const struct {
        int32_t x, y;
        uint32_t rgb;
    } framed[] = { { 35, 40, kYellow }, { 37, 40, kYellow }, { 38, 40, kOrange }, { 34, 40, kOrange },
        { 40, 44, kYellow }, { 44, 35, kYellow }, { 40, 41, kOrange }, { 41, 41, kOrange },
        { 42, 42, kYellow } };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode ? m.mode : "software");
        const Frames frames = play(m.mode);
        EXPECT_EQ(frames.contextKind, m.kind);
        ASSERT_EQ(frames.after.size(), size_t(kFocusStageWidth * 150));
        EXPECT_EQ(rgb(frames.before, 36, 40), kOrange) << "no frame before the Tab key";
        for (const auto& p : framed)
            EXPECT_EQ(rgb(frames.after, p.x, p.y), p.rgb) << p.x << "," << p.y;
    }
    testing::internal::GetCapturedStderr();
    tvmplus::installCompiledBlockTable(nullptr);
}

} // namespace
