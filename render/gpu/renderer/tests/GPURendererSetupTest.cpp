// Draw set-up: the program a fill selects, the uniform values it sets, the
// draws it refuses as invisible, and the composite draws built on it.
#include "player/display/SObject.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/GPUFillStyles.h"

namespace rendertest {
namespace {

class GPURendererSetupTest : public RendererFixture {
protected:
    void begin(int32_t antialias = 1)
    {
        renderer->setAntialiasFactor(antialias);
        const SRECT all { 0, 100, 0, 50 };
        ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0xFF000000));
        inFrame = true;
    }
    void TearDown() override
    {
        if (inFrame)
            renderer->endFrame(nullptr);
        if (texture)
            texture->releaseTexture(*renderer, false);
        texture.reset();
        RendererFixture::TearDown();
    }
    GPUTexture* makeTexture(int32_t width = 8, int32_t height = 8)
    {
        texture.reset(renderer->createTexture(this));
        EXPECT_TRUE(texture->allocate(*renderer, width, height, kFormatRGBA));
        return texture.get();
    }
    bool setup(GPUFillStyle* fill, const TransformState& state = {}, int32_t mode = kBlendNormal,
        uint32_t strokeKind = 0, const GPULineStyle* line = nullptr)
    {
        return renderer->setupFill(state, nullptr, nullptr, strokeKind, fill, line, mode, nullptr);
    }
    static void expectValues(const std::vector<double>& got, const std::vector<float>& want, const char* what)
    {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_FLOAT_EQ(float(got[i]), want[i]) << what << " [" << i << "]";
    }

    bool inFrame = false;
    std::unique_ptr<GPUTexture> texture;
};

TEST_F(GPURendererSetupTest, SolidColoursArePremultiplied)
{
    begin();
    GPUSolidFill fill;
    fill.setColour(0x80FF8000);
    GLCallLog log;
    ASSERT_TRUE(setup(&fill));
    const float k = 128.0f / 255.0f;
    expectValues(log.uniform(renderer->currentProgram(), "u_solidColor"),
        { k * 1.0f, k * (128.0f / 255.0f), 0.0f, k }, "u_solidColor");
    EXPECT_EQ(log.switches(GLCall::glEnable, GL_BLEND), 1) << "translucent: blended";
}

TEST_F(GPURendererSetupTest, TheViewTransformFlipsYAndTakesTheAntialiasFactor)
{
    begin(4);
    GPUSolidFill fill;
    GLCallLog log;
    ASSERT_TRUE(setup(&fill));
    expectValues(log.uniform(renderer->currentProgram(), "u_viewTransform"), { 0.005f, -0.01f, -1, 1 },
        "u_viewTransform");
    renderer->setFlipY(false);
    ASSERT_TRUE(setup(&fill));
    expectValues(log.uniform(renderer->currentProgram(), "u_viewTransform"), { 0.005f, 0.01f, -1, -1 },
        "u_viewTransform unflipped");

    // The model transform: 16.16 values to floats, twips as they are.
    TransformState state;
    state.matrix.a = 0x20000;
    state.matrix.tx = 40;
    state.matrix.ty = -8;
    ASSERT_TRUE(setup(&fill, state));
    expectValues(
        log.uniform(renderer->currentProgram(), "u_modelTransform"), { 2, 0, 0, 1 }, "u_modelTransform");
    expectValues(log.uniform(renderer->currentProgram(), "u_modelOffset"), { 40, -8, 0, 1 }, "u_modelOffset");
    expectValues(log.uniform(renderer->currentProgram(), "u_screenDepth"), { 0.999f }, "u_screenDepth");
}

TEST_F(GPURendererSetupTest, AClearSolidFillIsSkippedButFillSolidRectClearsToIt)
{
    begin();
    GPUSolidFill clear;
    clear.setColour(0x00FF0000);
    GLCallLog log;
    EXPECT_FALSE(setup(&clear));
    EXPECT_EQ(log.count(GLCall::glDrawArrays), 0);
    // A colour transform that leaves no alpha hides any normal draw.
    GPUSolidFill opaque;
    TransformState faded;
    faded.colorTransform.alphaMultiplier = 0;
    faded.colorTransform.updateFlags();
    EXPECT_FALSE(setup(&opaque, faded));

    log.clear();
    renderer->fillSolidRect(SRECT { 10, 20, 5, 15 }, 0x00FF0000);
    expectValues(log.uniform(renderer->currentProgram(), "u_solidColor"), { 0, 0, 0, 0 }, "u_solidColor");
    EXPECT_EQ(log.count(GLCall::glDrawArrays), 1);
    EXPECT_EQ(log.switches(GLCall::glEnable, GL_BLEND), 0) << "mode 0: the colour replaces the pixels";
}

TEST_F(GPURendererSetupTest, AnAlphaOnlyTransformSetsTheAlphaScale)
{
    begin();
    GPUBitmapFill fill;
    fill.setTextureSource(makeTexture());
    TransformState state;
    state.colorTransform.alphaMultiplier = 128;
    state.colorTransform.updateFlags();
    GLCallLog log;
    ASSERT_TRUE(setup(&fill, state));
    GLSLProgram* program = renderer->currentProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->fragmentSource().find("u_alpha_scale"), std::string::npos);
    expectValues(log.uniform(program, "u_alpha_scale"), { 0.5f }, "u_alpha_scale");

    // Any other transform takes scale and bias.
    state.colorTransform.redOffset = 64;
    state.colorTransform.updateFlags();
    ASSERT_TRUE(setup(&fill, state));
    expectValues(log.uniform(renderer->currentProgram(), "u_ct_scale"), { 1, 1, 1, 0.5f }, "u_ct_scale");
    expectValues(log.uniform(renderer->currentProgram(), "u_ct_bias"), { 0.25f, 0, 0, 0 }, "u_ct_bias");
}

TEST_F(GPURendererSetupTest, StrokeWidthsFollowTheScaleMode)
{
    begin(4);
    GPUSolidFill fill;
    GPULineStyle line;
    line.setWidth(20);
    line.setScaleFlags(6);
    GLCallLog log;
    ASSERT_TRUE(setup(&fill, {}, kBlendNormal, 3, &line));
    // s = 4 x 0.05 = 0.2: max(0.2 x 20 x 0.5, 4 x 0.5) = 2.
    expectValues(log.uniform(renderer->currentProgram(), "u_halfStrokeWidth"), { 2 }, "u_halfStrokeWidth");
    expectValues(log.uniform(renderer->currentProgram(), "u_normalMatrix"), { 1, 0, 0, 1 }, "u_normalMatrix");

    // Scaling with the matrix: s = sqrt((a + c)^2 + (d + b)^2) x 2) / 2 = 3 for a = d = 3.
    TransformState scaled;
    scaled.matrix.a = scaled.matrix.d = 3 * 65536;
    line.setScaleFlags(0);
    line.setMiterLimit(768);
    ASSERT_TRUE(setup(&fill, scaled, kBlendNormal, 4, &line));
    expectValues(log.uniform(renderer->currentProgram(), "u_halfStrokeWidth"), { 30 }, "u_halfStrokeWidth");
    expectValues(log.uniform(renderer->currentProgram(), "u_miterLimit"), { 3 }, "u_miterLimit");

    // Hairlines set the GL line width instead: max(3 x 20 / 4, 1).
    log.clear();
    ASSERT_TRUE(setup(&fill, scaled, kBlendNormal, 2, &line));
    ASSERT_EQ(log.count(GLCall::glLineWidth), 1);
    EXPECT_FLOAT_EQ(float(log.of(GLCall::glLineWidth)[0].args[0]), 15.0f);
    // A stroke without its line style cannot be set up.
    EXPECT_FALSE(setup(&fill, {}, kBlendNormal, 3, nullptr));
}

TEST_F(GPURendererSetupTest, PolygonsOutsideThreeToSixteenPointsDrawNothing)
{
    begin();
    GPUTexture* t = makeTexture();
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    float points[17 * 4] = {};
    for (int i = 0; i < 17; ++i) {
        points[i * 4] = float(i);
        points[i * 4 + 1] = float(i % 3);
    }
    GLCallLog log;
    EXPECT_FALSE(renderer->drawTexturedPolygon(t, {}, 2, points, identity));
    EXPECT_FALSE(renderer->drawTexturedPolygon(t, {}, 17, points, identity));
    EXPECT_EQ(log.count(GLCall::glDrawArrays), 0);
    EXPECT_TRUE(renderer->drawTexturedPolygon(t, {}, 16, points, identity));
    ASSERT_EQ(log.count(GLCall::glDrawArrays), 1);
    EXPECT_EQ(log.of(GLCall::glDrawArrays)[0].args[0], double(GL_TRIANGLE_FAN));
    EXPECT_EQ(log.of(GLCall::glDrawArrays)[0].args[2], 16);
}

// A holder whose size is known once it is bound, as a movie bitmap that is
// decoded on its first bind; bound counts the binds.
class SizedWhenBound final : public GPUTextureSource {
public:
    SizedWhenBound(int32_t width, int32_t height)
        : m_width(width)
        , m_height(height)
    {
    }
    bool bindTexture(GPURenderer2D&, int32_t, int32_t, int32_t) override
    {
        ++bound;
        return m_width > 0;
    }
    void unbindTexture(GPURenderer2D&, int32_t) override { }
    void releaseTexture(GPURenderer2D&, bool) override { }
    int32_t width() override { return bound ? m_width : 0; }
    int32_t height() override { return bound ? m_height : 0; }
    uint32_t flags(GPURenderer2D&) override { return 0; }
    int32_t bound = 0;

private:
    int32_t m_width, m_height;
};

TEST_F(GPURendererSetupTest, ABitmapsTextureMatrixWaitsForTheSizeItsFirstBindGives)
{
    begin();
    SizedWhenBound decoded(10, 20);
    GPUBitmapFill fill;
    fill.setTextureSource(&decoded);
    fill.setMatrix(2, 0, 0, 2, 100, 40);
    GLCallLog log;
    ASSERT_TRUE(setup(&fill));
    EXPECT_GE(decoded.bound, 1);
    // The matrix of the 10 x 20 texture, as if its size had been known.
    expectValues(log.uniform(renderer->currentProgram(), "u_textureMatrix"),
        { 0.05f, 0, 0, 0, 0, 0.025f, 0, 0, 0, 0, 1, 0, -5, -1, 0, 1 }, "u_textureMatrix");
    EXPECT_EQ(fill.matrix4()[0], 0.05f);
    // One that stays empty has nothing to sample.
    SizedWhenBound empty(0, 0);
    GPUBitmapFill none;
    none.setTextureSource(&empty);
    EXPECT_FALSE(setup(&none));
    EXPECT_FALSE(none.hasCachedMatrix());
}

// A 40 x 20 content in a 64 x 32 texture, as a surface padded to the
// texture sizes a device takes.
class PaddedContent final : public GPUTextureSource {
public:
    bool bindTexture(GPURenderer2D&, int32_t, int32_t, int32_t) override { return true; }
    void unbindTexture(GPURenderer2D&, int32_t) override { }
    void releaseTexture(GPURenderer2D&, bool) override { }
    int32_t width() override { return 64; }
    int32_t height() override { return 32; }
    int32_t contentWidth() override { return 40; }
    int32_t contentHeight() override { return 20; }
    uint32_t flags(GPURenderer2D&) override { return kPadded; }
};

// Texture coordinates over a padded texture's content (as a surface's
// rows give them) reach the texture at content / size, so that pixel
// centres land on texel centres: not half a texel short of it, which
// pulled a surface drawn at its own size towards its origin.
TEST_F(GPURendererSetupTest, APaddedTexturesCoordinatesReachItsContentWhole)
{
    begin();
    PaddedContent padded;
    GPUBitmapFill fill;
    fill.setTextureSource(&padded);
    fill.setUVT(true);
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    fill.setMatrix(identity);
    GLCallLog log;
    ASSERT_TRUE(setup(&fill));
    expectValues(log.uniform(renderer->currentProgram(), "u_textureMatrix"),
        { 40.0f / 64, 0, 0, 0, 0, 20.0f / 32, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }, "u_textureMatrix");
}

TEST_F(GPURendererSetupTest, AnEmptyScissorSucceedsWithoutDrawing)
{
    begin();
    context.setScissor(SRECT {});
    GPUSolidFill fill;
    GLCallLog log;
    EXPECT_TRUE(setup(&fill));
    EXPECT_TRUE(renderer->drawsSkipped());
    renderer->fillRect(0, 0, 10, 10);
    EXPECT_TRUE(log.events().empty());
}

TEST_F(GPURendererSetupTest, BitmapTextureMatricesAreComputedOnceOutsideWorldMode)
{
    begin();
    GPUBitmapFill fill;
    fill.setTextureSource(makeTexture(10, 20));
    // Bitmap pixels scaled by 2 and moved by (100, 40) twips.
    fill.setMatrix(2, 0, 0, 2, 100, 40);
    GLCallLog log;
    ASSERT_TRUE(setup(&fill));
    // G = (2 x 10, 0, 0, 2 x 20, 100, 40); its inverse maps shape space to 0..1.
    expectValues(log.uniform(renderer->currentProgram(), "u_textureMatrix"),
        { 0.05f, 0, 0, 0, 0, 0.025f, 0, 0, 0, 0, 1, 0, -5, -1, 0, 1 }, "u_textureMatrix");
    EXPECT_TRUE(fill.hasCachedMatrix());
    EXPECT_EQ(fill.matrix4()[12], -5.0f);
    // Without a texture a bitmap fill cannot be set up.
    GPUBitmapFill bare;
    EXPECT_FALSE(setup(&bare));
}

TEST_F(GPURendererSetupTest, GradientsBindTheirRampWithTheSpreadsWrap)
{
    begin();
    const uint32_t colours[] = { 0xFF000000, 0xFFFFFFFF };
    const uint8_t ratios[] = { 0, 255 };
    struct Case {
        int spread;
        GLint wrap;
    };
    const Case cases[] = { { GPUGradientFill::kPad, GL_CLAMP_TO_EDGE },
        { GPUGradientFill::kRepeat, GL_REPEAT }, { GPUGradientFill::kReflect, GL_MIRRORED_REPEAT } };
    for (const Case& c : cases) {
        GPUGradientFill fill(GPUGradientFill::kFocal);
        fill.setStops(2, colours, ratios);
        fill.setSpread(c.spread);
        fill.setFocalRatio(0.5f);
        fill.setGradientMatrix(StyleMatrix {});
        GLCallLog log;
        ASSERT_TRUE(setup(&fill));
        expectValues(log.uniform(renderer->currentProgram(), "u_focalDenom"), { 0.75f }, "u_focalDenom");
        std::vector<double> wraps;
        for (const GLEvent& e : log.of(GLCall::glTexParameteri))
            if (e.args[1] == GL_TEXTURE_WRAP_S || e.args[1] == GL_TEXTURE_WRAP_T)
                wraps.push_back(e.args[2]);
        ASSERT_GE(wraps.size(), 2u);
        EXPECT_EQ(wraps[wraps.size() - 1], c.wrap);
        EXPECT_EQ(wraps[wraps.size() - 2], c.wrap);
    }
}

} // namespace
} // namespace rendertest
