// platform/linux/tests/FullScreenSourceProgramTest.cpp: full screen with a
// source rectangle as the main program shows it. Older content sets the
// stage's source rectangle and goes full screen through its Stage natives,
// the way its bytecode calls them (TXnative of the legacy global object):
// the stage layer then holds the source rectangle alone, at its own size,
// the root view takes the source's aspect fitted into the screen, and the
// screen shows the layer scaled up into that frame, black beside it. Every
// frame equals its whole repaint; back in the normal state the screen shows
// the whole stage one to one again. A stage web view of newer content
// follows the same fit, and a finger on the screen reaches the stage point
// drawn under it.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "platform/api/webview/PageView.h"
#include "platform/api/webview/stage/PlatformWebViewIOS.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/PngWriter.h"
#include "player/core/PlayerEntry.h"
#include "player/input/View.h"
#include "text/engine/input/StageViewPan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Named, so that the unity build keeps these helpers apart from others'.
namespace fullscreensourceprogram {

// The legacy Stage's native class and the methods content calls.
constexpr double kStageClass = 666;
constexpr double kSetDisplayState = 12;
constexpr double kSetFullScreenSourceRect = 101;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00C000, kBlack = 0x000000;

// Frames, each against its whole repaint.
void runFramesAsWholeRepaints(HostSession& session, int count)
{
    for (int frame = 0; frame < count; ++frame) {
        SCOPED_TRACE(frame);
        session.runFrame();
        // The frame's own picture, before the whole paint beside it.
        const std::vector<uint32_t> shown = session.layer().presentedImage();
        std::vector<uint32_t> whole;
        ASSERT_TRUE(session.paintWholeBeside(whole)) << session.error();
        ASSERT_EQ(whole.size(), shown.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            differing += (whole[i] & 0xFFFFFFu) != (shown[i] & 0xFFFFFFu);
        EXPECT_EQ(differing, 0u);
    }
}

// The screen as the window shows it.
PngImage screenOf(const HostSession& session)
{
    const std::filesystem::path png = std::filesystem::temp_directory_path()
        / ("vh-full-screen-source-" + std::to_string(::getpid()) + ".png");
    PngImage image;
    EXPECT_TRUE(session.writeScreenPng(png.string()));
    EXPECT_TRUE(readPng(png.string(), image));
    std::filesystem::remove(png);
    return image;
}

uint32_t rgb(const PngImage& image, int32_t x, int32_t y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

class FullScreenSourceProgramTest : public ::testing::Test {
protected:
    CorePlayer* player() { return m_session->player(); }
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    ScriptAtom member(LegacyScriptObject* object, const char* name)
    {
        LegacyMemberRecord* record = object->findMemberByName(name);
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    ScriptAtom call(ScriptAtom function, std::vector<ScriptAtom> arguments)
    {
        EXPECT_TRUE(function.isObject());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(nullptr, nullptr, ScriptAtom::undefined(), int32_t(arguments.size()),
            false, function.objectValue(), 0, 0);
        return stack.pop();
    }
    // As the root movie's own actions run: in the root's security context,
    // which the stage's setters ask for and the objects they read are made in.
    template <class Body> void asRoot(Body body)
    {
        SecurityContext* before = player()->currentTargetSecurityContext();
        player()->setCurrentTargetSecurityContext(player()->getRootSecurityContext());
        body();
        player()->setCurrentTargetSecurityContext(before);
    }
    void stage(double method, ScriptAtom argument)
    {
        call(call(member(global(), "TXnative"), { number(kStageClass), number(method) }), { argument });
    }
    // Anything but a rectangle clears it.
    void setSourceRect(ScriptAtom value)
    {
        asRoot([&] { stage(kSetFullScreenSourceRect, value); });
    }
    void setSourceRect(double x, double y, double w, double h)
    {
        asRoot([&] {
            LegacyScriptObject* r = player()->newLegacyObject(0);
            r->setMemberByName("x", number(x), 0);
            r->setMemberByName("y", number(y), 0);
            r->setMemberByName("width", number(w), 0);
            r->setMemberByName("height", number(h), 0);
            // Held as content's variable would hold it, across the call.
            r->incrementRef();
            stage(kSetFullScreenSourceRect, ScriptAtom::object(r));
            r->decrementRef();
        });
    }
    void setDisplayState(const char* state)
    {
        asRoot([&] {
            ScriptAtom name;
            name.setString(player(), state, 8);
            stage(kSetDisplayState, name);
        });
    }

    void SetUp() override
    {
        m_session = std::make_unique<HostSession>();
        ASSERT_TRUE(m_session->open(VH_LEGACY_FULL_SCREEN_MOVIE, nullptr)) << m_session->error();
        m_session->runFrame();
    }

    std::unique_ptr<HostSession> m_session;
};

// The source (40, 30, 80 x 40) has the aspect 2:1 on a 160 x 120 screen:
// fitted, it is the screen's width and 80 pixels high, centred, scale 2.
TEST_F(FullScreenSourceProgramTest, TheScreenShowsTheSourceRectangleScaledIntoItsFit)
{
    ASSERT_EQ(m_session->stageWidth(), 160);
    ASSERT_EQ(m_session->stageHeight(), 120);
    setSourceRect(40, 30, 80, 40);
    setDisplayState("fullScreen");
    ASSERT_TRUE(m_session->client().isFullScreen());
    runFramesAsWholeRepaints(*m_session, 3);

    // The layer: the source rectangle at its own size, from its corner: the
    // red square and the blue one, cut by the source's bottom edge.
    const EAGLLayer& layer = m_session->layer();
    ASSERT_EQ(layer.presentedWidth(), 80);
    ASSERT_EQ(layer.presentedHeight(), 40);
    const std::vector<uint32_t>& drawn = layer.presentedImage();
    EXPECT_EQ(drawn[15 * 80 + 15] & 0xFFFFFFu, kRed);
    EXPECT_EQ(drawn[30 * 80 + 60] & 0xFFFFFFu, kBlue);

    // The screen: the layer scaled by 2 into (0, 20, 160 x 80), black above
    // and below; the green corner of the stage, outside the source, nowhere.
    const PngImage shown = screenOf(*m_session);
    ASSERT_EQ(shown.width, 160);
    ASSERT_EQ(shown.height, 120);
    int64_t wrong = 0, green = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x) {
            const bool inFit = y >= 20 && y < 100;
            const uint32_t want
                = inFit ? drawn[size_t((y - 20) / 2) * 80 + size_t(x / 2)] & 0xFFFFFFu : kBlack;
            wrong += rgb(shown, x, y) != want;
            green += rgb(shown, x, y) == kGreen;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(rgb(shown, 30, 50), kRed);
    EXPECT_EQ(rgb(shown, 120, 85), kBlue);

    // Back to normal, the rectangle cleared: the whole stage one to one.
    setDisplayState("normal");
    ASSERT_FALSE(m_session->client().isFullScreen());
    setSourceRect(ScriptAtom::null());
    runFramesAsWholeRepaints(*m_session, 2);
    ASSERT_EQ(m_session->layer().presentedWidth(), 160);
    ASSERT_EQ(m_session->layer().presentedHeight(), 120);
    const PngImage normal = screenOf(*m_session);
    ASSERT_EQ(normal.width, 160);
    EXPECT_EQ(rgb(normal, 10, 10), kGreen);
    EXPECT_EQ(rgb(normal, 55, 45), kRed);
    EXPECT_EQ(rgb(normal, 95, 60), kBlue);
}

// Newer content sets the source rectangle and shows a page over the stage.
// Full screen has no route of content's own here (the main stage refuses
// the full-screen display state), so the view enters it as the platform
// does for the stage's display-state setter. The page follows the fit: its
// viewport (40, 10, 30 x 20) scaled by 2 and moved with the root view to
// (80, 40, 60 x 40) of the screen, over the stage shown scaled beside it.
TEST(FullScreenSourcePageTest, ThePageFollowsTheSourceRectanglesFit)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_FULL_SCREEN_PAGE_MOVIE, nullptr)) << session.error();
    session.runFrame();
    ASSERT_TRUE(session.player()->hasStageSizeOverride());
    ASSERT_FALSE(PlatformWebViewIOS::all().empty());
    PlatformWebViewIOS* web = PlatformWebViewIOS::all().back();
    enterPlayer(session.player(), [&] { session.view().setFullScreen(true, false); });
    runFramesAsWholeRepaints(session, 3);
    ASSERT_EQ(session.layer().presentedWidth(), 80);
    ASSERT_EQ(session.layer().presentedHeight(), 40);

    const double scale = StageViewPan::shared().screenScale();
    int32_t f[4];
    web->pageView()->frame(f);
    const int32_t x0 = int32_t(std::lround(f[0] * scale)), y0 = int32_t(std::lround(f[1] * scale)) + 20;
    const int32_t w = int32_t(std::lround(f[2] * scale)), h = int32_t(std::lround(f[3] * scale));
    ASSERT_EQ(std::vector<int32_t>({ x0, y0, w, h }), std::vector<int32_t>({ 80, 40, 60, 40 }));
    const PngImage shown = screenOf(session);
    ASSERT_EQ(shown.width, 160);
    ASSERT_EQ(shown.height, 120);
    // The page's own pixels in its box.
    std::vector<uint32_t> painted(size_t(w) * size_t(h));
    ASSERT_TRUE(web->pageView()->snapshot(painted.data(), w, h, w));
    int64_t wrong = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            wrong += rgb(shown, x0 + x, y0 + y) != (painted[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu);
    EXPECT_EQ(wrong, 0);
    // The stage's red square scaled beside it; black above and below the fit.
    EXPECT_EQ(rgb(shown, 30, 50), kRed);
    EXPECT_EQ(rgb(shown, 70, 50), 0xFFFFFFu);
    EXPECT_EQ(rgb(shown, 80, 10), kBlack);
    EXPECT_EQ(rgb(shown, 80, 110), kBlack);
}

// Newer content with a button inside its source rectangle (40, 30, 80 x 40),
// shown in full screen: scaled by 2 into (0, 20, 160 x 80) of the 160 x 120
// screen, the button's stage square (60, 40, 20 x 20) is the screen's
// (40, 40, 40 x 40). A finger on the screen reaches the stage point drawn
// under it, and a scripted tap at a stage point lands where the screen
// shows that point; a tap on the black band beside the fit is refused, as
// no person can touch the stage there.
TEST(FullScreenSourceTapsTest, TapsReachTheStagePointDrawnUnderThem)
{
    const std::string input = std::filesystem::temp_directory_path()
        / ("vh-full-screen-taps-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(input) << "3 tap 60 60 view\n" // the button, drawn there
                            "4 tap 150 90 view\n" // the stage beside it
                            "5 tap 65 45\n" // stage points
                            "6 tap 44 66\n"
                            "7 tap 80 10 view\n"; // the band above the fit
    // Run in a function of its own, so that a failed assertion still gives
    // stderr back.
    testing::internal::CaptureStderr();
    [&] {
        HostSession session;
        ASSERT_TRUE(session.open(VH_FULL_SCREEN_TAPS_MOVIE, nullptr)) << session.error();
        ASSERT_TRUE(session.loadInput(input)) << session.error();
        session.runFrame();
        ASSERT_TRUE(session.player()->hasStageSizeOverride());
        enterPlayer(session.player(), [&] { session.view().setFullScreen(true, false); });
        session.runFrame();
        const PngImage shown = screenOf(session);
        ASSERT_EQ(shown.width, 160);
        EXPECT_EQ(rgb(shown, 60, 60), 0xFF8800u);
        EXPECT_EQ(rgb(shown, 150, 90), 0xFFFFFFu);
        EXPECT_EQ(rgb(shown, 80, 10), kBlack);
        for (int frame = 0; frame < 6 && !session.ended(); ++frame)
            session.runFrame();
        EXPECT_TRUE(session.inputRefused());
        EXPECT_NE(session.error().find(":5: the point 80,10 is outside the visible stage"), std::string::npos)
            << session.error();
    }();
    const std::string trace = testing::internal::GetCapturedStderr();
    std::filesystem::remove(input);
    EXPECT_NE(trace.find("down button 70 50\n"
                         "down stage 115 65\n"
                         "down button 65 45\n"
                         "down stage 44 66\n"),
        std::string::npos)
        << trace;
}

} // namespace fullscreensourceprogram
