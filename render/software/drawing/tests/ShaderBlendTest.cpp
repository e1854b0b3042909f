// render/software/drawing/tests/ShaderBlendTest.cpp: blend mode 15 with an
// interpreter instance, through the span compositor.
#include "render/software/drawing/ShaderBlend.h"
#include "render/software/drawing/tests/ShaderProgramKit.h"
#include "render/software/raster/Compositing.h"

#include <gtest/gtest.h>

namespace tvmplus {
namespace {

using namespace shaderkit;

constexpr uint8_t kShaderBlendMode = 15;

// out = destination x source, channel by channel.
ShaderInterpreter* multiplyShader()
{
    return build(program(8,
        { sample(0, 0, 0, 1), sample(4, 0, 0, 2), op(kShaderMul, 0, 4, 0), op(kShaderMul, 1, 5, 1),
            op(kShaderMul, 2, 6, 2), op(kShaderMul, 3, 7, 3), write(0), advance() }));
}

TEST(ShaderBlendTest, AnInstanceRunsOverTheSourceAndDestination)
{
    installShaderBlend();
    ShaderInterpreter* in = multiplyShader();
    ASSERT_TRUE(in);
    const IPixel src = makePixel(255, 128, 0, 255), dst = makePixel(100, 200, 50, 255);
    // 200 x 128 / 255 = 100.4 -> 100; opaque alpha stays 255.
    EXPECT_EQ(blendPixel(src, dst, kShaderBlendMode, in), makePixel(100, 100, 0, 255));
    // A span, the source constant: every pixel blended with the one source.
    IPixel span[3] = { dst, makePixel(255, 255, 255, 255), makePixel(0, 0, 0, 255) };
    blendSpan(&src, span, 3, kShaderBlendMode, true, in);
    EXPECT_EQ(span[0], makePixel(100, 100, 0, 255));
    EXPECT_EQ(span[1], makePixel(255, 128, 0, 255));
    EXPECT_EQ(span[2], makePixel(0, 0, 0, 255));
    // Without an instance the marker colour stands, as before.
    EXPECT_EQ(blendPixel(src, dst, kShaderBlendMode, nullptr), makePixel(0, 255, 255, 0));
    setShaderBlendPixel(nullptr);
    EXPECT_EQ(blendPixel(src, dst, kShaderBlendMode, in), makePixel(0, 255, 255, 0));
    destroyShaderCache(in);
}

} // namespace
} // namespace tvmplus
