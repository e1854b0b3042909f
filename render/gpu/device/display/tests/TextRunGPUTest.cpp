// A field's clips and lines on the GPU: what the text-run renderer asks
// of a compositor in each mode, and the pixels a window surface's face
// draws for them on the system's driver.
#include "platform/ios/gl/EAGLContext.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/tests/QuietCompositor.h"
#include "render/gpu/device/display/GLWindowSurface.h"
#include "render/gpu/device/display/GPUDisplayContext.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/software/text/tests/StubRunRenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A field 16 twips to the pixel: every corner lands on whole units.
MATRIX fieldScale(int32_t unitsPerPixel)
{
    MATRIX m;
    m.a = m.d = MATRIX::kOne / 16 * unitsPerPixel;
    return m;
}

std::string rectText(const SurfaceRect& r)
{
    return std::to_string(r.xmin) + " " + std::to_string(r.xmax) + " " + std::to_string(r.ymin) + " "
        + std::to_string(r.ymax);
}

// Writes down the calls a field's GPU clips and lines make; takes every
// other call and draws nothing.
class RecordingCompositor final : public QuietCompositor {
public:
    explicit RecordingCompositor(bool exact)
        : m_exact(exact)
    {
    }
    void pushClip(const SurfaceRect& r, const MATRIX* m) override
    {
        calls.push_back("clip " + rectText(r) + (m ? " under its matrix" : ""));
    }
    void popClip() override { calls.push_back("pop clip"); }
    void pushScissor(const SurfaceRect& r) override { calls.push_back("scissor " + rectText(r)); }
    void popScissor() override { calls.push_back("pop scissor"); }
    void fillRect(const SurfaceRect& r, const MATRIX* m, uint32_t argb) override
    {
        char text[64];
        std::snprintf(text, sizeof text, " a%d %08X", m ? m->a : 0, argb);
        calls.push_back("fill " + rectText(r) + text);
    }
    bool clipsRotatedExactly() const override { return m_exact; }
    void strokeLine(float x0, float y0, float x1, float y1, float t, const MATRIX& m, uint32_t argb) override
    {
        char text[128];
        std::snprintf(text, sizeof text, "line %g %g %g %g w%g a%d %08X", x0, y0, x1, y1, t, m.a, argb);
        calls.push_back(text);
    }
    std::vector<std::string> calls;

private:
    bool m_exact;
};

class TextRunGPUTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        canvas.player = player();
        canvas.fieldMatrix = fieldScale(1);
        canvas.rasterScale = 1;
        renderer.setCanvas(&canvas);
    }
    TextRunCanvas canvas;
    StubRunRenderer renderer;
};

struct ClipCase {
    const char* name;
    bool embeds;
    int32_t rasterScale;
    bool skewed; // the field's matrix slants the text (a quarter turn would not do:
                 // its bounds are exact)
    bool exact; // the compositor cuts turned clips exactly
    std::vector<std::string> calls;
};

TEST_F(TextRunGPUTest, ClipsAndLinesAskTheCompositorByMode)
{
    const ClipCase cases[] = {
        { "device fonts keep the clip and cut their lines with it once a bracket", false, 1, false, true,
            { "scissor 0 5 0 8", "line 1 2.5 7 2.5 w1 a65536 FFFF0000", "line 6.5 4 6.5 7 w1 a65536 FFFF0000",
                "pop scissor" } },
        { "device lines are pixels: the matrix is the raster scale", false, 2, false, true,
            { "scissor 0 5 0 8", "line 1 2.5 7 2.5 w1 a131072 FFFF0000",
                "line 6.5 4 6.5 7 w1 a131072 FFFF0000", "pop scissor" } },
        // Twips (0, 72, 8, 128) are units (0, 9, 1, 16) at scale 2.
        { "embedded fonts cut to the clip's bounds in whole pixels, outwards", true, 2, false, true,
            { "scissor 0 5 0 8", "line 1 2 7 2 w1 a8192 FFFF0000", "line 6 4 6 7 w1 a8192 FFFF0000",
                "pop scissor" } },
        { "a slanted field's clip is cut exactly where the compositor can", true, 2, true, true,
            { "clip 0 72 8 128 under its matrix", "line 1 2 7 2 w1 a8192 FFFF0000",
                "line 6 4 6 7 w1 a8192 FFFF0000", "pop clip" } },
        // Slanted by x + y, the units are x 1..25 and y 1..16.
        { "and as its bounds' scissor where it cannot", true, 2, true, false,
            { "scissor 0 13 0 8", "line 1 2 7 2 w1 a8192 FFFF0000", "line 6 4 6 7 w1 a8192 FFFF0000",
                "pop scissor" } },
    };
    for (const ClipCase& c : cases) {
        renderer.embeds = c.embeds;
        canvas.rasterScale = c.rasterScale;
        canvas.fieldMatrix = fieldScale(c.rasterScale);
        if (c.skewed)
            canvas.fieldMatrix.c = canvas.fieldMatrix.a;
        RecordingCompositor gpu(c.exact);
        renderer.reset();
        renderer.begin();
        // Pixels in device mode, twips in embedded mode.
        const SRECT clip = c.embeds ? SRECT { 0, 72, 8, 128 } : SRECT { 0, 5, 0, 8 };
        renderer.pushClip(&gpu, clip);
        renderer.drawLine(&gpu, 1, 1, 2, 7, 2, 0xFFFF0000);
        renderer.drawLine(&gpu, 1, 6, 4, 6, 7, 0xFFFF0000);
        if (c.embeds)
            renderer.popClip(&gpu);
        renderer.end();
        EXPECT_EQ(gpu.calls, c.calls) << c.name;
    }
}

// A background and border box: in device mode pixels under the raster
// scale, the border's lines moved half a pixel onto the rows and columns
// right of and below the edges, its corners covered once; in embedded mode
// twips under the field's matrix.
TEST_F(TextRunGPUTest, BoxesAskTheCompositorByMode)
{
    struct BoxCase {
        const char* name;
        bool embeds;
        int32_t rasterScale;
        bool withBorder, withFill;
        std::vector<std::string> calls;
    };
    const BoxCase cases[] = {
        { "a device box: fill, then top, right, bottom and left", false, 1, true, true,
            { "fill 2 10 3 8 a65536 FFFFFFFF", "line 2 3.5 11 3.5 w1 a65536 FF000000",
                "line 10.5 4 10.5 8 w1 a65536 FF000000", "line 2 8.5 11 8.5 w1 a65536 FF000000",
                "line 2.5 4 2.5 8 w1 a65536 FF000000" } },
        { "at raster scale 4 the pixels scale, the lines stay one pixel wide", false, 4, true, false,
            { "line 2 3.5 11 3.5 w1 a262144 FF000000", "line 10.5 4 10.5 8 w1 a262144 FF000000",
                "line 2 8.5 11 8.5 w1 a262144 FF000000", "line 2.5 4 2.5 8 w1 a262144 FF000000" } },
        { "a device fill alone", false, 2, false, true, { "fill 2 10 3 8 a131072 FFFFFFFF" } },
        // 16 twips a unit at scale 1: 32 twips across the field are two.
        { "an embedded fill is in twips under the field's matrix", true, 1, false, true,
            { "fill 2 10 3 8 a4096 FFFFFFFF" } },
    };
    for (const BoxCase& c : cases) {
        renderer.embeds = c.embeds;
        canvas.rasterScale = c.rasterScale;
        canvas.fieldMatrix = fieldScale(c.rasterScale);
        RecordingCompositor gpu(true);
        renderer.reset();
        renderer.begin();
        renderer.drawRect(&gpu, 2, 3, 10, 8, 0xFF000000, 0xFFFFFFFF, c.withBorder, c.withFill);
        renderer.end();
        EXPECT_EQ(gpu.calls, c.calls) << c.name;
    }
}

TEST_F(TextRunGPUTest, NothingIsAskedWithoutACompositorOrAPlayer)
{
    RecordingCompositor gpu(true);
    renderer.begin();
    renderer.pushClip(nullptr, SRECT { 0, 5, 0, 8 });
    renderer.drawLine(nullptr, 1, 0, 0, 4, 0, 0xFFFF0000);
    canvas.player = nullptr;
    renderer.pushClip(&gpu, SRECT { 0, 5, 0, 8 });
    renderer.popClip(&gpu);
    renderer.end();
    EXPECT_TRUE(gpu.calls.empty());
    // A line takes the field's colour transform, as an underline in
    // software does.
    canvas.player = player();
    ColorTransform noRed;
    noRed.redMultiplier = 0;
    noRed.updateFlags();
    canvas.colourTransform = &noRed;
    renderer.begin();
    renderer.drawLine(&gpu, 2, 0, 0, 20, 0, 0xFFFF8040);
    renderer.end();
    ASSERT_EQ(gpu.calls.size(), 1u);
    EXPECT_EQ(gpu.calls[0], "line 0 0 20 0 w2 a4096 FF008040");
}

using gldisplaytest::DriverPlatform;

class TextRunGPUPixelsTest : public TextRunGPUTest {
protected:
    void SetUp() override
    {
        TextRunGPUTest::SetUp();
        platform = new DriverPlatform;
        ASSERT_TRUE(platform->driverPresent) << "no headless GL ES 2 context on this host";
        context = std::make_unique<GPUDisplayContext>(
            &player()->mainDisplayList()->view(), 64, 32, std::unique_ptr<GLPlatformContext>(platform));
        ASSERT_TRUE(platform->initialiseDevice());
    }
    void TearDown() override
    {
        context.reset();
        EAGLContext::setCurrentContext(nullptr);
        TextRunGPUTest::TearDown();
    }
    DriverPlatform* platform = nullptr;
    std::unique_ptr<GPUDisplayContext> context;
};

TEST_F(TextRunGPUPixelsTest, AFieldsUnderlinesCoverWholePixelsInsideItsClip)
{
    auto surface = std::make_unique<GLWindowSurface>(context.get(), 8, 8, GLTextureSurface::kRenderable);
    ASSERT_TRUE(surface->createTexture());
    IGPUCompositing* g = surface->gpuCompositing();
    GPURenderer2D* renderer2D = g->getState();
    ASSERT_NE(renderer2D, nullptr);
    const SRECT frame { 0, 64, 0, 32 };
    ASSERT_TRUE(renderer2D->beginFrame(context->getRootSurface(), &frame, 1, 0xFF000000u));
    ASSERT_TRUE(g->beginSurface(surface.get(), SurfaceRect { 0, 8, 0, 8 }, true));
    g->clearRect(SurfaceRect { 0, 8, 0, 8 }, 0xFF0000FFu);
    // Device fonts: rows 2 and 5 cut at x 5 by the kept clip; the scissor
    // goes with the bracket, so row 6 of the next one reaches x 8.
    renderer.embeds = false;
    renderer.begin();
    renderer.pushClip(g, SRECT { 0, 5, 0, 8 });
    renderer.drawLine(g, 1, 1, 2, 8, 2, 0xFFFF0000);
    renderer.drawLine(g, 1, 0, 5, 8, 5, 0xFFFF0000);
    renderer.end();
    renderer.begin();
    renderer.drawLine(g, 1, 0, 6, 8, 6, 0xFF00FF00);
    renderer.end();
    // Embedded fonts: a line one pixel (16 twips) thick along row 0's
    // middle, cut to the clip's 3 pixels, and a column after popClip.
    renderer.embeds = true;
    renderer.reset();
    renderer.begin();
    renderer.pushClip(g, SRECT { 0, 48, 0, 128 });
    renderer.drawLine(g, 16, 0, 8, 128, 8, 0xFFFFFFFF);
    renderer.popClip(g);
    renderer.drawLine(g, 16, 120, 0, 120, 128, 0xFF00FF00);
    renderer.end();
    g->endSurface(surface.get());
    renderer2D->endFrame(context->getRootSurface());

    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    ASSERT_TRUE(g->readPixels(pixels.data(), 8 * 4, 0, 0, 8, 8));
    auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = &pixels[size_t(y * 8 + x) * 4];
        return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    struct Pixel {
        int32_t x, y;
        uint32_t argb;
    };
    const Pixel expected[] = {
        { 1, 2, 0xFFFF0000u },
        { 4, 2, 0xFFFF0000u },
        { 5, 2, 0xFF0000FFu },
        { 0, 2, 0xFF0000FFu },
        { 2, 1, 0xFF0000FFu },
        { 2, 3, 0xFF0000FFu },
        { 0, 5, 0xFFFF0000u },
        { 6, 5, 0xFF0000FFu },
        { 0, 6, 0xFF00FF00u },
        { 6, 6, 0xFF00FF00u },
        { 0, 0, 0xFFFFFFFFu },
        { 2, 0, 0xFFFFFFFFu },
        { 3, 0, 0xFF0000FFu },
        { 0, 1, 0xFF0000FFu },
        { 7, 3, 0xFF00FF00u },
        { 6, 3, 0xFF0000FFu },
    };
    for (const Pixel& e : expected)
        EXPECT_EQ(at(e.x, e.y), e.argb) << e.x << "," << e.y;
}

} // namespace
