// The focus rectangle in both renderers: the hit-area movie (HostHitAreas,
// tests/script/HostScript.decl) played by the host session in software
// and in GPU mode (render-engine "gpu"), its button given the keyboard
// focus by a Tab key. In each, four yellow bars 3 pixels wide frame the
// button's hit area (35..45 pixels) inside it, over its orange square;
// nothing frames it before the key. Then the same with the movie's
// timeline drawn through a surface of its own: the frame is drawn into
// the surface where the focused node shows, and follows the focus, the
// node's moves, its hiding and its removal.
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/linux/HostKeys.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "render/software/surfaces/DisplayContext.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int32_t kFocusStageWidth = 200;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kOrange = 0xFF8800;
constexpr uint32_t kBlue = 0x3050A0;
constexpr uint32_t kWhite = 0xFFFFFF;

struct Frames {
    int32_t contextKind = -1;
    std::vector<uint32_t> before;
    std::vector<uint32_t> after;
};

// The hit-areas movie opened in session, in render mode mode (null:
// software, the descriptor's default).
bool openHitAreas(HostSession& session, const char* mode)
{
    CTAppDescriptor descriptor;
    if (mode) {
        descriptor.makeRoot("application").add("initialWindow").add("renderMode", mode);
        CTAppDescriptor::setActive(&descriptor);
    }
    const bool opened = session.open(VH_HIT_AREAS_MOVIE, nullptr);
    CTAppDescriptor::setActive(nullptr);
    return opened;
}

// Two frames, the Tab key, two more; mode null is software.
Frames play(const char* mode)
{
    Frames frames;
    HostSession session;
    const bool opened = openHitAreas(session, mode);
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

// The nodes of the hit-area movie's timeline a test frames.
constexpr int32_t kButtonDepth = 1, kTargetDepth = 2;

// Every surface of node's subtree painted whole at the next frame.
void redrawSurfaces(SObject* node)
{
    if (node->rendersThroughOwnSurface())
        node->markSurfaceForRedraw();
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        redrawSurfaces(child);
}

// The next frame, into shown, then the same frame with the stage and every
// surface painted whole: the two must be alike.
void expectFrameAsItsWholeRepaint(HostSession& session, DisplayList* list, std::vector<uint32_t>& shown)
{
    session.runFrame();
    shown = session.layer().presentedImage();
    ASSERT_EQ(shown.size(), size_t(kFocusStageWidth * 150));
    list->invalidateAll();
    redrawSurfaces(list->top());
    session.runFrame();
    EXPECT_TRUE(shown == session.layer().presentedImage()) << "unlike its whole repaint";
}

TEST(FocusRectangleFramesTest, AFocusedNodeInASurfaceIsFramedInsideIt)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    testing::internal::CaptureStderr();
    const struct {
        const char* name;
        std::function<void(SObject*, CorePlayer*)> surface;
    } surfaces[] = {
        { "cacheAsBitmap",
            [](SObject* node, CorePlayer* player) {
                requestReason(node, player, RenderTarget::kCacheAsBitmap);
            } },
        { "drop shadow", [](SObject* node, CorePlayer* player) { dropShadow(node, player); } },
    };
    for (const char* mode : { static_cast<const char*>(nullptr), "gpu" })
        for (const auto& way : surfaces) {
            SCOPED_TRACE(std::string(mode ? mode : "software") + ", " + way.name);
            HostSession session;
            ASSERT_TRUE(openHitAreas(session, mode)) << session.error();
            session.runFrame();
            CorePlayer* player = session.player();
            DisplayList* list = player->mainDisplayList();
            SObject* root = timelineRoot(player);
            ASSERT_NE(root, nullptr);
            SObject* button = atDepth(root, kButtonDepth);
            SObject* target = atDepth(root, kTargetDepth);
            ASSERT_TRUE(button && target);
            way.surface(root, player);
            player->raiseCachedSurfaces();
            session.runFrame();
            ASSERT_TRUE(root->rendersThroughOwnSurface());
            std::vector<uint32_t> shown;
            // Each frame as the same frame painted whole, its surfaces too.
            const auto frame = [&] { expectFrameAsItsWholeRepaint(session, list, shown); };
            const auto focus = [&](SObject* node) {
                list->setFocus(node, false);
                list->focusRect = node ? list->surfaceBounds(node) : SRECT();
            };
            // The GPU draws a surface through its sampler, a fraction of a
            // pixel off (a pixel with filters): there a colour is looked
            // for a pixel around the place.
            const int32_t reach = mode ? 1 : 0;
            const auto expect = [&](std::initializer_list<std::tuple<int32_t, int32_t, uint32_t>> pixels) {
                for (const auto& [x, y, color] : pixels) {
                    bool found = false;
                    for (int32_t dy = -reach; dy <= reach; ++dy)
                        for (int32_t dx = -reach; dx <= reach; ++dx)
                            found = found || rgb(shown, x + dx, y + dy) == color;
                    EXPECT_TRUE(found)
                        << x << "," << y << ": " << std::hex << rgb(shown, x, y) << " for " << color;
                }
            };

            focus(button);
            frame();
            EXPECT_EQ(list->drawnFocusTarget(), root->ownTarget()) << "drawn into the timeline's surface";
            expect({ { 35, 40, kYellow }, { 37, 40, kYellow }, { 38, 40, kOrange }, { 44, 35, kYellow },
                { 40, 40, kOrange } });

            // Moved 10 pixels right and down: the frame goes along.
            button->matrix.tx += 200;
            button->matrix.ty += 200;
            button->invalidate(SObject::kPositionChanged);
            focus(button);
            frame();
            expect({ { 36, 40, kOrange }, { 46, 50, kYellow }, { 48, 50, kOrange }, { 53, 50, kYellow } });

            // The focus moves to the blue sprite.
            focus(target);
            frame();
            expect({ { 46, 50, kOrange }, { 53, 50, kOrange }, { 100, 40, kYellow }, { 102, 40, kYellow },
                { 103, 40, kBlue }, { 138, 40, kYellow }, { 120, 21, kYellow }, { 120, 24, kBlue } });

            // Hidden, then shown and removed: the frame goes with the node.
            target->setFlag(SObject::kVisible, false);
            target->addFlags(SObject::kRefreshArea);
            target->invalidate(SObject::kContentChanged);
            frame();
            expect({ { 101, 40, kWhite }, { 120, 21, kWhite }, { 138, 40, kWhite } });
            target->setFlag(SObject::kVisible, true);
            target->addFlags(SObject::kRefreshArea);
            target->invalidate(SObject::kContentChanged);
            frame();
            expect({ { 101, 40, kYellow } });
            root->removeChild(target);
            list->forgetNodesInside(target);
            frame();
            expect({ { 101, 40, kWhite }, { 120, 21, kWhite }, { 46, 50, kOrange } });
            EXPECT_EQ(list->drawnFocusTarget(), nullptr);
            focus(nullptr);
        }
    testing::internal::GetCapturedStderr();
    tvmplus::installCompiledBlockTable(nullptr);
}

// A node inside a node turned about y (the movie's green "turned" sprite)
// draws into that node's surface: its frame is drawn there, in the turned
// node's own space, and projected with it; it stays inside the node's
// projected box, and goes when the node moves away or the focus goes.
TEST(FocusRectangleFramesTest, ANodeInATurnedNodeIsFramedInItsSurface)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    testing::internal::CaptureStderr();
    constexpr uint32_t kGreen = 0x30A050;
    constexpr int32_t kTurnedDepth = 5;
    for (const char* mode : { static_cast<const char*>(nullptr), "gpu" }) {
        SCOPED_TRACE(mode ? mode : "software");
        HostSession session;
        ASSERT_TRUE(openHitAreas(session, mode)) << session.error();
        session.runFrame();
        session.runFrame();
        CorePlayer* player = session.player();
        DisplayList* list = player->mainDisplayList();
        SObject* root = timelineRoot(player);
        ASSERT_NE(root, nullptr);
        SObject* turned = atDepth(root, kTurnedDepth);
        ASSERT_TRUE(turned && turned->is3DActive() && turned->firstChild());
        SObject* inner = turned->firstChild();
        std::vector<uint32_t> shown;
        const auto frame = [&] { expectFrameAsItsWholeRepaint(session, list, shown); };
        // The yellow pixels of the frame, and those outside box (pixels,
        // a pixel wider for the GPU's sampler).
        const auto yellowOutside = [&](const SRECT& box, int32_t* count) {
            int32_t outside = 0;
            *count = 0;
            for (int32_t y = 0; y < 150; ++y)
                for (int32_t x = 0; x < kFocusStageWidth; ++x)
                    if (rgb(shown, x, y) == kYellow) {
                        ++*count;
                        outside += x < box.xmin - 1 || x > box.xmax || y < box.ymin - 1 || y > box.ymax;
                    }
            return outside;
        };
        const int32_t scale = list->rootTarget()->rasterScale();
        const auto framedBox = [&] {
            const SRECT r = list->drawnFocusRect();
            return SRECT { r.xmin / scale, r.xmax / scale, r.ymin / scale, r.ymax / scale };
        };
        int32_t yellow = 0;
        frame();
        EXPECT_EQ(yellowOutside(SRECT {}, &yellow), 0);

        list->setFocus(inner, false);
        list->focusRect = list->surfaceBounds(inner);
        frame();
        EXPECT_EQ(list->drawnFocusTarget(), turned->ownTarget()) << "drawn into the turned node's surface";
        SRECT box = framedBox();
        EXPECT_EQ(yellowOutside(box, &yellow), 0);
        EXPECT_GT(yellow, 30);
        EXPECT_EQ(rgb(shown, (box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2), kGreen)
            << "inside the frame";

        // The timeline moved 40 pixels left: the frame goes along (the
        // projection's centre stays), none stays behind.
        root->matrix.tx -= 40 * 20;
        root->invalidate(SObject::kPositionChanged);
        list->focusRect = list->surfaceBounds(inner);
        frame();
        const SRECT before = box;
        box = framedBox();
        EXPECT_NEAR(box.xmin, before.xmin - 40, 2);
        EXPECT_EQ(yellowOutside(box, &yellow), 0);
        EXPECT_GT(yellow, 30);

        list->setFocus(nullptr, false);
        list->focusRect = SRECT();
        frame();
        EXPECT_EQ(yellowOutside(SRECT {}, &yellow), 0);
        EXPECT_EQ(list->drawnFocusTarget(), nullptr);
    }
    testing::internal::GetCapturedStderr();
    tvmplus::installCompiledBlockTable(nullptr);
}

} // namespace
