// render/bitmap/filters/natives/tests/ShaderFilterRunTest.cpp: shader
// filter bands run by the pixel-shader interpreter: the coordinates a
// program sees, the four-lane and remainder runs, and the source read
// through the filter's bordered copy.
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/ShaderInterpreterHooks.h"
#include "render/bitmap/filters/SurfaceCopy.h"
#include "render/bitmap/filters/natives/ShaderFilterRuntime.h"
#include "render/software/drawing/ShaderPrograms.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tvmplus;

// Runs hand-assembled shader programs through a shader filter on small in-memory surfaces and
// compares the destination with pixels worked out by hand. A test lists its instructions, compiled
// puts a header in front and turns them into a program, the filter applies it, and pixel reads the
// result back. The interpreter is reached through hooks shared outside the filter object, so the
// fixture installs them before a test body and clears them after it. Destinations start with a
// nonzero fill, which tells an untouched pixel from one written as transparent.
std::unique_ptr<MemoryPixelSurface> surface(int32_t w, int32_t h, uint32_t fill)
{
    auto s = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, w, h, kSurface32Premultiplied);
    s->fillRect({ 0, w, 0, h }, fill);
    return s;
}

uint32_t pixel(PixelSurface& s, int32_t x, int32_t y)
{
    // The pixel pointer is fetched and read between lock and unlock, and the value is copied out
    // before the unlock. The stride is counted in pixels here, since it is multiplied straight
    // into the index.
    s.lock(nullptr);
    ptrdiff_t stride = 0;
    const uint32_t p = surfacePixels(s, surfaceBounds(s), &stride)[y * stride + x];
    s.unlock();
    return p;
}

std::shared_ptr<const PixelShaderProgram> compiled(std::vector<ShaderInstruction> body, int32_t registers)
{
    auto code = std::make_shared<ShaderCode>();
    // The length operand counts the header itself, hence the + 1: the five-instruction body of the
    // sampling test gives 6.
    code->instructions.push_back(shaderInstruction(kShaderHeader, int32_t(body.size() + 1), 4, registers));
    code->instructions.insert(code->instructions.end(), body.begin(), body.end());
    return shaderFilterProgram(code);
}

class ShaderFilterRunTest : public ::testing::Test {
protected:
    void SetUp() override { installShaderFilterInterpreter(); }
    // Clearing the hooks keeps the interpreter from staying installed for tests that run later in
    // the same process.
    void TearDown() override { setShaderInterpreterHooks(nullptr); }
};

TEST_F(ShaderFilterRunTest, ExtensionsMoveTheCoordinatesAndSevenPixelsRunAsFourAndThree)
{
    // red = (x + 8) × 16 / 255, green = (y + 8) × 16 / 255, opaque.
    const int32_t n = 8, scale = n + 121, one = n + 124;
    // Registers 0 to 7 are the program's own, and indices from n upwards reach constants, so scale
    // and one must move with the register count passed at the end.
    auto program = compiled(
        {
            shaderInstruction(kShaderCoordX, 4, 0, 0, 0, 0, 0, 0),
            shaderInstruction(kShaderCoordY, 5, 0, 0, 0, 0, 0, 0),
            shaderInstruction(kShaderConstant, 6, 0, 0, 0x41000000), // 8.0
            shaderInstruction(kShaderConstant, 7, 0, 0, 0x41800000), // 16.0
            shaderInstruction(kShaderAdd, 0, 6, 4),
            shaderInstruction(kShaderMul, 0, 7, 0),
            shaderInstruction(kShaderMul, 0, scale, 0),
            shaderInstruction(kShaderAdd, 1, 6, 5),
            shaderInstruction(kShaderMul, 1, 7, 1),
            shaderInstruction(kShaderMul, 1, scale, 1),
            shaderInstruction(kShaderMove, 3, one),
            shaderInstruction(kShaderWriteOutput, 0, 0, 0, 0, 0, 15),
            shaderInstruction(kShaderAdvance),
        },
        n);
    ASSERT_TRUE(program);
    SShaderFilter f(nullptr);
    f.setShader(&f, program);
    f.leftExtension = 2;
    f.topExtension = 3;
    auto src = surface(5, 4, 0);
    auto dst = surface(7, 4, 0x12345678);
    // The destination rectangle starts at (-2, -3), matching the two extensions, and is 7 × 4 like
    // the surface, so the source's corner lands on pixel (2, 3).
    ASSERT_TRUE(f.apply(src.get(), { 0, 5, 0, 4 }, dst.get(), { -2, 5, -3, 1 }, { 0, 5, 0, 4 }, {}, {}));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            // (0, 0) sees (-1.5, -2.5).
            const float sx = float(x) - 1.5f, sy = float(y) - 2.5f;
            // The half-pixel centres times 16 are whole numbers, so the cast loses nothing: pixel
            // (0, 0) gives red 6.5 × 16 = 104 and green 5.5 × 16 = 88. The largest value, 200 at x
            // = 6, stays below 255.
            const uint32_t red = uint32_t((sx + 8) * 16), green = uint32_t((sy + 8) * 16);
            EXPECT_EQ(pixel(*dst, x, y), 0xFF000000u | red << 16 | green << 8) << x << "," << y;
        }
}

TEST_F(ShaderFilterRunTest, TheSourceIsReadInItsOwnPixelsWithATransparentRing)
{
    // Nearest sample of input 0 at the program's coordinates, written out.
    auto program = compiled(
        {
            shaderInstruction(kShaderCoordX, 4, 0, 0, 0, 0, 0, 0),
            shaderInstruction(kShaderCoordY, 5, 0, 0, 0, 0, 0, 0),
            shaderInstruction(kShaderSample, 0, 4, 5, 0, 0, 15, 1),
            shaderInstruction(kShaderWriteOutput, 0, 0, 0, 0, 0, 15),
            shaderInstruction(kShaderAdvance),
        },
        6);
    SShaderFilter f(nullptr);
    f.setShader(&f, program);
    f.leftExtension = 1;
    auto src = surface(3, 2, 0xFF204060);
    auto dst = surface(5, 2, 0x11111111);
    ASSERT_TRUE(f.apply(src.get(), { 0, 3, 0, 2 }, dst.get(), { -1, 4, 0, 2 }, { 0, 3, 0, 2 }, {}, {}));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(pixel(*dst, x, y), x >= 1 && x <= 3 ? 0xFF204060u : 0u) << x << "," << y;
}

TEST_F(ShaderFilterRunTest, AProgramThatFailsItsCheckWritesNothing)
{
    auto program = compiled({ shaderInstruction(kShaderWriteOutput, 0, 0, 0, 0, 0, 15) }, 4); // no advance
    SShaderFilter f(nullptr);
    f.setShader(&f, program);
    auto src = surface(4, 4, 0xFFFFFFFF);
    auto dst = surface(4, 4, 0x22222222);
    const SurfaceRect all { 0, 4, 0, 4 };
    // A rejected program still makes apply return true, so the unchanged fill is what shows that
    // nothing ran.
    EXPECT_TRUE(f.apply(src.get(), all, dst.get(), all, all, {}, {}));
    EXPECT_EQ(pixel(*dst, 0, 0), 0x22222222u);
    EXPECT_EQ(shaderFilterProgram(nullptr), nullptr);
}

} // namespace
