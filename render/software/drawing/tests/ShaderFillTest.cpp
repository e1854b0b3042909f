// render/software/drawing/tests/ShaderFillTest.cpp: the raster's shader
// fills run by the interpreter, span by span.
#include "render/software/raster/ShaderFill.h"
#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "render/software/drawing/ShaderFillRun.h"
#include "render/software/drawing/tests/ShaderProgramKit.h"
#include "render/software/raster/tests/RasterScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace tvmplus {
namespace {

using namespace shaderkit;
using rastertest::Canvas;
using rastertest::paintFill;
constexpr auto fixed = rastertest::fixedMatrix;

// Red := 10 x (slot 0's x), green := 10 x y, in 1/255: every stored byte
// names the coordinate its lane saw. Alpha is left to the write (255).
ShaderInterpreter* coordinateShader()
{
    return build(program(4,
        { shaderInstruction(kShaderCoordX, 0), shaderInstruction(kShaderCoordY, 1),
            constant(2, 10.0f / 255.0f), op(kShaderMul, 0, 2, 0), op(kShaderMul, 1, 2, 1),
            write(0, kShaderRed | kShaderGreen), advance() }));
}

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

class ShaderFillTest : public ::testing::Test {
protected:
    void SetUp() override { installShaderFill(); }
    void TearDown() override { setShaderFillHooks(nullptr); }
};

TEST_F(ShaderFillTest, ASixPixelSpanRunsFourLanesThenTwo)
{
    ShaderInterpreter* in = coordinateShader();
    ASSERT_TRUE(in);
    std::atomic<int32_t> runs { 0 };
    in->setProgress(&runs);
    Canvas canvas(6, 2, 1);
    RColor fill;
    fill.setShader(nullptr, fixed(1, 0, 0, 1, 0, 0), in);
    EXPECT_FALSE(fill.isOpaque());
    const std::vector<uint32_t> out = paintFill(canvas, fill);
    // One run of whole groups and one of the remainder per row: a run per
    // pixel, or one run stepping past the span, would count otherwise.
    EXPECT_EQ(runs.load(), 4);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(out[size_t(y * 6 + x)], argb(255, 10 * x + 5, 10 * y + 5, 0)) << x << "," << y;
    destroyShaderCache(in);
}

TEST_F(ShaderFillTest, TheMatrixPlacesEveryLaneAtItsPixelCentre)
{
    struct Case {
        const char* name;
        MATRIX matrix;
        // Expected shader coordinates of pixel (x, 0): x0 + x * dx, y0.
        double x0, dx, y0;
    };
    const Case cases[] = {
        { "identity", fixed(1, 0, 0, 1, 0, 0), 0.5, 1, 0.5 },
        { "moved", fixed(1, 0, 0, 1, 2, 3), 2.5, 1, 3.5 },
        // Two shader units a pixel: the centre of each pixel's 2 x 2 block.
        { "doubled", fixed(2, 0, 0, 2, 0, 0), 1, 2, 1 },
        // Mirrored: pixel x covers (-x - 1, -x], the first at -0.5.
        { "mirrored", fixed(-1, 0, 0, 1, 20, 0), 19.5, -1, 0.5 },
    };
    for (const Case& c : cases) {
        ShaderInterpreter* in = coordinateShader();
        ASSERT_TRUE(in);
        Canvas canvas(7, 1, 1);
        RColor fill;
        fill.setShader(nullptr, c.matrix, in);
        const std::vector<uint32_t> out = paintFill(canvas, fill);
        for (int32_t x = 0; x < 7; ++x) {
            const double sx = c.x0 + x * c.dx;
            EXPECT_EQ(out[size_t(x)],
                argb(255, uint32_t(std::lround(sx * 10)), uint32_t(std::lround(c.y0 * 10)), 0))
                << c.name << " x " << x;
        }
        destroyShaderCache(in);
    }
}

TEST_F(ShaderFillTest, OutputPassesTheColourTransformAndFailuresStayTransparent)
{
    // Colour transform: red halved after the program.
    {
        ShaderInterpreter* in = coordinateShader();
        ColorTransform cx;
        cx.flags = ColorTransform::kHasMultipliers;
        cx.redMultiplier = 128;
        Canvas canvas(5, 1, 1);
        RColor fill;
        fill.setShader(&cx, fixed(1, 0, 0, 1, 10, 0), in);
        const std::vector<uint32_t> out = paintFill(canvas, fill);
        // x = 10.5 gives red 105, halved 52.
        EXPECT_EQ(out[0] >> 16 & 0xff, 52u);
        EXPECT_EQ(out[0] >> 24, 255u);
        destroyShaderCache(in);
    }
    // A program whose rows end at a sample of an unattached slot, and a
    // fill without an instance or without the interpreter: transparent.
    ShaderInterpreter* early = build(program(4, { sample(0, 0, 0, 5), write(0), advance() }));
    ASSERT_TRUE(early);
    ShaderInterpreter* plain = coordinateShader();
    struct Case {
        const char* name;
        void* instance;
        bool hooks;
    };
    const Case cases[] = {
        { "row ended early", early, true },
        { "no instance", nullptr, true },
        { "no interpreter", plain, false },
    };
    for (const Case& c : cases) {
        if (!c.hooks)
            setShaderFillHooks(nullptr);
        Canvas canvas(6, 1, 1);
        RColor fill;
        fill.setShader(nullptr, fixed(1, 0, 0, 1, 0, 0), c.instance);
        for (uint32_t pixel : paintFill(canvas, fill))
            EXPECT_EQ(pixel, 0u) << c.name;
    }
    destroyShaderCache(early);
    destroyShaderCache(plain);
}

TEST_F(ShaderFillTest, PreparingResetsTheSlotsAndForgetsTheOutput)
{
    ShaderInterpreter* in = coordinateShader();
    Image image(2, 2);
    for (int i = 0; i < kShaderSlots; ++i) {
        in->slot(i).pixelStep = { 3, 4 };
        in->slot(i).rowStep = { 5, 6 };
        in->slot(i).origin = { 7, 8 };
        in->slot(i).flags = kSlotStreamed | kSlotConstant;
    }
    in->descriptor(0) = image.descriptor();
    RColor fill;
    fill.setShader(nullptr, fixed(1, 0, 0, 1, 0, 0), in);
    for (int i = 0; i < kShaderSlots; ++i) {
        const ShaderInputSlot& s = in->slot(i);
        EXPECT_EQ(s.pixelStep.x, 1);
        EXPECT_EQ(s.pixelStep.y, 0);
        EXPECT_EQ(s.rowStep.x, 0);
        EXPECT_EQ(s.rowStep.y, 1);
        EXPECT_EQ(s.origin.x, -0.5f);
        EXPECT_EQ(s.origin.y, -0.5f);
        EXPECT_EQ(s.flags, kSlotConstant) << i;
    }
    EXPECT_EQ(in->descriptor(0).pixels, nullptr);
    destroyShaderCache(in);
}

// A triangle and a translucent square over a background, the triangle's
// fill the coordinate shader under a rotation, painted with the given job
// threads (null: the calling thread only).
std::vector<uint8_t> paintBandedScene(BackgroundThreadManager* threads)
{
    ShaderInterpreter* in
        = build(program(4,
                    { shaderInstruction(kShaderCoordX, 0), shaderInstruction(kShaderCoordY, 1),
                        constant(2, 2.0f / 255.0f), op(kShaderMul, 0, 2, 0), op(kShaderMul, 1, 2, 1),
                        write(0, kShaderRed | kShaderGreen), advance() }),
            true);
    EXPECT_TRUE(in);
    Canvas canvas(120, 100, 2, kSurface32Premultiplied, threads);
    canvas.raster.setBackground(0x203040, false, nullptr, 0);
    RColor shader;
    shader.setShader(nullptr, fixed(0.8, 0.6, -0.6, 0.8, 30, 5), in);
    shader.layerOrder = 1;
    shader.buildCache(&canvas.raster);
    std::unique_ptr<RColor> square = rastertest::solidFill(0x80FF8000, 2);
    square->buildCache(&canvas.raster);
    rastertest::EdgeBuilder triangle, box;
    triangle.polygon({ { 10, 4 }, { 230, 40 }, { 60, 196 } }, &shader, 1);
    box.polygon({ { 100, 60 }, { 200, 60 }, { 200, 160 }, { 100, 160 } }, square.get(), 1);
    canvas.raster.addShape(triangle.list(), &shader, 0, nullptr);
    canvas.raster.addShape(box.list(), square.get(), 0, nullptr);
    canvas.raster.paint();
    std::vector<uint8_t> bytes = canvas.bytes();
    shader.freeCache();
    destroyShaderCache(in);
    return bytes;
}

class ShaderFillBands : public ShaderFillTest {
protected:
    void TearDown() override
    {
        setProcessorCountForTesting(0);
        registerBackgroundJob(1, nullptr);
        ShaderFillTest::TearDown();
    }
    TemporaryHostRoot root;
    CTGlobals globals;
};

TEST_F(ShaderFillBands, CloneOnEveryBandThreadGivesOneThreadsBytes)
{
    setProcessorCountForTesting(1);
    const std::vector<uint8_t> alone = paintBandedScene(nullptr);
    // The shader reached the pixels: some red byte is neither background
    // nor the square's.
    size_t shaded = 0;
    for (size_t i = 2; i < alone.size(); i += 4)
        shaded += alone[i] != 0x20 && alone[i] != 0x8F && alone[i] != 0x80;
    EXPECT_GT(shaded, 500u);
    for (int workers : { 2, 4 }) {
        setProcessorCountForTesting(workers);
        BackgroundThreadManager threads(&globals);
        ASSERT_EQ(threads.threadCount(), workers);
        const std::vector<uint8_t> banded = paintBandedScene(&threads);
        ASSERT_EQ(banded.size(), alone.size());
        size_t differing = 0;
        for (size_t i = 0; i < banded.size(); ++i)
            differing += banded[i] != alone[i];
        EXPECT_EQ(differing, 0u) << workers << " workers";
    }
}

} // namespace
} // namespace tvmplus
