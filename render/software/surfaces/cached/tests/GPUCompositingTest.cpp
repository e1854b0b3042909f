// render/software/surfaces/cached/tests/GPUCompositingTest.cpp: a cached
// node under the GPU compositing interface, against a compositor that
// records every call: the subtree goes into a GPU surface over the union
// of the dirty rectangles, masks and filters are rendered into the
// surfaces, and a surface the GPU refuses leaves the node to its vectors
// for good.
#include "player/display/BlendMode.h"
#include "player/display/GPUNodeHooks.h"
#include "player/display/NodeState.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/tests/QuietCompositor.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/surfaces/Surfaces3D.h"
#include "render/software/surfaces/cached/SurfaceFactory.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

void record(const std::string& call)
{
    g_calls.push_back(call);
}

std::string size(const PixelSurface* s)
{
    return s ? std::to_string(s->width()) + "x" + std::to_string(s->height()) : "none";
}

std::string rect(const SurfaceRect& r)
{
    return std::to_string(r.xmin) + "," + std::to_string(r.xmax) + "," + std::to_string(r.ymin) + ","
        + std::to_string(r.ymax);
}

class RecordingCompositor final : public QuietCompositor {
public:
    void makeCurrent() override { record("current"); }
    void setRasterScale(int32_t scale) override { record("scale " + std::to_string(scale)); }
    int32_t getLayerDepth() override { return depth; }
    void openStencilLayer(const SurfaceRect& pixels) override
    {
        ++depth;
        record("open " + rect(pixels));
    }
    void closeStencilLayer() override { record("close"); }
    void popLayer() override
    {
        --depth;
        record("pop");
    }
    void clearRect(const SurfaceRect& pixels, uint32_t colour) override
    {
        char hex[16];
        snprintf(hex, sizeof hex, "%08x", colour);
        record("clear " + rect(pixels) + " " + hex);
    }
    void pushClip(const SurfaceRect& r, const MATRIX*) override { record("clip " + rect(r)); }
    void popClip() override { record("unclip"); }
    void fillRect(const SurfaceRect& r, const MATRIX*, uint32_t) override { record("fill " + rect(r)); }
    void drawRectOutline(const SurfaceRect& r, uint32_t, int32_t) override { record("outline " + rect(r)); }
    bool beginSurface(PixelSurface* surface, const SurfaceRect& pixels, bool) override
    {
        record("begin " + size(surface) + " " + rect(pixels));
        return !refuse;
    }
    void endSurface(PixelSurface* surface) override { record("end " + size(surface)); }
    bool renderFilters(PixelSurface* source, const SurfaceRect& sourceRect, PixelSurface* destination,
        const SurfaceRect& destinationRect, ListedFilter*, double, double) override
    {
        record("filters " + size(source) + " " + rect(sourceRect) + " -> " + size(destination) + " "
            + rect(destinationRect));
        return true;
    }
    bool drawSurface(PixelSurface* source, const SurfaceRect& sourceRect, const MATRIX& placement,
        const ColorTransform*, int32_t scale, int32_t blendMode) override
    {
        record("surface " + size(source) + " " + rect(sourceRect) + " at " + std::to_string(placement.tx)
            + "," + std::to_string(placement.ty) + " /" + std::to_string(scale) + " mode "
            + std::to_string(blendMode));
        return true;
    }

    bool drawProjectedSurface(PixelSurface* texture, const float*, const float*, const ColorTransform&,
        const float*, int32_t count) override
    {
        record("projected " + size(texture) + " " + std::to_string(count));
        return true;
    }

    bool refuse = false;
    int32_t depth = 0;
};

// A GPU surface as the compositor's context would make it: no CPU pixels,
// the recorder as its face.
class RecordedSurface final : public PixelSurface {
public:
    RecordedSurface(int32_t width, int32_t height, uint32_t format, uint32_t flags)
        : PixelSurface(nullptr, nullptr, width, height, format, flags)
    {
    }
    bool hasPixels() const override { return true; }
    IGPUCompositing* gpuCompositing() override { return face; }

    static inline IGPUCompositing* face = nullptr;
};

PixelSurface* makeRecordedSurface(
    RenderTarget*, int32_t width, int32_t height, uint32_t format, uint32_t flags)
{
    record(
        "make " + std::to_string(width) + "x" + std::to_string(height) + " flags " + std::to_string(flags));
    return new RecordedSurface(width, height, format, flags);
}

// The walk's node drawing, recorded by the depth of the node drawn.
bool recordNode(SObject* node, GPURenderer2D*, const TransformState& state, const Scale9Mapping*)
{
    record("draw " + std::to_string(node->depth) + " at " + std::to_string(state.matrix.tx) + ","
        + std::to_string(state.matrix.ty));
    return true;
}

const GPUNodeHooks kRecordingHooks {
    .beginFrame
    = [](GPURenderer2D*, PixelSurface*, const SRECT*, int32_t, uint32_t, int32_t) { return true; },
    .endFrame = [](GPURenderer2D*, PixelSurface*) {},
    .drawNode = recordNode,
    .beginMask = [](GPURenderer2D*, const SRECT&) {},
    .endMaskContent = [](GPURenderer2D*) {},
    .popMask = [](GPURenderer2D*) {},
};

class GPUCompositingTest : public CachedFixture {
protected:
    void SetUp() override
    {
        CachedFixture::SetUp();
        g_calls.clear();
        RecordedSurface::face = &compositor;
        // The maker in force, read and put back.
        m_previousMaker = setCachedSurfaceMaker(nullptr);
        setCachedSurfaceMaker(m_previousMaker);
        setGPUNodeHooks(&kRecordingHooks);
    }
    void TearDown() override
    {
        setGPUNodeHooks(nullptr);
        setCachedSurfaceMaker(m_previousMaker);
        RecordedSurface::face = nullptr;
        CachedFixture::TearDown();
    }
    // The calc pass in software places the surface (in memory pixels);
    // then the GPU branches run as the GPU walk calls them, recorded.
    std::vector<std::string> update(SObject* node)
    {
        setCachedSurfaceMaker(m_previousMaker);
        list->render();
        setCachedSurfaceMaker(makeRecordedSurface);
        node->ownTarget()->invalidateAll();
        if (SObject* mask = node->getActiveMask(); mask && mask->ownTarget())
            mask->ownTarget()->invalidateAll();
        g_calls.clear();
        const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
        const TransformState state = stateUpToStage(node->matrix, node);
        updated = hooks->updateNodeGPU(node, &compositor, state);
        if (updated)
            drawn = hooks->drawNodeGPU(node, &compositor, state);
        return g_calls;
    }

    // The 3D cases: a projection centred on the stage, and boxes placed in
    // whole pixels, each its own node.
    void projectFromTheStage()
    {
        installSurfaces3D();
        top->setOwnProjection(new PerspectiveProjection(PerspectiveProjection::forMovieRoot(
            55, 1, SRECT { 0, kWidth * 20, 0, kHeight * 20 }, MATRIX::identity())));
    }
    SObject* placedBox(
        SObject* parent, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t depth)
    {
        SObject* node = sprite(0, parent);
        node->matrix.setTranslate(x * 20, y * 20, player());
        box(node, 0, width, 0, height, colour, depth);
        return node;
    }
    // A size x size convolution: it spreads (size - 1) / 2 pixels a side.
    void spread(SObject* node, int32_t size)
    {
        FilterList filters;
        auto* convolution = new SConvolutionFilter();
        convolution->resizeConvolutionMatrix(size, size);
        convolution->matrixX = convolution->matrixY = size;
        filters.append(convolution);
        setNodeFilters(node, player(), filters);
    }
    // After a software frame has laid the tree out, the GPU walk's calls
    // are recorded from a clean list (TearDown puts the maker back).
    void renderThenRecord()
    {
        list->invalidateAll();
        list->render();
        setCachedSurfaceMaker(makeRecordedSurface);
        g_calls.clear();
    }
    // The walk's order for a flattening node: its 3D draw hands it over,
    // then its flat surface is updated and drawn as a cached one.
    void drawFlattened(SObject* node, const TransformState& state)
    {
        const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
        EXPECT_FALSE(hooks->draw3DNodeGPU(node, &compositor, nullptr, state, 1))
            << "drawn from the flat surface";
        node->ownTarget()->invalidateAll();
        EXPECT_TRUE(hooks->updateNodeGPU(node, &compositor, state));
        EXPECT_TRUE(hooks->drawNodeGPU(node, &compositor, state));
    }

    RecordingCompositor compositor;
    bool updated = false;
    bool drawn = false;

private:
    CachedSurfaceMaker m_previousMaker = nullptr;
};

TEST_F(GPUCompositingTest, TheSubtreeIsRenderedIntoAGPUSurfaceAndDrawnWhereItLies)
{
    // A red box over 10..50 x 20..40 pixels at raster scale 4.
    setRasterScale(4);
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 10, 50, 20, 40, kRed);
    const std::vector<std::string> calls = update(node);
    EXPECT_TRUE(updated);
    EXPECT_TRUE(drawn);
    const std::vector<std::string> expected {
        // The memory surface of the software frame is made again for the
        // GPU (flags 0x4010), exactly the content's size.
        "make 40x20 flags 16400",
        "scale 4",
        "begin 40x20 0,40,0,20",
        "clear 0,40,0,20 00000000",
        // The node and its child in surface units: the node's origin moved
        // onto the surface's.
        "draw 0 at -40,-80",
        "draw 1 at -40,-80",
        "end 40x20",
        "surface 40x20 0,40,0,20 at 40,80 /4 mode 1",
    };
    EXPECT_EQ(calls, expected);
    // Painted once in the software frame and once, as one union, on the GPU.
    const CachedSurfaceState& state = stateOf(node);
    EXPECT_EQ(state.paintedRects, 2u);
    ASSERT_NE(node->ownTarget()->pixelSurface(), nullptr);
    EXPECT_EQ(node->ownTarget()->pixelSurface()->gpuCompositing(), &compositor);
    EXPECT_FALSE(state.gpuFailed);
}

TEST_F(GPUCompositingTest, BackgroundsFiltersAndMasksGoIntoTheSurface)
{
    const struct {
        const char* name;
        bool opaque;
        bool filter;
        bool vectorMask;
        std::vector<std::string> expected;
    } cases[] = {
        { "an opaque background fills the rendered area", true, false, false,
            { "make 40x20 flags 16400", "scale 1", "begin 40x20 0,40,0,20", "clear 0,40,0,20 ff336699",
                "draw 0 at -10,-20", "draw 1 at -10,-20", "end 40x20",
                "surface 40x20 0,40,0,20 at 10,20 /1 mode 1" } },
        // Spreading 10 pixels: the content lies 10 in from the output's
        // corner, and the output 10 left of and above the content.
        { "a filter list runs from the main surface into the filter surface", false, true, false,
            { "make 40x20 flags 16400", "make 60x40 flags 16400", "scale 1", "begin 40x20 0,40,0,20",
                "clear 0,40,0,20 00000000", "draw 0 at -10,-20", "draw 1 at -10,-20", "end 40x20",
                "filters 40x20 0,40,0,20 -> 60x40 10,50,10,30",
                "surface 60x40 0,60,0,40 at 0,10 /1 mode 1" } },
        // The mask (a sprite at the stage's origin holding a box over
        // 20..30) is drawn in the surface's space as coverage first.
        { "a vector mask is a stencil layer around the subtree", false, false, true,
            { "make 40x20 flags 16400", "scale 1", "begin 40x20 0,40,0,20", "clear 0,40,0,20 00000000",
                "open 0,40,0,20", "draw 3 at -10,-20", "draw 1 at -10,-20", "close", "draw 0 at -10,-20",
                "draw 1 at -10,-20", "pop", "end 40x20", "surface 40x20 0,40,0,20 at 10,20 /1 mode 1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node
            = sprite(RenderTarget::kCacheAsBitmap | (c.opaque ? RenderTarget::kOpaqueBackground : 0));
        node->ownTarget()->opaqueColor = 0x336699;
        box(node, 10, 50, 20, 40, kRed);
        if (c.filter) {
            FilterList filters;
            auto* spread = new SConvolutionFilter();
            spread->resizeConvolutionMatrix(21, 21);
            spread->matrixX = spread->matrixY = 21;
            filters.append(spread);
            setNodeFilters(node, player(), filters);
        }
        SObject* mask = nullptr;
        if (c.vectorMask) {
            mask = sprite(0);
            mask->depth = 3;
            box(mask, 20, 30, 20, 30, kBlue);
            node->setMask(mask);
        }
        EXPECT_EQ(update(node), c.expected);
        EXPECT_EQ(compositor.depth, 0);
        if (mask)
            node->setMask(nullptr);
        node->setFlag(SObject::kVisible, false);
        if (mask)
            mask->setFlag(SObject::kVisible, false);
        list->render();
    }
}

TEST_F(GPUCompositingTest, ACachedMaskIsRenderedFirstAndMultipliedInByItsAlpha)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 10, 50, 20, 40, kRed);
    SObject* mask = sprite(RenderTarget::kCacheAsBitmap);
    box(mask, 20, 30, 20, 30, kBlue);
    node->setMask(mask);
    const std::vector<std::string> calls = update(node);
    const std::vector<std::string> expected {
        "make 40x20 flags 16400",
        // The mask's own surface, 10 x 10 pixels at (20, 20).
        "make 10x10 flags 16400",
        "scale 1",
        "begin 10x10 0,10,0,10",
        "clear 0,10,0,10 00000000",
        "draw 0 at -20,-20",
        "draw 1 at -20,-20",
        "end 10x10",
        "scale 1",
        "begin 40x20 0,40,0,20",
        "clear 0,40,0,20 00000000",
        "draw 0 at -10,-20",
        "draw 1 at -10,-20",
        // Its alpha where the two overlap (10..20 x 0..10 of the node's
        // surface), the rest cleared.
        "surface 10x10 0,10,0,10 at 10,0 /1 mode 11",
        "clear 0,40,10,20 00000000",
        "clear 0,10,0,10 00000000",
        "clear 20,40,0,10 00000000",
        "end 40x20",
        "surface 40x20 0,40,0,20 at 10,20 /1 mode 1",
    };
    EXPECT_EQ(calls, expected);
    node->setMask(nullptr);
}

TEST_F(GPUCompositingTest, ASurfaceTheGPURefusesLeavesTheNodeToItsVectorsForGood)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 10, 50, 20, 40, kRed);
    compositor.refuse = true;
    EXPECT_EQ(update(node),
        (std::vector<std::string> { "make 40x20 flags 16400", "scale 1", "begin 40x20 0,40,0,20" }));
    EXPECT_FALSE(updated);
    EXPECT_TRUE(stateOf(node).gpuFailed);
    // Not tried again, even once the GPU would take it.
    compositor.refuse = false;
    EXPECT_TRUE(update(node).empty());
    EXPECT_FALSE(updated);
    const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
    EXPECT_FALSE(hooks->drawNodeGPU(node, &compositor, stateUpToStage(node->matrix, node)));
}

TEST_F(GPUCompositingTest, AScrollRendersTheWholeSurfaceAgain)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 10, 50, 20, 40, kRed);
    update(node);
    // Only part dirty, but a scroll pending: the GPU does not move pixels.
    CachedSurfaceState& state = stateOf(node);
    list->render();
    node->ownTarget()->clearDirty();
    node->ownTarget()->invalidateRect(SRECT { 0, 16, 0, 16 }, false);
    state.pendingScrollX = -3;
    g_calls.clear();
    const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
    ASSERT_TRUE(hooks->updateNodeGPU(node, &compositor, stateUpToStage(node->matrix, node)));
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1], "begin 40x20 0,40,0,20");
    EXPECT_EQ(state.pendingScrollX, 0);
}

TEST_F(GPUCompositingTest, AThreeDimensionalNodeIsRenderedOnTheGPUAndDrawnAsItsPolygon)
{
    projectFromTheStage();
    SObject* node = placedBox(nullptr, 8, 16, 40, 30, kRed, 1);
    SObject* child = placedBox(node, 0, 0, 10, 10, kBlue, 2);
    child->enable3D(player());
    node->enable3D(player());
    renderThenRecord();
    ASSERT_TRUE(node->transform3D()->laidOut);
    const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
    const TransformState state = stateUpToStage(node->matrix, node);
    ASSERT_TRUE(hooks->draw3DNodeGPU(node, &compositor, nullptr, state, 1));
    // The surface covers the node's own box and 2 pixels around it, the
    // node's space moved by those 2 pixels; the 3D child (depth 2) is drawn
    // by its own polygon, not into it.
    const std::vector<std::string> expected
        = { "make 44x34 flags 16400", "scale 1", "begin 44x34 0,44,0,34", "clear 0,44,0,34 00000000",
              "draw 0 at 2,2", "draw 1 at 2,2", "end 44x34", "scale 1", "projected 44x34 4" };
    ASSERT_GE(g_calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(g_calls.begin(), g_calls.begin() + long(expected.size())), expected);
    // Unchanged, it is drawn again without rendering.
    g_calls.clear();
    ASSERT_TRUE(hooks->draw3DNodeGPU(node, &compositor, nullptr, state, 1));
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls[0], "projected 44x34 4");
    // A surface the GPU refuses leaves the node flat for good.
    node->invalidate();
    list->render();
    compositor.refuse = true;
    EXPECT_FALSE(hooks->draw3DNodeGPU(node, &compositor, nullptr, state, 1));
    compositor.refuse = false;
    EXPECT_FALSE(hooks->draw3DNodeGPU(node, &compositor, nullptr, state, 1));
    // Without a compositor it is drawn flat.
    EXPECT_FALSE(hooks->draw3DNodeGPU(child, nullptr, nullptr, state, 1));
}

// A filtered 3D node with a 3D child: the two pictures are rendered into
// their GPU surfaces first, then drawn as their polygons into the node's
// flat surface, which is filtered and drawn as any filtered node's.
TEST_F(GPUCompositingTest, AFlattenedChainIsDrawnIntoTheFlatSurfaceAndFiltered)
{
    projectFromTheStage();
    SObject* node = placedBox(nullptr, 8, 16, 40, 30, kRed, 1);
    SObject* child = placedBox(node, 30, 10, 10, 10, kBlue, 2);
    child->enable3D(player());
    node->enable3D(player());
    spread(node, 21);
    renderThenRecord();
    drawFlattened(node, stateUpToStage(node->matrix, node));
    // The node's box and the child's with their 2-pixel margins; the chain
    // covers 8..50 x 16..46 pixels with the child's margin, the filter
    // spreads 10 a side.
    const std::vector<std::string> expected = {
        "make 44x34 flags 16400",
        "scale 1",
        "begin 44x34 0,44,0,34",
        "clear 0,44,0,34 00000000",
        "draw 0 at 2,2",
        "draw 1 at 2,2",
        "end 44x34",
        "scale 1",
        "make 14x14 flags 16400",
        "scale 1",
        "begin 14x14 0,14,0,14",
        "clear 0,14,0,14 00000000",
        "draw 0 at 2,2",
        "draw 2 at 2,2",
        "end 14x14",
        "scale 1",
        "make 44x34 flags 16400",
        "make 64x54 flags 16400",
        "scale 1",
        "begin 44x34 0,44,0,34",
        "clear 0,44,0,34 00000000",
        "projected 44x34 4",
        "projected 14x14 4",
        "end 44x34",
        "filters 44x34 0,44,0,34 -> 64x54 10,54,10,44",
        "surface 64x54 0,64,0,54 at -4,4 /1 mode 1",
    };
    EXPECT_EQ(g_calls, expected);
}

// The same chain below another 3D node, moved and pushed back: the node
// still flattens its own chain, and the flat surface is drawn where the
// chain's projected pictures lie in the outer chain's target, the filter's
// reach around them.
TEST_F(GPUCompositingTest, AFilteredNodeBelowAnother3DNodeFlattensItsOwnChain)
{
    projectFromTheStage();
    SObject* base = sprite(0);
    base->matrix.setTranslate(10 * 20, 4 * 20, player());
    SObject* node = placedBox(base, 8, 16, 40, 30, kRed, 1);
    SObject* child = placedBox(node, 30, 10, 10, 10, kBlue, 2);
    child->enable3D(player());
    node->enable3D(player());
    base->enable3D(player());
    base->transform3D()->setTranslation(2, 60);
    spread(node, 21);
    renderThenRecord();
    drawFlattened(node, stateUpToStage(node->matrix, node));
    // Both pictures are drawn into the flat surface, then filtered.
    const std::vector<std::string> inFlat = { "projected 44x34 4", "projected 14x14 4" };
    const auto pictures = std::search(g_calls.begin(), g_calls.end(), inFlat.begin(), inFlat.end());
    ASSERT_NE(pictures, g_calls.end());
    ASSERT_TRUE(pictures + 3 < g_calls.end());
    EXPECT_EQ(pictures[3].rfind("filters ", 0), 0u) << pictures[3];
    // Drawn where the pictures lie (stage pixels at scale 1), with the
    // filter's 10 pixels around them.
    const SRECT drawn = stateOf(node).surfaceRectInParent;
    SRECT chain;
    rectUnion(&chain, node->transform3D()->rootBounds(), child->transform3D()->rootBounds());
    EXPECT_LE(drawn.xmin, chain.xmin - 10);
    EXPECT_GE(drawn.xmax, chain.xmax + 10);
    EXPECT_LE(drawn.ymin, chain.ymin - 10);
    EXPECT_GE(drawn.ymax, chain.ymax + 10);
    EXPECT_LE(drawn.xmax - drawn.xmin, chain.xmax - chain.xmin + 22);
    const std::string at = " at " + std::to_string(drawn.xmin) + "," + std::to_string(drawn.ymin) + " ";
    EXPECT_NE(g_calls.back().find(at), std::string::npos) << g_calls.back() << " not" << at;
}

// Both the outer node and the one below it flatten: every surface is
// rendered before the outer flat surface is begun (none is begun inside
// another), and the inner flat surface is drawn into the outer one.
TEST_F(GPUCompositingTest, AFlatSurfaceInsideAnotherIsRenderedBeforeTheOuterIsBegun)
{
    projectFromTheStage();
    SObject* base = sprite(0);
    base->matrix.setTranslate(10 * 20, 4 * 20, player());
    SObject* node = placedBox(base, 8, 16, 40, 30, kRed, 1);
    SObject* child = placedBox(node, 30, 10, 10, 10, kBlue, 2);
    for (SObject* threeD : { child, node, base })
        threeD->enable3D(player());
    for (SObject* filtered : { node, base })
        spread(filtered, 3);
    renderThenRecord();
    drawFlattened(base, stateUpToStage(base->matrix, base));
    int32_t open = 0, surfaces = 0;
    size_t outerBegin = 0;
    for (size_t i = 0; i < g_calls.size(); ++i) {
        const std::string& call = g_calls[i];
        if (call.rfind("begin ", 0) == 0) {
            EXPECT_EQ(open, 0) << "begun inside another: " << call;
            ++open;
            outerBegin = i;
        } else if (call.rfind("end ", 0) == 0) {
            --open;
        } else if (call.rfind("surface ", 0) == 0) {
            ++surfaces;
        }
    }
    // The inner flat surface drawn inside the outer one, the outer one
    // onto the stage.
    EXPECT_EQ(surfaces, 2);
    ASSERT_LT(outerBegin + 2, g_calls.size());
    EXPECT_NE(std::find_if(g_calls.begin() + long(outerBegin), g_calls.end(),
                  [](const std::string& call) { return call.rfind("surface ", 0) == 0; }),
        g_calls.end() - 1)
        << "the inner flat surface is drawn into the outer one";
}

// A filtered 3D node without 3D children: its content is rendered into its
// GPU surface, filtered on the GPU into one grown by the filter's reach,
// and that one is drawn as the polygon.
TEST_F(GPUCompositingTest, AFilteredThreeDimensionalNodeDrawsItsFilteredSurface)
{
    projectFromTheStage();
    SObject* node = placedBox(nullptr, 8, 16, 40, 30, kRed, 1);
    node->enable3D(player());
    spread(node, 21);
    renderThenRecord();
    ASSERT_TRUE(node->transform3D()->laidOut);
    const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
    const TransformState state = stateUpToStage(node->matrix, node);
    ASSERT_TRUE(hooks->draw3DNodeGPU(node, &compositor, nullptr, state, 1));
    // The box with its 2-pixel margin, spread 10 a side by the filter.
    const std::vector<std::string> expected = { "make 44x34 flags 16400", "scale 1", "begin 44x34 0,44,0,34",
        "clear 0,44,0,34 00000000", "draw 0 at 2,2", "draw 1 at 2,2", "end 44x34", "scale 1",
        "make 64x54 flags 16400", "filters 44x34 0,44,0,34 -> 64x54 10,54,10,44", "projected 64x54 4" };
    EXPECT_EQ(g_calls, expected);
}

// A surface whose pixels live on the GPU: a fill goes through its face
// while the display has a GPU drawing state, its CPU pixels untouched.
class FaceFill final : public QuietCompositor {
public:
    GPURenderer2D* getState() override { return state; }
    bool fill(const SurfaceRect* area, uint32_t colour) override
    {
        record("fill " + rect(*area) + " " + std::to_string(colour));
        return true;
    }
    GPURenderer2D* state = nullptr;
};

class FacedSurface final : public PixelSurface {
public:
    explicit FacedSurface(IGPUCompositing* face)
        : PixelSurface(nullptr, nullptr, 4, 2, kSurface32Premultiplied, kCpuAccessible)
        , m_face(face)
    {
    }
    bool hasPixels() const override { return true; }
    IGPUCompositing* gpuCompositing() override { return m_face; }
    uint32_t pixels[2][4] = {};

protected:
    bool mapPixels() override
    {
        setMapping(reinterpret_cast<uint8_t*>(pixels), 16, reinterpret_cast<uint8_t*>(pixels + 2));
        return true;
    }

private:
    IGPUCompositing* m_face;
};

TEST(GPUSurfaceFill, AFillOfAGpuSurfaceGoesThroughItsFaceWhileTheDisplayDrawsOnTheGpu)
{
    g_calls.clear();
    FaceFill face;
    FacedSurface surface(&face);
    // Without a GPU drawing state the CPU pixels are filled.
    surface.fillRect({ 1, 9, 0, 1 }, 0xFF00FF00);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(surface.pixels[0][3], 0xFF00FF00u);
    face.state = reinterpret_cast<GPURenderer2D*>(&face);
    surface.fillRect({ 0, 2, -3, 2 }, 0xFF0000FF);
    EXPECT_EQ(g_calls, std::vector<std::string> { "fill 0,2,0,2 4278190335" });
    EXPECT_EQ(surface.pixels[1][0], 0u) << "the CPU pixels are left alone";
}

} // namespace
