// player/display/tests/records/FrameRenderTest.cpp: render data kept on
// nodes, the render passes (transparency, clip layers, masks, the draw
// root) and the frame pass (dirty rectangles, presentation, aborts,
// refused frames, redraw regions), over the real raster and a surface.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayListManager.h"
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "runtime/gc/tests/SpanNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

class RenderDataTest : public FrameFixture {
protected:
    TransformState twips() const
    {
        TransformState state;
        state.matrix = MATRIX::identity();
        return state;
    }
};

TEST_F(RenderDataTest, BuiltOnceAndKeptUntilTheNodeChanges)
{
    SObject* node = place(rectangle(0, 400, 0, 400, kBlue), 1, SRECT { 0, 400, 0, 400 });
    node->buildRenderData(player(), twips(), nullptr, false, false);
    REdge* first = node->edges;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(node->colors, nullptr);
    node->buildRenderData(player(), twips(), nullptr, false, false);
    EXPECT_EQ(node->edges, first);
    // A move frees the data in the calc pass; the next draw builds anew.
    list->render();
    node->matrix.tx = 200;
    node->invalidate();
    list->calculate();
    EXPECT_EQ(node->edges, nullptr);
    list->render();
    EXPECT_NE(node->edges, nullptr);
}

// A shape whose node only moved keeps its edges, moved, where they are the
// edges a build at the new place makes, and its gradients are sampled as a
// build there samples them; where its strokes were snapped to the pixel
// grid only a move by whole pixels keeps them, and a miter's rounded tip,
// old content's 16-bit range, a gradient of a movie before version 7 or a
// changed linear part or colour builds anew.
TEST_F(RenderDataTest, AMovedShapeKeepsItsEdgesOnlyWhereABuildThereMakesTheSame)
{
    using namespace qmvwriter;
    struct Case {
        const char* name;
        int32_t scale;
        uint32_t lineWidth; // twips; 0: no stroke
        JoinStyle join;
        bool hinted;
        FillKind fill;
        std::function<void(SObject*)> change;
        bool kept;
        int version = 13;
        int32_t reach = 900; // twips, the top side's length
        uint8_t spread = 0;
        int movieVersion = 10;
    };
    const auto move = [](int32_t dx, int32_t dy) {
        return [=](SObject* node) {
            node->matrix.tx += dx;
            node->matrix.ty += dy;
        };
    };
    const auto subPixel = move(7, -13);
    const auto wholePixels = move(40, -20);
    // At scale 4 a twip is a fifth of a device unit: a side at 163,500
    // twips lies at 32,700, and 20 pixels on at 32,780.
    const int32_t nearTheRange = 163500 - 130;
    // A side at 32,765 whose 20-unit stroke reaches past 32,767.
    const int32_t strokedNearTheRange = 163825 - 130;
    const auto pastTheRange = move(400, 0);
    const Case cases[] = {
        { "a fill and a round-joined wide stroke, moved by a fraction", 4, 50, JoinStyle::Round, false,
            FillKind::Solid, subPixel, true },
        { "the same at scale 1", 1, 60, JoinStyle::Round, false, FillKind::Solid, subPixel, true },
        { "a thin stroke", 2, 30, JoinStyle::Round, false, FillKind::Solid, subPixel, true },
        { "a bevelled stroke", 4, 50, JoinStyle::Bevel, false, FillKind::Solid, subPixel, true },
        { "a hinted stroke moved by a fraction", 4, 40, JoinStyle::Round, true, FillKind::Solid, subPixel,
            false },
        { "a hinted stroke moved by whole pixels", 4, 40, JoinStyle::Round, true, FillKind::Solid,
            wholePixels, true },
        { "a one-pixel stroke of long straight sides, by a fraction", 4, 20, JoinStyle::Round, false,
            FillKind::Solid, subPixel, false },
        { "a one-pixel stroke of long straight sides, by whole pixels", 4, 20, JoinStyle::Round, false,
            FillKind::Solid, wholePixels, true },
        { "a mitered stroke", 4, 50, JoinStyle::Miter, false, FillKind::Solid, wholePixels, false },
        { "content before version 13, inside its 16-bit range", 4, 50, JoinStyle::Round, false,
            FillKind::Solid, subPixel, true, 12 },
        { "content before version 13 reaching past its 16-bit range", 4, 0, JoinStyle::Round, false,
            FillKind::Solid, subPixel, false, 12, 170000 },
        { "a stroke of content before version 13 reaching past it", 4, 100, JoinStyle::Round, false,
            FillKind::Solid, subPixel, false, 12, strokedNearTheRange },
        { "content before version 13 moved past its 16-bit range", 4, 0, JoinStyle::Round, false,
            FillKind::Solid, pastTheRange, false, 12, nearTheRange },
        { "a linear gradient moved by a fraction", 4, 0, JoinStyle::Round, false, FillKind::Linear, subPixel,
            true },
        { "a reflected radial gradient and a stroke, at scale 2", 2, 50, JoinStyle::Round, false,
            FillKind::Radial, subPixel, true, 13, 900, 1 },
        { "a repeated focal gradient of content before version 13", 4, 0, JoinStyle::Round, false,
            FillKind::Focal, subPixel, true, 10, 900, 2 },
        { "a gradient of a movie before version 7", 4, 0, JoinStyle::Round, false, FillKind::Linear,
            wholePixels, false, 13, 900, 0, 6 },
        { "a turn", 4, 50, JoinStyle::Round, false, FillKind::Solid,
            [](SObject* node) {
                node->matrix.b = 0x400;
                node->matrix.c = -0x400;
            },
            false },
        { "a move and a new colour", 4, 50, JoinStyle::Round, false, FillKind::Solid,
            [&](SObject* node) {
                subPixel(node);
                ::ColorTransform dim;
                dim.redMultiplier = 128;
                dim.updateFlags();
                node->setColorTransform(dim);
            },
            false },
    };
    // Each build asks the record source for the definition.
    static const CharacterRecordSource s_fixtureSource = characterRecordSource();
    static int s_builds = 0;
    static int s_movieVersion = 10;
    setCharacterRecordSource([](const CharacterDefinition* character, ShapeDrawRequest* request) {
        ++s_builds;
        const bool found = s_fixtureSource(character, request);
        request->movieVersion = s_movieVersion;
        return found;
    });
    const RasterRecordHooks* hooks = rasterRecordHooks();
    const auto edgesOf = [&](const SObject* node) {
        std::vector<std::array<int32_t, 10>> out;
        for (REdge* edge = node->edges; edge;) {
            EdgeFields f;
            hooks->readEdge(edge, &f, &edge);
            out.push_back({ f.x1, f.y1, f.cx, f.cy, f.x2, f.y2, f.isLine, f.fillMode, f.direction, f.layer });
        }
        return out;
    };
    const auto samplingsOf = [&](const SObject* node) {
        std::vector<std::array<int32_t, 6>> out;
        for (RColor* color = node->colors; color; color = color->next)
            if (const GradientData* g = color->gradientData())
                out.push_back({ g->sampling.a, g->sampling.b, g->sampling.c, g->sampling.d, g->sampling.tx,
                    g->sampling.ty });
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRasterScale(c.scale);
        player()->setRootMovieVersion(c.version);
        s_movieVersion = c.movieVersion;
        ShapeDefinition def;
        def.id = 1;
        def.version = 4;
        def.bounds = Rect { 0, 1200, 0, 1000 };
        FillStyle fill;
        fill.kind = c.fill;
        fill.color = Rgba { 40, 90, 200, 255 };
        if (c.fill != FillKind::Solid) {
            fill.stops = { { 0, Rgba { 255, 0, 0, 255 } }, { 128, Rgba { 0, 200, 0, 128 } },
                { 255, Rgba { 0, 0, 255, 255 } } };
            // The gradient square scaled to some 650 by 490 twips.
            fill.matrix = Matrix { 1311, 0, 0, 983, 600, 400 };
            fill.spread = c.spread;
            fill.focalPoint = -96;
        }
        def.shape.styles.fills = { fill };
        if (c.lineWidth) {
            LineStyle line;
            line.width = c.lineWidth;
            line.color = Rgba { 0, 0, 0, 255 };
            line.join = c.join;
            line.pixelHinting = c.hinted;
            def.shape.styles.lines = { line };
        }
        ShapeRecord start = ShapeRecord::moveTo(130, 110);
        start.fill1 = 1;
        start.line = c.lineWidth ? 1 : 0;
        // A side longer than a record's delta is split over several records.
        const auto lineBy = [&](int32_t dx, int32_t dy) {
            const int32_t count = std::abs(dx) / 60000 + 1;
            for (int32_t i = 0; i < count; ++i)
                def.shape.records.push_back(ShapeRecord::lineBy(
                    dx / count + (i == 0 ? dx % count : 0), dy / count + (i == 0 ? dy % count : 0)));
        };
        def.shape.records = { start };
        lineBy(c.reach, 0);
        lineBy(0, 500);
        def.shape.records.push_back(ShapeRecord::curveBy(-300, 300, -300, -200));
        lineBy(600 - c.reach, -600);
        SObject* node = place(shapeTag(def), 1, SRECT { 0, 1200, 0, 1000 }, nullptr, shapeCode(4));
        list->render();
        ASSERT_NE(node->edges, nullptr);
        c.change(node);
        node->invalidate(SObject::kPositionChanged);
        const int built = s_builds;
        list->render();
        EXPECT_EQ(s_builds == built, c.kept);
        const auto moved = edgesOf(node);
        const auto movedSamplings = samplingsOf(node);
        const auto movedPixels = bytes();
        node->freeEdges();
        node->invalidate(SObject::kPositionChanged);
        list->render();
        EXPECT_EQ(moved, edgesOf(node));
        EXPECT_EQ(movedSamplings, samplingsOf(node));
        EXPECT_EQ(c.fill != FillKind::Solid, !movedSamplings.empty());
        EXPECT_TRUE(movedPixels == bytes());
        top->removeChild(node);
        node->freeEdges();
    }
    setCharacterRecordSource(s_fixtureSource);
    player()->setRootMovieVersion(10);
}

// A movie whose load failed (its status not 0) has its characters drawn
// from nothing: its records may be cut.
TEST_F(RenderDataTest, AMovieWithAFailedLoadBuildsNothing)
{
    SObject* node = place(rectangle(0, 400, 0, 400, kBlue), 1, SRECT { 0, 400, 0, 400 });
    ScriptPlayer* movie = player()->rootMovie();
    node->character()->movie = movie;
    movie->setStatus(-1);
    node->buildRenderData(player(), twips(), nullptr, false, false);
    movie->setStatus(0);
    EXPECT_EQ(node->edges, nullptr);
    EXPECT_EQ(node->colors, nullptr);
    node->buildRenderData(player(), twips(), nullptr, false, false);
    EXPECT_NE(node->edges, nullptr);
    node->character()->movie = nullptr;
}

TEST_F(RenderDataTest, ZeroWidthBuildsNothingFromVersion8)
{
    struct Case {
        int version;
        bool builds;
    };
    for (const Case c : { Case { 7, true }, Case { 8, false }, Case { 10, false } }) {
        SCOPED_TRACE(c.version);
        SObject* node = place(rectangle(0, 400, 0, 400, kBlue), 1, SRECT { 0, 400, 0, 400 });
        node->setThread(player()->rootMovie());
        const int saved = player()->rootMovie()->version();
        player()->rootMovie()->setVersion(c.version);
        TransformState state = twips();
        state.matrix.a = 0;
        state.matrix.b = 0;
        node->buildRenderData(player(), state, nullptr, false, false);
        player()->rootMovie()->setVersion(saved);
        node->setThread(nullptr);
        EXPECT_EQ(node->edges != nullptr, c.builds);
    }
}

TEST_F(RenderDataTest, OutlineOnlyDataIsRebuiltWholeWhenDrawn)
{
    SObject* node = place(rectangle(0, 400, 0, 400, kBlue), 1, SRECT { 0, 400, 0, 400 });
    node->buildRenderData(player(), twips(), nullptr, true, false);
    ASSERT_NE(node->edges, nullptr);
    EXPECT_TRUE(node->outlineOnlyData);
    // Another outline request keeps it.
    REdge* outline = node->edges;
    node->buildRenderData(player(), twips(), nullptr, true, false);
    EXPECT_EQ(node->edges, outline);
    node->buildRenderData(player(), twips(), nullptr, false, false);
    EXPECT_NE(node->edges, nullptr);
    EXPECT_FALSE(node->outlineOnlyData);
}

TEST_F(RenderDataTest, DecodingErrorAbortsAndKeepsThePartialData)
{
    // Two squares, cut inside the second one's records.
    using namespace qmvwriter;
    ShapeDefinition def;
    def.id = 1;
    def.bounds = Rect { 0, 2000, 0, 2000 };
    FillStyle fill;
    fill.color = Rgba { 0, 0, 255, 255 };
    def.shape.styles.fills = { fill };
    for (int32_t at : { 0, 1000 }) {
        ShapeRecord start = ShapeRecord::moveTo(at, at);
        start.fill1 = 1;
        def.shape.records.insert(def.shape.records.end(),
            { start, ShapeRecord::lineBy(900, 0), ShapeRecord::lineBy(0, 900), ShapeRecord::lineBy(-900, 0),
                ShapeRecord::lineBy(0, -900) });
    }
    std::vector<uint8_t> body = shapeTag(def);
    body.resize(body.size() - 6);
    SObject* node = place(body, 1, SRECT { 0, 2000, 0, 2000 });
    ASSERT_FALSE(player()->abortFlag());
    node->buildRenderData(player(), twips(), nullptr, false, false);
    EXPECT_TRUE(player()->abortFlag());
    EXPECT_GE(countEdges(node->edges), 2);
    player()->setAbortFlag(false);
}

class RenderPassTest : public FrameFixture { };

TEST_F(RenderPassTest, FullyTransparentNodeIsNotDrawnAndMarkedSo)
{
    SObject* node = place(rectangle(200, 600, 200, 600, kBlue), 1, SRECT { 200, 600, 200, 600 });
    ColorTransform ct;
    ct.alphaMultiplier = 0;
    ct.alphaOffset = 0;
    ct.updateFlags();
    node->setColorTransform(ct);
    list->render();
    EXPECT_EQ(pixel(20, 20), kWhite);
    EXPECT_NE(node->drawnState & SObject::kNotDrawn, 0u);
    EXPECT_EQ(node->edges, nullptr);
}

// A text line's update is timed when it draws its own glyphs, in view
// and inside the draw root, its children's drawing included; a line out of
// view draws its children untimed.
TEST_F(RenderPassTest, ATextLinesUpdateIsReportedWhenItDrawsItsOwnGlyphs)
{
    SObject* line = shapeNode(CharacterDefinition::kTextLine);
    level0()->removeChild(line);
    line->bounds = SRECT { 0, 400, 0, 200 };
    line->setFlag(SObject::kVisible, true);
    top->appendChild(line);
    line->invalidate();
    place(rectangle(0, 200, 0, 200, kBlue), 1, SRECT { 0, 200, 0, 200 }, line);
    const auto linesReported = [&] {
        VHgc::SpanNames spans;
        gc()->setTelemetry(&spans);
        list->invalidateAll();
        list->render();
        gc()->setTelemetry(nullptr);
        return std::count(spans.names.begin(), spans.names.end(), ".rend.update.object.text");
    };
    EXPECT_EQ(linesReported(), 1);
    EXPECT_EQ(pixel(5, 5), kBlue);
    // Moved out of the stage: not drawn, and its child with it.
    line->matrix.tx = 200 * 20;
    line->invalidate(SObject::kPositionChanged);
    EXPECT_EQ(linesReported(), 0);
}

TEST_F(RenderPassTest, ClipLayerShowsItsSiblingsOnlyInsideIt)
{
    // The clip covers pixels 0..10; the clipped sibling 0..40.
    SObject* clip = place(rectangle(0, 200, 0, 200, kRed), 1, SRECT { 0, 200, 0, 200 });
    clip->setClipDepth(3);
    place(rectangle(0, 800, 0, 800, kBlue), 2, SRECT { 0, 800, 0, 800 });
    SObject* after = place(rectangle(1000, 1200, 0, 200, kRed), 4, SRECT { 1000, 1200, 0, 200 });
    (void)after;
    list->render();
    EXPECT_EQ(pixel(5, 5), kBlue);
    EXPECT_EQ(pixel(20, 20), kWhite);
    EXPECT_EQ(pixel(55, 5), kRed); // past the clip depth: unclipped
    // An update rectangle the clip misses hides its siblings there.
    fillSurface(0xFF00FF00);
    const SRECT away { 20, 40, 20, 40 };
    list->updateAndPaint(&away, 1);
    EXPECT_EQ(pixel(30, 30), kWhite);
}

TEST_F(RenderPassTest, ClipLayerWithEmptyBoundsClipsNothing)
{
    // A clip whose character draws nothing has empty device bounds.
    SObject* clip = shapeNode();
    level0()->removeChild(clip);
    clip->depth = 1;
    clip->setFlag(SObject::kVisible, true);
    clip->setClipDepth(3);
    top->appendChild(clip);
    place(rectangle(0, 800, 0, 800, kBlue), 2, SRECT { 0, 800, 0, 800 });
    list->render();
    EXPECT_EQ(pixel(20, 20), kBlue);
    clip->freeEdges();
}

TEST_F(RenderPassTest, MaskIsPushedAsAClipColour)
{
    SObject* masked = place(rectangle(0, 800, 0, 800, kBlue), 1, SRECT { 0, 800, 0, 800 });
    SObject* mask = place(rectangle(400, 600, 400, 600, kRed), 2, SRECT { 400, 600, 400, 600 });
    masked->setMask(mask);
    list->render();
    ASSERT_NE(mask->maskColor, nullptr);
    EXPECT_EQ(colorOf(mask->maskColor).kind, kFillMask);
    EXPECT_EQ(pixel(25, 25), kBlue); // inside the mask
    EXPECT_EQ(pixel(10, 10), kWhite); // masked out
    EXPECT_EQ(pixel(50, 50), kWhite); // the mask itself is not drawn
}

TEST_F(RenderPassTest, NothingOutsideTheDrawRootIsDrawn)
{
    SObject* inside = place(rectangle(0, 200, 0, 200, kBlue), 1, SRECT { 0, 200, 0, 200 });
    place(rectangle(400, 600, 0, 200, kRed), 2, SRECT { 400, 600, 0, 200 });
    list->drawRoot = inside;
    list->render();
    list->drawRoot = nullptr;
    EXPECT_EQ(pixel(5, 5), kBlue);
    EXPECT_EQ(pixel(25, 5), kWhite);
}

// A paint skips a subtree its clip misses by the bounds the calc pass
// measured: after each change, the frame's partial paints must leave the
// bytes that a paint of the whole stage leaves.
TEST_F(RenderPassTest, PartialPaintsMatchTheWholeStageAsSubtreesChange)
{
    SObject* left = place(rectangle(0, 300, 0, 300, kBlue), 1, SRECT { 0, 300, 0, 300 });
    SObject* inner = place(rectangle(0, 200, 400, 600, kRed), 1, SRECT { 0, 200, 400, 600 }, left);
    SObject* right = place(rectangle(1400, 1800, 0, 300, kRed), 2, SRECT { 1400, 1800, 0, 300 });
    place(rectangle(1500, 1700, 800, 1000, kBlue), 1, SRECT { 1500, 1700, 800, 1000 }, right);
    SObject* hidden = place(rectangle(600, 800, 900, 1100, kBlue), 2, SRECT { 600, 800, 900, 1100 }, right);
    hidden->setFlag(SObject::kVisible, false);
    const SRECT whole { 0, kWidth, 0, kHeight };
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        { "a child moves beside its unchanged parent",
            [&] {
                inner->matrix.tx = 1200;
                inner->invalidate();
            } },
        { "a child joins far from its parent",
            [&] {
                place(rectangle(100, 300, 1000, 1200, kRed), 3, SRECT { 100, 300, 1000, 1200 }, right);
            } },
        { "a parent moves its children",
            [&] {
                left->matrix.ty = 200;
                left->invalidate(SObject::kPositionChanged);
            } },
        { "a hidden child shows",
            [&] {
                hidden->setFlag(SObject::kVisible, true);
                hidden->addFlags(SObject::kRefreshArea);
                hidden->invalidate();
            } },
        { "a child leaves",
            [&] {
                SObject* gone = right->firstChild();
                gone->invalidateTargetAreas();
                right->removeChild(gone);
            } },
        { "a grid stretches its children",
            [&] {
                right->setScale9Grid(SRECT { 1450, 1750, 50, 250 });
                right->matrix.a = 1.5f;
                right->invalidate();
            } },
    };
    list->render();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        list->render();
        const std::vector<uint8_t> partial = bytes();
        list->rootTarget()->invalidateRect(whole, false);
        fillSurface(0xFF00FF00);
        list->render();
        EXPECT_EQ(partial, bytes());
    }
}

// Content turning under a mask beside it repaints only inside the mask,
// not the corners of the content's box that the mask hides; as masks move,
// change, go and come back, the partial paints leave what a paint of the
// whole stage leaves.
TEST_F(RenderPassTest, MaskedChangesRepaintOnlyInsideAStillMask)
{
    SObject* holder = place(rectangle(0, 200, 1000, 1200, kBlue), 1, SRECT { 0, 200, 1000, 1200 });
    SObject* mask = place(rectangle(500, 900, 300, 700, kBlue), 1, SRECT { 500, 900, 300, 700 }, holder);
    SObject* other = place(rectangle(1000, 1400, 300, 700, kBlue), 2, SRECT { 1000, 1400, 300, 700 }, holder);
    // A square twice the mask's side about the mask's centre.
    SObject* content
        = place(rectangle(-400, 400, -400, 400, kRed), 3, SRECT { -400, 400, -400, 400 }, holder);
    content->matrix.tx = 700;
    content->matrix.ty = 500;
    content->setMask(mask);
    double angle = 0;
    const auto turn = [&] {
        angle += 0.3;
        content->matrix.a = content->matrix.d = int32_t(std::cos(angle) * MATRIX::kOne);
        content->matrix.b = int32_t(std::sin(angle) * MATRIX::kOne);
        content->matrix.c = -content->matrix.b;
        content->invalidate();
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        SObject* within; // the mask the frame's changes lie in, if any
    };
    const Step steps[] = {
        { "the content turns", turn, mask },
        { "the content turns as its mask moves",
            [&] {
                turn();
                mask->matrix.tx += 100;
                mask->invalidate(SObject::kPositionChanged);
            },
            nullptr },
        { "the content turns under the moved mask", turn, mask },
        { "the mask is another sibling", [&] { content->setMask(other); }, nullptr },
        { "the content turns under it", turn, other },
        { "the mask is taken away", [&] { content->setMask(nullptr); }, nullptr },
        { "the content turns unmasked", turn, nullptr },
        { "the first mask is set again", [&] { content->setMask(mask); }, nullptr },
        { "the parent moves them all",
            [&] {
                holder->matrix.ty += 60;
                holder->invalidate(SObject::kPositionChanged);
            },
            nullptr },
        { "the content turns after", turn, mask },
    };
    for (const int32_t scale : { 1, 4 }) {
        SCOPED_TRACE(scale);
        setRasterScale(scale);
        list->render();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            list->calculate();
            const RenderTarget& target = *list->rootTarget();
            if (step.within) {
                // The invalidation grows by two pixels.
                const int32_t grow = 2 * scale;
                const SRECT& m = step.within->deviceBounds;
                ASSERT_GT(target.dirtyCount(), 0);
                for (int32_t i = 0; i < target.dirtyCount(); ++i) {
                    const SRECT& r = target.dirtyRect(i);
                    EXPECT_TRUE(r.xmin >= m.xmin - grow && r.xmax <= m.xmax + grow && r.ymin >= m.ymin - grow
                        && r.ymax <= m.ymax + grow);
                }
            }
            list->render();
            const std::vector<uint8_t> partial = bytes();
            list->rootTarget()->invalidateAll();
            fillSurface(0xFF00FF00);
            list->render();
            EXPECT_EQ(partial, bytes());
        }
    }
}

// What the skip rests on: a parent's measured bounds cover its children,
// and a subtree that may paint past its nodes' bounds is never skipped.
TEST_F(RenderPassTest, SubtreeBoundsCoverTheChildrenUnlessTheyMayDrawPastThem)
{
    SObject* parent = place(rectangle(0, 200, 0, 200, kBlue), 1, SRECT { 0, 200, 0, 200 });
    SObject* child
        = place(rectangle(1000, 1200, 800, 1000, kRed), 1, SRECT { 1000, 1200, 800, 1000 }, parent);
    list->calculate();
    ASSERT_TRUE(parent->subtreeBoundsKnown);
    SRECT both;
    rectUnion(&both, parent->deviceBounds, child->deviceBounds);
    EXPECT_EQ(parent->subtreeBounds, both);
    EXPECT_EQ(child->subtreeBounds, child->deviceBounds);
    // Under a scale-9 grid the child is drawn where the grid puts it.
    parent->setScale9Grid(SRECT { 50, 150, 50, 150 });
    parent->invalidate();
    list->calculate();
    EXPECT_FALSE(child->subtreeBoundsKnown);
    EXPECT_FALSE(parent->subtreeBoundsKnown);
}

class FramePassTest : public FrameFixture { };

TEST_F(FramePassTest, NoDirtyRectangleDrawsNothingButEndsTheFrame)
{
    place(rectangle(0, 200, 0, 200, kBlue), 1, SRECT { 0, 200, 0, 200 });
    list->render();
    list->resetPresentRects();
    fillSurface(0xFF00FF00);
    const int32_t ended = s_endedFrames;
    list->render();
    EXPECT_EQ(s_endedFrames, ended + 1);
    EXPECT_EQ(list->presentCount(), 0);
    EXPECT_EQ(pixel(5, 5), 0xFF00FF00u);
}

TEST_F(FramePassTest, TheBackgroundWordIsTheClearColour)
{
    // The unset word and an opaque white with its alpha byte are the same
    // word, and both are a background to paint.
    struct Case {
        int32_t word;
        uint32_t pixel;
    };
    const Case cases[] = {
        { -1, kWhite },
        { int32_t(0xFFF6D8E3u), 0xFFF6D8E3u },
        { 0x336699, 0xFF336699u },
    };
    place(rectangle(0, 200, 0, 200, kBlue), 1, SRECT { 0, 200, 0, 200 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        fillSurface(0xFF00FF00);
        list->setBackgroundColor(c.word, -1);
        list->invalidateAll();
        list->render();
        EXPECT_EQ(pixel(40, 40), c.pixel);
        EXPECT_EQ(pixel(5, 5), kBlue);
    }
}

// A recording telemetry session hears the calc pass and then one update
// per dirty rectangle painted, each closing after the raster paint inside
// it.
TEST_F(FramePassTest, TheFrameReportsItsCalcAndUpdateSpans)
{
    place(rectangle(0, 200, 0, 200, kBlue), 1, SRECT { 0, 200, 0, 200 });
    list->render();
    list->rootTarget()->clearDirty();
    list->rootTarget()->invalidateRect(SRECT { 0, 10, 0, 10 }, false);
    list->rootTarget()->invalidateRect(SRECT { 60, 80, 40, 60 }, false);
    VHgc::SpanNames spans;
    gc()->setTelemetry(&spans);
    list->render();
    gc()->setTelemetry(nullptr);
    EXPECT_EQ(spans.names,
        (std::vector<std::string> {
            ".rend.calc", ".rend.paintbits", ".rend.update", ".rend.paintbits", ".rend.update" }));
}

TEST_F(FramePassTest, DegenerateRectangleInPixelsIsDropped)
{
    setRasterScale(4);
    list->render();
    list->resetPresentRects();
    fillSurface(0xFF00FF00);
    list->rootTarget()->clearDirty();
    list->rootTarget()->invalidateRect(SRECT { 4, 13, 8, 8 }, false);
    SRECT rects[4];
    EXPECT_EQ(list->collectDirtyRects(rects), 0);
    list->render();
    EXPECT_EQ(list->presentCount(), 0);
    EXPECT_EQ(pixel(1, 2), 0xFF00FF00u);
}

TEST_F(FramePassTest, OverlappingRectanglesArePaintedOnce)
{
    list->render();
    list->resetPresentRects();
    list->rootTarget()->clearDirty();
    list->rootTarget()->invalidateRect(SRECT { 0, 40, 0, 40 }, false);
    list->rootTarget()->invalidateRect(SRECT { 30, 80, 30, 60 }, false);
    list->render();
    const int32_t count = list->presentCount();
    ASSERT_GE(count, 1);
    int64_t area = 0;
    for (int32_t i = 0; i < count; ++i) {
        area += rectArea(list->presentRect(i));
        for (int32_t j = i + 1; j < count; ++j) {
            const SRECT& a = list->presentRect(i);
            const SRECT& b = list->presentRect(j);
            EXPECT_FALSE(a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax);
        }
    }
    // The union of the two: covered, and nothing twice.
    EXPECT_GE(area, 40 * 40 + 50 * 30 - 10 * 10);
}

// A surface of the stage's size that logs what each last unlock commits
// (a discarding unlock commits nothing).
class CommitLogSurface final : public PixelSurface {
public:
    CommitLogSurface(int32_t width, int32_t height)
        : PixelSurface(nullptr, nullptr, width, height, kSurface32Opaque, kCpuAccessible)
        , m_pixels(size_t(width) * size_t(height))
    {
    }
    bool hasPixels() const override { return true; }
    std::vector<SurfaceRect> commits;

protected:
    bool mapPixels() override
    {
        uint8_t* base = reinterpret_cast<uint8_t*>(m_pixels.data());
        setMapping(base, width() * 4, base + m_pixels.size() * 4);
        return true;
    }
    void commit(uint32_t discard) override
    {
        if (!discard)
            commits.push_back(dirtyRect());
    }

private:
    std::vector<uint32_t> m_pixels;
};

// A surface kept from frame to frame (a software context that retains its
// back buffer) is committed only where a pixel may have changed, though
// the dirty list's merges paint more: every pixel that differs from the
// frame before lies in a commit, and each frame equals the frame painted
// whole. Another context commits each painted rectangle whole.
TEST_F(FramePassTest, AKeptSurfaceIsCommittedOnlyWhereItsPixelsChanged)
{
    static CommitLogSurface* s_kept = nullptr;
    static bool s_retains = true;
    CommitLogSurface kept(kWidth, kHeight);
    s_kept = &kept;
    const DisplayContextEntry* counting = DisplayContextEntry::get();
    DisplayContextEntry entry = *counting;
    entry.getRootSurface = [](DisplayContext*) -> PixelSurface* { return s_kept; };
    entry.getContextKind = [](DisplayContext*) { return int32_t(kSoftwareContextKind); };
    entry.retainsBackBuffer = [](DisplayContext*) { return s_retains; };
    DisplayContextEntry::install(&entry);
    DisplayContext* context = list->displayContext();
    list->setDisplayContext(nullptr);
    list->setDisplayContext(context);
    setRasterScale(4);
    const auto image = [&] {
        kept.lock(nullptr);
        const uint32_t* p = reinterpret_cast<const uint32_t*>(kept.getPixels());
        std::vector<uint32_t> out(p, p + size_t(kWidth) * kHeight);
        kept.unlock(1);
        return out;
    };
    // Five squares 5 pixels wide apart over the stage: ten rectangles a
    // move, which the dirty list merges across the space between them.
    SObject* squares[5];
    const int32_t at[5][2] = { { 2, 2 }, { 80, 3 }, { 40, 28 }, { 4, 52 }, { 84, 54 } };
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t x = at[i][0] * 20, y = at[i][1] * 20;
        squares[i] = place(
            rectangle(x, x + 100, y, y + 100, i % 2 ? kRed : kBlue), i + 1, SRECT { x, x + 100, y, y + 100 });
    }
    list->render();
    const struct {
        const char* name;
        std::vector<int32_t> moved; // squares moved 37 twips right and 13 down
        bool retains;
        bool lessThanPainted; // the commits cover less than the paint
    } steps[] = {
        { "all five move", { 0, 1, 2, 3, 4 }, true, true },
        { "four move: the list keeps them apart", { 0, 1, 3, 4 }, true, false },
        { "one moves", { 2 }, true, false },
        { "all five move, the back buffer not kept", { 0, 1, 2, 3, 4 }, false, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        s_retains = step.retains;
        const std::vector<uint32_t> before = image();
        for (int32_t i : step.moved) {
            squares[i]->matrix.tx += 37;
            squares[i]->matrix.ty += 13;
            squares[i]->invalidate(SObject::kPositionChanged);
        }
        kept.commits.clear();
        list->resetPresentRects();
        list->render();
        const std::vector<uint32_t> after = image();
        int64_t committed = 0;
        for (const SurfaceRect& c : kept.commits)
            committed += int64_t(c.xmax - c.xmin) * (c.ymax - c.ymin);
        int64_t painted = 0;
        for (int32_t i = 0; i < list->presentCount(); ++i)
            painted += rectArea(list->presentRect(i));
        EXPECT_EQ(committed < painted, step.lessThanPainted) << committed << " of " << painted;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                if (before[size_t(y) * kWidth + x] == after[size_t(y) * kWidth + x])
                    continue;
                bool shown = false;
                for (const SurfaceRect& c : kept.commits)
                    shown = shown || (c.xmin <= x && x < c.xmax && c.ymin <= y && y < c.ymax);
                EXPECT_TRUE(shown) << "pixel " << x << ", " << y << " changed uncommitted";
            }
        list->rootTarget()->invalidateAll();
        list->render();
        EXPECT_TRUE(image() == after) << "the frame painted whole";
    }
    s_retains = true;
    list->setDisplayContext(nullptr);
    DisplayContextEntry::install(counting);
    list->setDisplayContext(context);
    s_kept = nullptr;
}

// Changes far apart that the dirty list merged into one rectangle are
// painted piece by piece over a backdrop whose edges cross their rows: what
// lies between them is left as it was, and the frame is the one a whole
// repaint makes. Also where they lie only some ten thousand pixels apart,
// as neighbouring swirls of a minigame do.
TEST_F(FramePassTest, ChangesFarApartInOneDirtyRectangleArePaintedApart)
{
    constexpr int32_t kSide = 640;
    static CommitLogSurface* s_kept = nullptr;
    CommitLogSurface kept(kSide, kSide);
    s_kept = &kept;
    const DisplayContextEntry* counting = DisplayContextEntry::get();
    DisplayContextEntry entry = *counting;
    entry.getRootSurface = [](DisplayContext*) -> PixelSurface* { return s_kept; };
    entry.getContextKind = [](DisplayContext*) { return int32_t(kSoftwareContextKind); };
    entry.retainsBackBuffer = [](DisplayContext*) { return true; };
    DisplayContextEntry::install(&entry);
    DisplayContext* context = list->displayContext();
    list->setDisplayContext(nullptr);
    list->setDisplayContext(context);
    list->updateStageMatrix(SRECT { 0, kSide * 20, 0, kSide * 20 }, SRECT { 0, kSide, 0, kSide }, 2, 0);
    const auto image = [&] {
        kept.lock(nullptr);
        const uint32_t* p = reinterpret_cast<const uint32_t*>(kept.getPixels());
        std::vector<uint32_t> out(p, p + size_t(kSide) * kSide);
        kept.unlock(1);
        return out;
    };
    // A backdrop with a slanted and a curved side under five squares that
    // no two lie near in either direction, so every merge joins two far
    // apart, and a sixth over the first one's corner: pieces that overlap
    // are painted in one box, apart from the others.
    {
        using namespace qmvwriter;
        ShapeDefinition def;
        def.id = 1;
        def.version = 3;
        def.bounds = Rect { 0, kSide * 20, 0, kSide * 20 };
        FillStyle fill;
        fill.color = Rgba { 250, 220, 120, 255 };
        def.shape.styles.fills = { fill };
        ShapeRecord start = ShapeRecord::moveTo(300, 200);
        start.fill1 = 1;
        def.shape.records = { start, ShapeRecord::lineBy(12000, 900), ShapeRecord::lineBy(0, 11000),
            ShapeRecord::curveBy(-4000, 900, -8000, -1500), ShapeRecord::lineBy(-4000, -10400) };
        place(shapeTag(def), 1, SRECT { 0, kSide * 20, 0, kSide * 20 });
    }
    const int32_t at[6][2]
        = { { 10, 10 }, { 160, 480 }, { 320, 160 }, { 480, 600 }, { 610, 320 }, { 18, 18 } };
    SObject* squares[6];
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t x = at[i][0] * 20, y = at[i][1] * 20;
        squares[i] = place(
            rectangle(x, x + 300, y, y + 300, i % 2 ? kRed : kBlue), i + 2, SRECT { x, x + 300, y, y + 300 });
    }
    list->render();
    // Where the squares stand in each layout (pixels), three moves each.
    // Near: two pairs of changes some 90 pixels apart on the diagonal, which
    // the dirty list joins while it has too many.
    const struct {
        const char* name;
        int32_t at[6][2];
    } layouts[] = {
        { "far apart", { { 10, 10 }, { 160, 480 }, { 320, 160 }, { 480, 600 }, { 610, 320 }, { 18, 18 } } },
        { "near", { { 40, 40 }, { 130, 130 }, { 420, 60 }, { 510, 150 }, { 300, 500 }, { 48, 48 } } },
    };
    for (int32_t step = 0; step < 6; ++step) {
        const auto& layout = layouts[step / 3];
        SCOPED_TRACE(layout.name);
        SCOPED_TRACE(step % 3);
        if (step % 3 == 0) {
            for (int32_t i = 0; i < 6; ++i) {
                squares[i]->matrix.tx = (layout.at[i][0] - at[i][0]) * 20;
                squares[i]->matrix.ty = (layout.at[i][1] - at[i][1]) * 20;
                squares[i]->invalidate(SObject::kPositionChanged);
            }
            list->render();
        }
        // Marks on a grid away from the squares: no paint has cause to
        // write them, and the marked pixels are put back before comparing.
        std::vector<uint32_t> before = image();
        std::vector<size_t> marks;
        kept.lock(nullptr);
        uint32_t* pixels = reinterpret_cast<uint32_t*>(kept.getPixels());
        for (int32_t y = 4; y < kSide; y += 16)
            for (int32_t x = 4; x < kSide; x += 16) {
                bool near = false;
                for (int32_t i = 0; i < 6; ++i) {
                    const int32_t sx = squares[i]->matrix.tx / 20 + at[i][0];
                    const int32_t sy = squares[i]->matrix.ty / 20 + at[i][1];
                    near = near || (x > sx - 8 && x < sx + 32 && y > sy - 8 && y < sy + 32);
                }
                // Only where the stage paints (the surface starts out 0).
                if (!near && before[size_t(y) * kSide + size_t(x)] != 0) {
                    marks.push_back(size_t(y) * kSide + size_t(x));
                    pixels[marks.back()] = 0xFF00FF00u;
                }
            }
        kept.unlock(1);
        for (SObject* square : squares) {
            square->matrix.tx += 37;
            square->matrix.ty += 13;
            square->invalidate(SObject::kPositionChanged);
        }
        list->render();
        std::vector<uint32_t> after = image();
        int32_t overwritten = 0;
        for (size_t mark : marks) {
            overwritten += after[mark] != 0xFF00FF00u;
            after[mark] = before[mark];
        }
        EXPECT_EQ(overwritten, 0);
        list->rootTarget()->invalidateAll();
        list->render();
        EXPECT_TRUE(image() == after) << "the frame painted whole";
    }
    list->setDisplayContext(nullptr);
    DisplayContextEntry::install(counting);
    list->setDisplayContext(context);
    s_kept = nullptr;
}

TEST_F(FramePassTest, PresentationListMergesTheFifthAndClipsToTheView)
{
    for (int32_t i = 0; i < 5; ++i)
        list->addPresentRect(SRECT { i * 10, i * 10 + 5, 0, 5 });
    EXPECT_EQ(list->presentCount(), 4);
    SRECT whole;
    for (int32_t i = 0; i < 4; ++i)
        rectUnion(&whole, whole, list->presentRect(i));
    EXPECT_EQ(whole.xmin, 0);
    EXPECT_EQ(whole.xmax, 45);
    list->resetPresentRects();
    list->addPresentRect(SRECT { kWidth + 10, kWidth + 20, 0, 5 });
    EXPECT_EQ(list->presentCount(), 0);
}

TEST_F(FramePassTest, AbortDuringTheFirstOfThreeRectanglesPaintsOnlyThatOne)
{
    list->render();
    list->resetPresentRects();
    fillSurface(0xFF00FF00);
    // A corrupt shape lies in the first rectangle only.
    std::vector<uint8_t> broken = rectangle(0, 200, 0, 200, kBlue);
    broken.resize(broken.size() - 4);
    place(broken, 1, SRECT { 0, 200, 0, 200 });
    list->calculate();
    list->rootTarget()->clearDirty();
    list->rootTarget()->invalidateRect(SRECT { 0, 20, 0, 20 }, false);
    list->rootTarget()->invalidateRect(SRECT { 40, 60, 0, 20 }, false);
    list->rootTarget()->invalidateRect(SRECT { 70, 90, 40, 60 }, false);
    list->render();
    EXPECT_TRUE(player()->abortFlag());
    EXPECT_EQ(list->presentCount(), 1);
    EXPECT_EQ(pixel(50, 10), 0xFF00FF00u);
    EXPECT_EQ(pixel(80, 50), 0xFF00FF00u);
    player()->setAbortFlag(false);
}

TEST_F(FramePassTest, RefusedFrameRedrawsTheWholeStageNextTime)
{
    list->render();
    list->resetPresentRects();
    fillSurface(0xFF00FF00);
    s_beginFrame = false;
    list->render();
    EXPECT_EQ(pixel(5, 5), 0xFF00FF00u);
    EXPECT_GT(list->rootTarget()->dirtyCount(), 0);
    s_beginFrame = true;
    list->render();
    EXPECT_EQ(pixel(0, 0), kWhite);
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), kWhite);
}

// A focused node with its rectangle shown is framed by opaque yellow bars
// 3 pixels wide inside the rectangle; moving, hiding or removing it paints
// the old place again. Each frame equals the same frame repainted whole.
TEST_F(FramePassTest, TheFocusRectangleFramesTheFocusedNode)
{
    constexpr uint32_t kYellow = 0xFFFFFF00;
    SObject* node = place(rectangle(200, 600, 200, 600, kBlue), 1, SRECT { 200, 600, 200, 600 });
    list->render();
    const auto sameAsWhole = [&] {
        const std::vector<uint8_t> drawn = bytes();
        list->invalidateAll();
        list->render();
        return drawn == bytes();
    };
    const auto focus = [&] {
        list->setFocus(node, false);
        list->focusRect = list->surfaceBounds(node);
    };
    focus();
    list->render();
    const struct {
        int32_t x, y;
        uint32_t color;
    } framed[] = { { 10, 10, kYellow }, { 12, 20, kYellow }, { 13, 20, kBlue }, { 29, 29, kYellow },
        { 26, 20, kBlue }, { 27, 20, kYellow }, { 20, 27, kYellow }, { 20, 26, kBlue }, { 9, 9, kWhite },
        { 30, 20, kWhite } };
    for (const auto& p : framed)
        EXPECT_EQ(pixel(p.x, p.y), p.color) << p.x << "," << p.y;
    EXPECT_TRUE(sameAsWhole());

    // Moved: the rectangle follows, nothing yellow stays behind.
    node->matrix.tx = 40 * 20;
    node->invalidate();
    focus();
    list->render();
    EXPECT_EQ(pixel(10, 10), kWhite);
    EXPECT_EQ(pixel(50, 10), kYellow);
    EXPECT_TRUE(sameAsWhole());

    const struct {
        const char* what;
        std::function<void()> change;
    } gone[] = {
        { "stage setting off", [&] { list->focusRectSetting = false; } },
        { "hidden", [&] { node->setFlag(SObject::kVisible, false); } },
        { "removed",
            [&] {
                top->removeChild(node);
                list->forgetNodesInside(node);
            } },
    };
    for (const auto& c : gone) {
        SCOPED_TRACE(c.what);
        list->focusRectSetting = true;
        node->setFlag(SObject::kVisible, true);
        if (!node->parent())
            top->appendChild(node);
        node->invalidate();
        focus();
        list->render();
        ASSERT_EQ(pixel(50, 10), kYellow);
        c.change();
        list->render();
        // The node where it still draws, without its frame.
        const uint32_t under = node->parent() && node->hasFlag(SObject::kVisible) ? kBlue : kWhite;
        EXPECT_EQ(pixel(50, 10), under);
        EXPECT_EQ(pixel(51, 20), under);
        EXPECT_TRUE(sameAsWhole());
    }
    list->setFocus(nullptr, false);
}

TEST_F(FramePassTest, RedrawRegionsAreOutlinedInRed)
{
    list->render();
    player()->setRedrawRegionsShown(true);
    list->rootTarget()->clearDirty();
    list->rootTarget()->invalidateRect(SRECT { 10, 30, 10, 30 }, false);
    list->render();
    EXPECT_EQ(list->redrawRegionColor, 0xFFFF0000u);
    EXPECT_EQ(pixel(10, 20), kRed);
    EXPECT_EQ(pixel(29, 20), kRed);
    EXPECT_EQ(pixel(20, 10), kRed);
    EXPECT_EQ(pixel(20, 20), kWhite);
    // Turning them off repaints every list of the player whole.
    DisplayList* shown = player()->displayListManager().addDisplayList(std::move(list));
    shown->rootTarget()->clearDirty();
    player()->setRedrawRegionsShown(false);
    shown->render();
    EXPECT_EQ(pixel(10, 20), kWhite);
    shown->setDisplayContext(nullptr);
    player()->displayListManager().removeDisplayList(shown);
}

// The player's linear-light quality reaches the stage's raster with the
// stage matrix, and a change of it repaints the stage as a new matrix does.
TEST_F(FramePassTest, TheLinearLightSettingReachesTheRasterAndRepaintsTheStage)
{
    list->render();
    ScanlineRasterizer* raster = list->rootTarget()->raster();
    ASSERT_NE(raster, nullptr);
    EXPECT_FALSE(raster->linearLight());
    struct Step {
        const char* quality;
        bool linear;
        bool repaints;
    };
    const Step steps[] = { { "8x8linear", true, true }, { "16x16linear", true, false },
        { "high", false, true }, { "low", false, false } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.quality);
        ASSERT_TRUE(player()->setQualityByName(step.quality));
        list->rootTarget()->clearDirty();
        setRasterScale(1);
        EXPECT_EQ(raster->linearLight(), step.linear);
        EXPECT_EQ(list->rootTarget()->dirtyCount() > 0, step.repaints);
    }
}

} // namespace
