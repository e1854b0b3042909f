// A movie's edit-text fields of an embedded font (movies/edit-text.qmvd)
// played by the host session: each shows its glyphs as outlines inside
// its bounds less the 2-pixel inset, and leaves the rest of the stage
// untouched; an underline is drawn below the glyphs; made three-dimensional
// at depth 0 they draw as they drew flat.
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "text/classic/RichEdit.h"

#include "platform/ios/player/CTPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kFieldMovieWidth = 200;
constexpr int32_t kFieldMovieHeight = 180;
constexpr int32_t kInset = 2;

// The fields' places in pixels.
constexpr Box kWide { 20, 20, 160, 70 };
constexpr Box kShort { 20, 100, 70, 30 };
constexpr Box kSmall { 20, 140, 25, 30 };
constexpr Box kUnderlined { 100, 100, 90, 70 };

bool darkAt(const PngImage& image, int32_t x, int32_t y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
    return uint32_t(p[0]) + p[1] + p[2] < 3 * 128;
}

// The dark pixels of box: how many and their extent.
struct Ink {
    int64_t count = 0;
    int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
};

Ink inkOf(const PngImage& image, const Box& box)
{
    Ink ink;
    for (int32_t y = box.y; y < box.y + box.height; ++y)
        for (int32_t x = box.x; x < box.x + box.width; ++x)
            if (darkAt(image, x, y)) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// Dark runs along row y from x0 to x1.
int32_t darkRuns(const PngImage& image, int32_t y, int32_t x0, int32_t x1)
{
    int32_t runs = 0;
    bool inDark = false;
    for (int32_t x = x0; x <= x1; ++x) {
        const bool dark = darkAt(image, x, y);
        runs += dark && !inDark;
        inDark = dark;
    }
    return runs;
}

// The session's next frame, through a saved PNG.
void playNextFrame(HostSession& session, PngImage* frame)
{
    session.runFrame();
    ASSERT_NE(session.surface(), nullptr);
    const std::string dir = "/tmp/vh-field-frames-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/frame.png";
    ASSERT_TRUE(writeSurfacePng(*session.surface(), path));
    ASSERT_TRUE(readPng(path, *frame));
    std::filesystem::remove_all(dir);
    ASSERT_EQ(frame->width, session.stageWidth());
    ASSERT_EQ(frame->height, session.stageHeight());
}

// The first frame of movie at high quality, through a saved PNG.
void playFirstFrame(HostSession& session, const char* movie, PngImage* frame)
{
    ASSERT_TRUE(session.open(movie, nullptr)) << session.error();
    CTPlayer* player = session.player();
    player->setQuality(CorePlayer::kQualityHigh);
    View::resize(*player->mainDisplayList(), View::kScheduleRedraw);
    playNextFrame(session, frame);
}

// The edit-text nodes under node, in tree order.
void collectFields(SObject* node, std::vector<SObject*>& fields)
{
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->editText())
            fields.push_back(child);
        collectFields(child, fields);
    }
}

class FieldFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        playFirstFrame(m_session, VH_EDIT_TEXT_MOVIE, &m_frame);
        ASSERT_EQ(m_frame.width, kFieldMovieWidth);
        ASSERT_EQ(m_frame.height, kFieldMovieHeight);
    }

    HostSession m_session;
    PngImage m_frame;
};

TEST_F(FieldFramesTest, GlyphsShowInsideTheirFieldsOnly)
{
    int64_t outside = 0;
    for (int32_t y = 0; y < kFieldMovieHeight; ++y)
        for (int32_t x = 0; x < kFieldMovieWidth; ++x)
            if (darkAt(m_frame, x, y) && !kWide.contains(x, y) && !kShort.contains(x, y)
                && !kSmall.contains(x, y) && !kUnderlined.contains(x, y))
                ++outside;
    EXPECT_EQ(outside, 0);
    const Ink ink = inkOf(m_frame, kWide);
    EXPECT_GT(ink.count, 300);
    // The text starts past the inset; the capitals stand about 29 pixels
    // tall (0.73 em of 40 pixels) and "HI" is wider than tall.
    EXPECT_GE(ink.left, kWide.x + kInset);
    EXPECT_GE(ink.top, kWide.y + kInset);
    EXPECT_NEAR(ink.bottom - ink.top + 1, 29, 3);
    EXPECT_GT(ink.right - ink.left + 1, ink.bottom - ink.top + 1);
    // Above H's bar: H's two stems and I's one.
    EXPECT_EQ(darkRuns(m_frame, ink.top + (ink.bottom - ink.top) / 4, ink.left, ink.right), 3);
}

TEST_F(FieldFramesTest, OutlinesAreCutAtTheFieldsInnerEdges)
{
    // What passes an inner edge is cut there, not dropped, so the last
    // column or row inside is dark. A field too short for its first line
    // shows it all the same, cut by the field's own clip; one too narrow
    // as well scrolls sideways and clips to its text's bounds.
    const struct {
        const char* name;
        Box box;
        bool cutRight;
    } cases[] = { { "short", kShort, false }, { "short and narrow", kSmall, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ink ink = inkOf(m_frame, c.box);
        EXPECT_GT(ink.count, 50);
        EXPECT_EQ(ink.bottom, c.box.y + c.box.height - kInset - 1);
        EXPECT_GE(ink.top, c.box.y + kInset);
        if (c.cutRight)
            EXPECT_EQ(ink.right, c.box.x + c.box.width - kInset - 1);
        else
            EXPECT_LT(ink.right, c.box.x + c.box.width - kInset - 1);
    }
}

TEST_F(FieldFramesTest, AnUnderlineRunsBelowTheGlyphs)
{
    const Ink ink = inkOf(m_frame, kUnderlined);
    ASSERT_GT(ink.count, 300);
    // The lowest dark row is the underline: one run across the text; the
    // glyphs' rows above it are broken into stems.
    EXPECT_EQ(darkRuns(m_frame, ink.bottom, ink.left, ink.right), 1);
    int32_t underlineWidth = 0;
    for (int32_t x = ink.left; x <= ink.right; ++x)
        underlineWidth += darkAt(m_frame, x, ink.bottom);
    EXPECT_GT(underlineWidth, (ink.right - ink.left + 1) * 9 / 10);
    EXPECT_GT(ink.bottom - ink.top + 1, 29);
}

// Fields made three-dimensional at depth 0 draw through surfaces of their
// own that lie on the stage pixel for pixel: their text is laid out in
// their own space (no translation, the raster's scale, whatever scales
// their parents), not the stage's, and shows where and as it showed flat.
TEST_F(FieldFramesTest, FieldsInThreeDimensionsAtDepthZeroDrawAsTheyDrewFlat)
{
    CTPlayer* player = m_session.player();
    DisplayList* list = player->mainDisplayList();
    std::vector<SObject*> fields;
    collectFields(list->top(), fields);
    ASSERT_EQ(fields.size(), 4u);
    std::vector<MATRIX> flat;
    for (SObject* node : fields) {
        flat.push_back(node->editText()->textToDevice);
        EXPECT_TRUE(flat.back().tx != 0 || flat.back().ty != 0) << "a field off the stage's corner";
        node->parent()->makeDefaultPerspective(player);
        node->enable3D(player);
        SurfaceTransform3D* record = node->transform3D();
        ASSERT_NE(record, nullptr);
        record->setTranslation(2, 0);
        ASSERT_TRUE(node->is3DActive());
        node->ownTarget()->stateFlags |= RenderTarget::kTargetChanged;
        node->invalidate(SObject::kContentChanged);
    }
    View::resize(*list, View::kScheduleRedraw);
    PngImage turned;
    playNextFrame(m_session, &turned);
    ASSERT_FALSE(HasFatalFailure());
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        const MATRIX& m = fields[i]->editText()->textToDevice;
        EXPECT_EQ(m.tx, 0);
        EXPECT_EQ(m.ty, 0);
        EXPECT_NEAR(m.getA(), flat[i].getA(), 1e-6);
        EXPECT_NEAR(m.getD(), flat[i].getD(), 1e-6);
    }
    for (const Box& box : { kWide, kShort, kSmall, kUnderlined }) {
        SCOPED_TRACE(box.y * 1000 + box.x);
        const Ink before = inkOf(m_frame, box);
        const Ink after = inkOf(turned, box);
        ASSERT_GT(before.count, 50);
        EXPECT_NEAR(double(after.count), double(before.count), double(before.count) / 20);
        EXPECT_NEAR(after.left, before.left, 1);
        EXPECT_NEAR(after.right, before.right, 1);
        EXPECT_NEAR(after.top, before.top, 1);
        EXPECT_NEAR(after.bottom, before.bottom, 1);
    }
    // The surface is in the node's own units whatever scales the nodes
    // above it: a parent twice as large leaves the layout's scale as it was.
    for (SObject* node : fields) {
        MATRIX larger;
        larger.setScaleFloat(2, 2);
        node->parent()->setMatrixAndProperties(larger);
        node->parent()->invalidate(SObject::kContentChanged);
    }
    PngImage larger;
    playNextFrame(m_session, &larger);
    ASSERT_FALSE(HasFatalFailure());
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        const MATRIX& m = fields[i]->editText()->textToDevice;
        EXPECT_NEAR(m.getA(), flat[i].getA(), 1e-6);
        EXPECT_NEAR(m.getD(), flat[i].getD(), 1e-6);
    }
}

// A field made by script (the host script's HostField: "HI" 40 pixels high
// at (20, 20) in the movie's embedded font, on a field of the default
// 100 x 100 pixels) is drawn as a placed one is: its glyphs inside it only.
TEST(ScriptFieldFrameTest, AFieldMadeByScriptShowsItsGlyphsInsideIt)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    PngImage frame;
    {
        testing::internal::CaptureStderr();
        HostSession session;
        playFirstFrame(session, VH_MADE_FIELD_MOVIE, &frame);
        const std::string trace = testing::internal::GetCapturedStderr();
        EXPECT_NE(trace.find("HostField constructed"), std::string::npos) << trace;
    }
    tvmplus::installCompiledBlockTable(nullptr);
    ASSERT_FALSE(HasFatalFailure());
    constexpr Box kField { 20, 20, 100, 100 };
    int64_t outside = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            outside += darkAt(frame, x, y) && !kField.contains(x, y);
    EXPECT_EQ(outside, 0);
    const Ink ink = inkOf(frame, kField);
    EXPECT_GT(ink.count, 300);
    EXPECT_GE(ink.left, kField.x + kInset);
    EXPECT_GE(ink.top, kField.y + kInset);
    EXPECT_NEAR(ink.bottom - ink.top + 1, 29, 3);
    EXPECT_EQ(darkRuns(frame, ink.top + (ink.bottom - ink.top) / 4, ink.left, ink.right), 3);
}

} // namespace
