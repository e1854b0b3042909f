// The filter programs' text: the declarations each kernel size, tap count
// and flag set gives, the shadow family's composite lines, and that every
// program the pass plans ask for compiles and links on the system's driver.
#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/gpu/filters/FilterPrograms.h"
#include "render/gpu/filters/FilterSnippets.h"
#include "render/gpu/filters/GPUFilters.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <functional>
#include <memory>
#include <string>

namespace rendertest {
namespace {

constexpr int32_t kV = GLSLProgramBuilder::kVertex;
constexpr int32_t kF = GLSLProgramBuilder::kFragment;

// Plain substring search, so a match shows that the text occurs somewhere but says nothing of
// where or how often. Pieces that end in ";\n" also pin the end of the line, and pieces spanning
// several lines pin their order.
bool has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

TEST(GPUFilterSnippetsTest, ThreeByThreeConvolutionWithClampAndPreservedAlpha)
{
    GLSLProgramBuilder builder;
    appendFilterShell(builder, false);
    // In the shape, the first value is the coefficient count and the last turns the bias on. The
    // count becomes both the array sizes and the loop bound, so 9 must show up in all three
    // places.
    appendConvolutionPiece(builder, 1, { 9, true, true, false });
    const std::string fragment = builder.sourceOf(kF);
    EXPECT_TRUE(has(fragment, "uniform vec2 u_offsets[9];\n"));
    EXPECT_TRUE(has(fragment, "uniform float u_weights[9];\n"));
    EXPECT_TRUE(has(fragment, "uniform vec2 u_texMinBound;\nuniform vec2 u_texMaxBound;\n"));
    EXPECT_FALSE(has(fragment, "u_bias"));
    EXPECT_TRUE(has(fragment, "for( int i = 0; i<9; ++i ){\n"));
    // The clamped position and the sum share one line.
    EXPECT_TRUE(has(fragment,
        "  vec2 texPos = clamp(v_texCoord + u_offsets[i],u_texMinBound,u_texMaxBound);  cur_color += "
        "vec4(u_weights[i]) * texture2D(u_texture,texPos);\n}\n"));
    EXPECT_TRUE(has(fragment, "float alpha = cur_color.a;\n"));
    // The order matters: the saved alpha goes back first, the sum is clamped to 0..1 next, and
    // only then is the colour multiplied by alpha. Multiplying before the restore would use the
    // convolved alpha instead of the preserved one.
    EXPECT_TRUE(has(fragment,
        "cur_color.a = alpha;\ncur_color = clamp(cur_color, 0.0, 1.0);\ncur_color.rgb = cur_color.rgb * "
        "cur_color.aaa;\n"));
}

TEST(GPUFilterSnippetsTest, ConvolutionBiasAndEdgeFlagsEachAddTheirLines)
{
    GLSLProgramBuilder builder;
    appendFilterShell(builder, false);
    appendConvolutionPiece(builder, 1, { 4, false, false, true });
    const std::string fragment = builder.sourceOf(kF);
    EXPECT_TRUE(has(fragment, "uniform float u_bias;\n"));
    EXPECT_TRUE(has(fragment, "cur_color += vec4(u_bias);\n"));
    EXPECT_TRUE(has(fragment, "  vec2 texPos = v_texCoord + u_offsets[i];"));
    EXPECT_FALSE(has(fragment, "u_texMinBound"));
    EXPECT_FALSE(has(fragment, "float alpha"));
}

TEST(GPUFilterSnippetsTest, ASixBySixConvolutionOnlyUnpremultipliesAndPremultiplies)
{
    // Every flag is set, yet with 36 coefficients no uniforms, loop or bias may appear. The shell
    // is left out here so that the whole source can be compared for equality, which a search for
    // single lines could not prove.
    const ConvolutionShape shape { 36, true, true, true };
    GLSLProgramBuilder first;
    appendConvolutionPiece(first, 0, shape);
    // Index 0 divides the colour by alpha and index 1 multiplies it back. An alpha of 0.5 gives a
    // factor of 2; an alpha of 0 gives a factor of 0, which avoids the division by zero.
    EXPECT_EQ(first.sourceOf(kF),
        "void main() {\ncur_color.rgb *= (cur_color.a == 0.0) ? 0.0 : (1.0 / cur_color.a);\n}");
    GLSLProgramBuilder second;
    appendConvolutionPiece(second, 1, shape);
    EXPECT_EQ(second.sourceOf(kF), "void main() {\ncur_color.rgb = cur_color.rgb * cur_color.aaa;\n}");
    // No coefficients: no piece at all.
    GLSLProgramBuilder none;
    appendConvolutionPiece(none, 1, { 0, true, true, false });
    EXPECT_EQ(none.sourceOf(kF), "");
}

TEST(GPUFilterSnippetsTest, BlurTapsDeclareExactArraysAndVaryings)
{
    // For n taps the sizes are (n+1)/2 weights, (n-1)/2 offsets and n-1 varyings. Nine taps
    // therefore give 5, 4 and 8, and three taps give 2, 1 and 2.
    struct Case {
        int32_t taps;
        const char* weight;
        const char* offset;
        int32_t varyings;
    };
    const Case cases[] = {
        { 9, "uniform float weight[5];\n", "uniform vec2 offset[4];\n", 8 },
        { 5, "uniform float weight[3];\n", "uniform vec2 offset[2];\n", 4 },
        { 3, "uniform float weight[2];\n", "uniform vec2 offset[1];\n", 2 },
    };
    for (const Case& c : cases) {
        GLSLProgramBuilder builder;
        appendBlurTapsPiece(builder, c.taps);
        const std::string fragment = builder.sourceOf(kF);
        const std::string vertex = builder.sourceOf(kV);
        EXPECT_TRUE(has(fragment, c.weight)) << c.taps;
        // The offsets are looked for in the vertex source and the weights in the fragment source:
        // the tap coordinates reach the fragment stage through the varyings.
        EXPECT_TRUE(has(vertex, c.offset)) << c.taps;
        // The loop runs one step past the last varying on purpose, so the same check proves that
        // no extra one is declared. With 3 taps, v_tapCoord0 and v_tapCoord1 must be there and
        // v_tapCoord2 must not.
        for (int32_t i = 0; i <= c.varyings; ++i) {
            const std::string varying = "varying vec2 v_tapCoord" + std::to_string(i) + ";\n";
            EXPECT_EQ(has(fragment, varying), i < c.varyings) << c.taps << " " << i;
            // Both stages have to declare the same varyings, because a fragment varying that is
            // read but missing from the vertex stage fails at link time.
            EXPECT_EQ(has(vertex, varying), i < c.varyings) << c.taps << " " << i;
        }
    }
    GLSLProgramBuilder none;
    appendBlurTapsPiece(none, 0);
    EXPECT_EQ(none.sourceOf(kF), "");
}

TEST(GPUFilterSnippetsTest, ShadowCompositeLines)
{
    struct Case {
        ShadowShape shape;
        const char* line;
    };
    // The inner shadow is laid over the unpremultiplied colour and then cut to the object's alpha,
    // which stays unchanged. The test for zero alpha replaces the undefined result of 1.0/0.0. For
    // example, colour 0.25 at alpha 0.5 becomes 0.5; a shadow of 0.5 at alpha 0.5 makes it 0.75,
    // and the last line scales that to 0.375.
    const char* insideKept
        = "cur_color.rgb = cur_color.rgb * vec3(1.0/cur_color.a);\nif( cur_color.a == 0.0 ) cur_color.rgb = "
          "vec3(0.0);\ncur_color.rgb = cur_color.rgb*vec3(1.0-dropShadow.a) + dropShadow.rgb;\ncur_color.rgb "
          "*= "
          "vec3(cur_color.a);\n";
    // type, inner, knockout, showObject, twoSided, full
    const Case cases[] = {
        { { 2, false, true, true, false, false }, "cur_color = dropShadow * vec4(1.0-cur_color.a);\n" },
        { { 7, false, false, true, true, true },
            "cur_color = cur_color*vec4(1.0-dropShadow.a) + dropShadow;\n" },
        { { 0, false, false, true, false, false },
            "cur_color = cur_color +dropShadow*vec4(1.0-cur_color.a);\n" },
        { { 0, false, false, false, false, false }, "cur_color = dropShadow;\n" },
        { { 4, false, false, true, false, false },
            "cur_color = cur_color + dropShadow*vec4(1.0-cur_color.a);\n" },
        { { 2, true, false, true, false, false }, insideKept },
        { { 2, true, true, true, false, false }, "cur_color = dropShadow * vec4(cur_color.a);\n" },
        { { 3, false, true, true, true, true }, "cur_color = dropShadow;\n" },
        { { 3, false, true, true, true, false }, "cur_color = dropShadow * vec4(1.0-cur_color.a);\n" },
    };
    // The text is compared exactly, down to the space after the plus sign that differs between
    // types 0 and 4. The two type 3 rows differ only in the full flag: when it is set the shadow
    // is written as it is, otherwise it is masked by one minus the object's alpha.
    for (const Case& c : cases) {
        GLSLProgramBuilder builder;
        appendShadowFinalPiece(builder, c.shape);
        const std::string fragment = builder.sourceOf(kF);
        // The composite is the piece's last line.
        const std::string tail = std::string(c.line) + "}";
        // Taking the smaller size keeps the unsigned subtraction from wrapping. A 100 character
        // source with a 40 character tail is cut at 60, while a source shorter than the tail is
        // compared whole and fails normally instead of making substr throw.
        EXPECT_EQ(fragment.substr(fragment.size() - std::min(fragment.size(), tail.size())), tail)
            << "type " << c.shape.type << " inner " << c.shape.inner << " knockout " << c.shape.knockout;
    }
}

TEST(GPUFilterSnippetsTest, ShadowColourSourcesByKind)
{
    struct Case {
        ShadowShape shape;
        const char* present;
        const char* absent;
    };
    // Type 3 flips the sign of the whole shadow value when it is not inner, while type 7 flips it
    // inside the ramp coordinate. That coordinate maps -1..1 to 0..1: a value of 1 reads the ramp
    // at 1.0 for inner and at 0.0 otherwise, and 0 reads the middle in both. The absent text
    // "constColor" rules out both numbered constants at once.
    const Case cases[] = {
        { { 0, false, false, true, false, false }, "dropShadow *= constColor0;\n", "u_ramp" },
        { { 4, false, false, true, false, false }, "dropShadow = texture2D(u_ramp,vec2(dropShadow.x,0.5));\n",
            "constColor0" },
        { { 3, false, false, true, true, false }, "dropShadow = -dropShadow;\n", "u_ramp" },
        { { 3, true, false, true, true, false }, "uniform vec4 constColor1;\n", "dropShadow = -dropShadow;" },
        { { 7, true, false, true, true, false }, "vec2 UV = vec2(( dropShadow.x)*0.5 + 0.5,0.5);\n",
            "constColor" },
        { { 7, false, false, true, true, false }, "vec2 UV = vec2((-dropShadow.x)*0.5 + 0.5,0.5);\n",
            "constColor" },
    };
    for (const Case& c : cases) {
        GLSLProgramBuilder builder;
        appendShadowFinalPiece(builder, c.shape);
        const std::string fragment = builder.sourceOf(kF);
        EXPECT_TRUE(has(fragment, c.present)) << c.shape.type << " " << c.present;
        EXPECT_FALSE(has(fragment, c.absent)) << c.shape.type << " " << c.absent;
    }
    GLSLProgramBuilder inverted;
    appendShadowAlphaPiece(inverted, 2, true);
    // The same flag gives different lines by type. An alpha of 0.25 becomes 0.75 for type 2 but
    // stays 0.25 for type 4.
    EXPECT_TRUE(has(inverted.sourceOf(kF), "cur_color.rgba = vec4(1.0-cur_color.a);\n"));
    GLSLProgramBuilder gradientInner;
    appendShadowAlphaPiece(gradientInner, 4, true);
    EXPECT_TRUE(has(gradientInner.sourceOf(kF), "cur_color = vec4(cur_color.a);\n"));
}

TEST(GPUFilterSnippetsTest, DisplacementChannelLines)
{
    struct Case {
        int32_t componentX, componentY;
        bool swapped;
        const char* x;
        const char* y;
    };
    // Components are single bits: 1 is red, 2 green, 4 blue and 8 alpha. Other values, such as 0
    // or 3, leave that axis unmoved. The swapped flag exchanges red and blue, so 1 reads b and 4
    // reads r. A sample of 0.5 moves nothing; 0.75 with a scale of 0.2 shifts the coordinate by
    // 0.05.
    const Case cases[] = {
        { 3, 2, false, "disp.x = v_texCoord.x;\n", "disp.y = v_texCoord.y + ((rawdisp.g-0.5) * scale.y);\n" },
        { 1, 4, false, "disp.x = v_texCoord.x + ((rawdisp.r-0.5) * scale.x);\n",
            "disp.y = v_texCoord.y + ((rawdisp.b-0.5) * scale.y);\n" },
        { 1, 4, true, "disp.x = v_texCoord.x + ((rawdisp.b-0.5) * scale.x);\n",
            "disp.y = v_texCoord.y + ((rawdisp.r-0.5) * scale.y);\n" },
        { 8, 0, false, "disp.x = v_texCoord.x + ((rawdisp.a-0.5) * scale.x);\n", "disp.y = v_texCoord.y;\n" },
    };
    for (const Case& c : cases) {
        GLSLProgramBuilder builder;
        appendDisplacementPiece(builder, { c.componentX, c.componentY, 1, c.swapped });
        const std::string fragment = builder.sourceOf(kF);
        EXPECT_TRUE(has(fragment, c.x)) << c.componentX;
        EXPECT_TRUE(has(fragment, c.y)) << c.componentY;
        // The map has a texture matrix of its own applied to the position, so its coordinate does
        // not depend on v_texCoord.
        EXPECT_TRUE(
            has(builder.sourceOf(kV), "v_texCoord2 = (u_textureMatrix2 * vec4(a_position,0.0,1.0) ).xy;\n"));
    }
    // Neither component selects a channel: no piece.
    GLSLProgramBuilder none;
    appendDisplacementPiece(none, { 3, 16, 0, false });
    EXPECT_EQ(none.sourceOf(kF), "");
    // Colour mode reads the constant colour outside the image.
    GLSLProgramBuilder colour;
    appendDisplacementPiece(colour, { 1, 2, 3, false });
    EXPECT_TRUE(has(colour.sourceOf(kF), "uniform vec4 u_constColor;\n"));
    EXPECT_TRUE(has(colour.sourceOf(kF), "  cur_color=u_constColor;\n"));
}

// --- Every program links -------------------------------------------------------------------

struct FilterCase {
    const char* name;
    std::function<std::unique_ptr<SBitmapFilter>()> make;
};

// Takes ownership and hands the same object back as its base type. Glow, bevel and gradient
// filters pass through here too, so these settings replace whatever their constructors chose.
std::unique_ptr<SBitmapFilter> shadowOf(
    std::unique_ptr<SDropShadowFilter> f, uint8_t inner, uint8_t knockout, uint8_t full, double blur)
{
    f->inner = inner;
    f->knockout = knockout;
    f->full = full;
    f->blurX = f->blurY = blur;
    return f;
}

// Only the first two stops are filled, matching gradientCount; the two must be changed together.
std::unique_ptr<SGradientFilter> gradient(bool bevel)
{
    auto f = std::make_unique<SGradientFilter>(bevel);
    f->gradientCount = 2;
    f->ratios[0] = 0;
    f->ratios[1] = 255;
    f->gradientColors[0] = 0x00FF0000;
    f->gradientColors[1] = 0xFF0000FF;
    return f;
}

std::unique_ptr<SConvolutionFilter> convolution(int32_t x, int32_t y, uint8_t clamp, float bias)
{
    auto f = std::make_unique<SConvolutionFilter>();
    // The resize has to come before the loop below, which writes to however many entries the
    // matrix then has.
    f->resizeConvolutionMatrix(x, y);
    f->matrixX = x;
    f->matrixY = y;
    for (float& v : f->matrix)
        v = 1;
    f->clamp = clamp;
    f->bias = bias;
    f->preserveAlpha = 0;
    return f;
}

// The rows are picked to reach different branches: blur quality 0, the default and 3, inner and
// outer shadows, and a 6x6 matrix whose 36 coefficients produce no loop. The empty convolution and
// the displacement without a map must still plan at least one pass.
const FilterCase kFilterCases[] = {
    { "colour matrix", [] { return std::make_unique<SColorMatrixFilter>(); } },
    { "empty convolution", [] { return convolution(0, 0, 1, 0); } },
    { "3x3 clamped convolution", [] { return convolution(3, 3, 1, 0); } },
    { "5x3 framed convolution with bias", [] { return convolution(5, 3, 0, 12); } },
    { "6x6 convolution", [] { return convolution(6, 6, 1, 0); } },
    { "displacement without map", [] { return std::make_unique<SDisplacementMapFilter>(); } },
    { "copy blur",
        [] {
            auto f = std::make_unique<SBlurFilter>();
            f->quality = 0;
            return f;
        } },
    { "box blur", [] { return std::make_unique<SBlurFilter>(); } },
    { "wide gaussian blur",
        [] {
            auto f = std::make_unique<SBlurFilter>();
            f->blurX = 40;
            f->blurY = 9;
            f->quality = 3;
            return f;
        } },
    { "drop shadow", [] { return shadowOf(std::make_unique<SDropShadowFilter>(), 0, 0, 0, 4); } },
    { "knocked-out glow", [] { return shadowOf(std::make_unique<SGlowFilter>(), 0, 1, 0, 6); } },
    { "inner glow", [] { return shadowOf(std::make_unique<SGlowFilter>(), 1, 0, 0, 20); } },
    { "bevel", [] { return shadowOf(std::make_unique<SBevelFilter>(), 1, 0, 0, 4); } },
    { "outer bevel", [] { return shadowOf(std::make_unique<SBevelFilter>(), 0, 0, 0, 4); } },
    { "gradient glow", [] { return shadowOf(gradient(false), 0, 0, 0, 4); } },
    { "full gradient bevel", [] { return shadowOf(gradient(true), 0, 0, 1, 4); } },
};

// Only the tests that compile programs use the fixture, for its renderer. The snippet tests above
// merely build strings.
class GPUFilterProgramsTest : public RendererFixture { };

TEST_F(GPUFilterProgramsTest, EveryPassProgramCompilesAndLinks)
{
    // The pass-through keeps a pointer to this transform, so the transform must outlive each use
    // of it below.
    ColorTransform transform;
    transform.flags = 1;
    transform.redMultiplier = 128;
    FilterPassThrough passThrough;
    passThrough.colorTransform = &transform;
    for (const FilterCase& c : kFilterCases) {
        std::unique_ptr<SBitmapFilter> filter = c.make();
        std::unique_ptr<GPUFilterObject> object(makeGPUFilter(*renderer, *filter));
        // A hard stop, since the object is dereferenced next. A program that fails to build is
        // only recorded, so the remaining passes and filters still get their turn.
        ASSERT_NE(object, nullptr) << c.name;
        SRECT running { 0, 120, 0, 80 };
        FilterPlacement placement { 10, 10, 130, 90 };
        const int32_t count = object->planPasses(running, placement);
        ASSERT_GT(count, 0) << c.name;
        for (int32_t i = 0; i < count; ++i) {
            FilterPass pass;
            object->setupPass(i, running, running, pass);
            // Each pass is built without and with the colour transform. The transform can only
            // change the last pass, because the flags are 0 for the others.
            const FilterPassThrough* throughs[] = { nullptr, &passThrough };
            for (const FilterPassThrough* through : throughs) {
                GLSLProgram* program = buildFilterProgram(*object, i, i == count - 1, pass, through);
                EXPECT_NE(program, nullptr) << c.name << " pass " << i;
                // Found again under its key, not composed twice.
                if (program) {
                    // The guard matters: two failed builds would both return null and compare
                    // equal.
                    EXPECT_EQ(buildFilterProgram(*object, i, i == count - 1, pass, through), program);
                }
            }
            // Chains the passes: the area one pass writes is the input of the next, so the passes
            // must be set up in order.
            running = pass.output;
        }
    }
}

TEST_F(GPUFilterProgramsTest, TheFinalPassCarriesTheColourTransformInItsKey)
{
    SColorMatrixFilter filter;
    std::unique_ptr<GPUFilterObject> object(makeGPUFilter(*renderer, filter));
    FilterPass pass;
    const SRECT running { 0, 10, 0, 10 };
    object->setupPass(0, running, running, pass);
    // One transform scales only red and the other only alpha, so that they should call for
    // different program text.
    ColorTransform full;
    full.flags = 1;
    full.redMultiplier = 128;
    ColorTransform alpha;
    alpha.flags = 1;
    alpha.alphaMultiplier = 128;
    FilterPassThrough withFull { &full };
    FilterPassThrough withAlpha { &alpha };
    // A transform on a pass that is not the last, or a last pass with no transform, gives flags of
    // 0.
    EXPECT_EQ(filterColorTransformFlags(false, &withFull), 0u);
    EXPECT_EQ(filterColorTransformFlags(true, nullptr), 0u);
    const uint32_t fullFlags = filterColorTransformFlags(true, &withFull);
    const uint32_t alphaFlags = filterColorTransformFlags(true, &withAlpha);
    EXPECT_NE(fullFlags, 0u);
    EXPECT_NE(alphaFlags, fullFlags);
    // Programs are found again by key, so two flag sets sharing a key would make one transform run
    // with the other's program. The last check says the same for no transform at all.
    EXPECT_NE(
        filterProgramKey(*object, pass, fullFlags).word, filterProgramKey(*object, pass, alphaFlags).word);
    EXPECT_NE(filterProgramKey(*object, pass, 0).word, filterProgramKey(*object, pass, fullFlags).word);
}

} // namespace
} // namespace rendertest
