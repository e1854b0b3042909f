// Blend modes: the effective mode under a blend stack, which modes need a
// layer, the fixed-function state and its cache, and the shader path.
#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/gpu/renderer/ProgramComposer.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <string>

namespace rendertest {
namespace {

// One entry of a blend stack. Neighbouring entries with the same layer form a run, and the run at
// the end of the stack decides where the walk for the effective mode begins.
struct StackEntry {
    uint16_t layer;
    uint8_t mode;
};

// A blend stack and the view of it the renderer reads.
struct TestStack {
    // Splits the entries into two parallel arrays, the form in which BlendStackView takes them.
    TestStack(std::initializer_list<StackEntry> entries)
    {
        for (const StackEntry& entry : entries) {
            layers.push_back(entry.layer);
            modes.push_back(entry.mode);
        }
    }
    // The view points into the two vectors and copies nothing, so the TestStack must outlive it
    // and must not grow while it is in use.
    BlendStackView view() const { return { int32_t(layers.size()), layers.data(), modes.data() }; }
    std::vector<uint16_t> layers;
    std::vector<uint8_t> modes;
};

TEST(BlendModeTest, EffectiveModesOfBlendStacks)
{
    struct Case {
        const char* name;
        TestStack stack;
        int32_t mode;
        int32_t expected;
    };
    // The first and fourth cases hold the same modes and differ only in the layer: multiply then
    // normal gives 1 on layer 5 but 3, multiply, on layer 0. A single entry even overrides the
    // draw's own add, while with two entries a draw mode above normal is taken as it is.
    const Case cases[] = {
        { "one layer, the walk starts after it", TestStack({ { 5, kBlendMultiply }, { 5, kBlendNormal } }), 1,
            1 },
        { "the trailing run starts at entry 1",
            TestStack({ { 0, kBlendMultiply }, { 5, kBlendNormal }, { 5, kBlendNormal } }), 1, 1 },
        { "layer 0 starts at its run",
            TestStack({ { 7, kBlendMultiply }, { 0, kBlendNormal }, { 0, kBlendNormal } }), 1, 1 },
        { "layer 0 inherits multiply", TestStack({ { 0, kBlendMultiply }, { 0, kBlendNormal } }), 1, 3 },
        { "one entry decides alone", TestStack({ { 3, kBlendMultiply } }), kBlendAdd, 3 },
        { "a draw's own mode above normal wins", TestStack({ { 0, kBlendMultiply }, { 0, kBlendNormal } }),
            kBlendScreen, kBlendScreen },
        { "an empty stack gives the draw's mode", TestStack({}), kBlendErase, kBlendErase },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlendStackView view = c.stack.view();
        EXPECT_EQ(effectiveBlendMode(&view, c.mode), c.expected);
    }
    // A null view behaves like an empty stack: the draw's mode comes back unchanged.
    EXPECT_EQ(effectiveBlendMode(nullptr, kBlendDarken), kBlendDarken);
}

TEST(BlendModeTest, ModesThatNeedALayer)
{
    // Indexed by the mode's number: 3 to 10, 13 and 14 need a layer, while 0 to 2, 11 and 12 do
    // not.
    const bool needs[15]
        = { false, false, false, true, true, true, true, true, true, true, true, false, false, true, true };
    for (int32_t mode = 0; mode < 15; ++mode) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(blendModeNeedsLayer(nullptr, mode, false), needs[mode]);
        // The last argument forces a layer for every mode, including those that need none by
        // themselves.
        EXPECT_TRUE(blendModeNeedsLayer(nullptr, mode, true));
    }
    EXPECT_FALSE(blendModeNeedsLayer(nullptr, 11, false));
    // A number outside the table is answered with false, not read past its end.
    EXPECT_FALSE(blendModeNeedsLayer(nullptr, 40, false));
}

class GPURendererBlendTest : public RendererFixture { };

TEST_F(GPURendererBlendTest, ScreenThenAddSetTheStateOnce)
{
    GLCallLog log;
    renderer->applyBlendState(kBlendScreen);
    renderer->applyBlendState(kBlendAdd);
    // Screen and add lead to the same state, so the second call finds it already set and issues
    // nothing.
    EXPECT_EQ(log.count(GLCall::glBlendFuncSeparate), 1);
    EXPECT_EQ(log.count(GLCall::glBlendEquationSeparate), 1);
    EXPECT_EQ(log.switches(GLCall::glEnable, GL_BLEND), 1);
    const std::vector<GLEvent> funcs = log.of(GLCall::glBlendFuncSeparate);
    // The arguments are source and destination factor for colour, then the same pair for alpha.
    EXPECT_EQ(funcs[0].args, (std::vector<double> { GL_ONE, GL_ONE, GL_ONE, GL_ONE }));

    // Subtract differs in its equation only.
    renderer->applyBlendState(kBlendSubtract);
    const std::vector<GLEvent> equations = log.of(GLCall::glBlendEquationSeparate);
    ASSERT_EQ(equations.size(), 2u);
    // Only colour is subtracted; alpha keeps the plain add.
    EXPECT_EQ(equations[1].args, (std::vector<double> { GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD }));

    // None turns blending off; the next mode turns it on without resetting
    // a state that did not change.
    renderer->applyBlendState(kBlendOpaque);
    EXPECT_EQ(log.switches(GLCall::glDisable, GL_BLEND), 1);
    renderer->applyBlendState(kBlendSubtract);
    EXPECT_EQ(log.switches(GLCall::glEnable, GL_BLEND), 2);
    // The second call came with the first subtract. Factors and equation are cached together, so
    // that change of equation set the factors again, while switching blending off and on did not.
    EXPECT_EQ(log.count(GLCall::glBlendFuncSeparate), 2);

    // A mode out of range: blending off and every factor ZERO.
    renderer->applyBlendState(40);
    EXPECT_EQ(log.switches(GLCall::glDisable, GL_BLEND), 2);
    EXPECT_EQ(log.of(GLCall::glBlendFuncSeparate).back().args,
        (std::vector<double> { GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO }));

    // A reset forgets the key: the next draw sets the state in full.
    renderer->resetState();
    renderer->applyBlendState(kBlendSubtract);
    // The four calls: one for screen and add together, one for subtract, one for the mode out of
    // range, and one for subtract after the reset.
    EXPECT_EQ(log.count(GLCall::glBlendFuncSeparate), 4);
}

TEST_F(GPURendererBlendTest, WithFetchANormalDrawBlendsInTheShader)
{
    // The capability is set by hand and the renderer made again, so that the new one is built with
    // it.
    context.caps.framebufferFetch = RendererDeviceCaps::FramebufferFetch::kEXT;
    remake();
    GLCallLog log;
    renderer->applyBlendState(kBlendNormal);
    renderer->applyBlendState(kBlendMultiply);
    // The shader now reads the destination and blends by itself. Fixed-function blending must stay
    // off, or the result would be blended twice.
    EXPECT_EQ(log.switches(GLCall::glEnable, GL_BLEND), 0);
    EXPECT_EQ(log.count(GLCall::glBlendFuncSeparate), 0);

    // The composer takes the kind of fetch from these options, not from the renderer, so it has to
    // be named here as well.
    ComposeOptions options;
    options.fetch = RendererDeviceCaps::FramebufferFetch::kEXT;
    GLSLProgramBuilder builder;
    composeFillProgram(builder, renderer->programKey(kProgramSolidFill, 0, kBlendNormal), options);
    const std::string fragment = builder.sourceOf(GLSLProgramBuilder::kFragment);
    // The directive comes first; the destination is the other spelling's.
    EXPECT_EQ(fragment.rfind("#extension GL_EXT_shader_framebuffer_fetch : enable\n", 0), 0u);
    // The source is premultiplied, so it is added as it is, and only the destination is scaled by
    // a.
    EXPECT_NE(fragment.find("cur_color = gl_LastFragData[0] * a + cur_color;\n"), std::string::npos);
    EXPECT_EQ(fragment.find("gl_LastFragColor"), std::string::npos);

    // Mode none reads no destination.
    GLSLProgramBuilder none;
    // Opaque replaces what is there, so the shader needs neither the destination nor the
    // extension, even though the options still offer fetch.
    composeFillProgram(none, renderer->programKey(kProgramSolidFill, 0, kBlendOpaque), options);
    EXPECT_EQ(none.sourceOf(GLSLProgramBuilder::kFragment).find("#extension"), std::string::npos);

    // The spelling the pieces are written in.
    options.fetch = RendererDeviceCaps::FramebufferFetch::kNV;
    // Each program gets a builder of its own, so the searches below see the text of one program
    // only.
    GLSLProgramBuilder nv;
    composeFillProgram(nv, renderer->programKey(kProgramSolidFill, 0, kBlendAdd), options);
    const std::string nvFragment = nv.sourceOf(GLSLProgramBuilder::kFragment);
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix. GLSL wants #extension ahead of any other code.
    EXPECT_EQ(nvFragment.rfind("#extension GL_NV_shader_framebuffer_fetch : enable\n", 0), 0u);
    EXPECT_NE(nvFragment.find("cur_color += gl_LastFragColor;\n"), std::string::npos);
}

TEST_F(GPURendererBlendTest, InvertAddsItsLineOnTheFixedFunctionPath)
{
    // Empty options mean no fetch, hence the fixed-function path. The added line writes alpha over
    // the colour: (0.2, 0.4, 0.6, 0.5) becomes 0.5 in all four channels.
    GLSLProgramBuilder invert;
    composeFillProgram(invert, renderer->programKey(kProgramSolidFill, 0, kBlendInvert), {});
    EXPECT_NE(invert.sourceOf(GLSLProgramBuilder::kFragment).find("cur_color.rgb = cur_color.aaa;\n"),
        std::string::npos);
    GLSLProgramBuilder normal;
    composeFillProgram(normal, renderer->programKey(kProgramSolidFill, 0, kBlendNormal), {});
    // The line belongs to invert alone; in a normal draw it would wipe out the fill's colour.
    EXPECT_EQ(normal.sourceOf(GLSLProgramBuilder::kFragment).find(".aaa"), std::string::npos);
}

TEST_F(GPURendererBlendTest, GlyphsTakeTheEffectiveMode)
{
    EXPECT_EQ(renderer->glyphBlendMode(), kBlendNormal);
    // The same stack as the layer 0 case above: its top entry is normal and the mode is inherited
    // from the multiply below. It stays alive to the end of the test, along with its view.
    const TestStack stack({ { 0, kBlendMultiply }, { 0, kBlendNormal } });
    const BlendStackView view = stack.view();
    renderer->setGlyphBlendStack(&view, kBlendNormal);
    EXPECT_EQ(renderer->glyphBlendMode(), kBlendMultiply);
}

TEST(FramebufferFetchProbeTest, OnlyTheNVExtensionCounts)
{
    using Fetch = RendererDeviceCaps::FramebufferFetch;
    struct Case {
        const char* extensions;
        Fetch expected;
    };
    // The name has to match as a whole word between spaces: a longer name that ends or begins with
    // it does not count. The EXT extension gives kNone too, which is why the shader test above
    // sets kEXT by hand.
    const Case cases[] = {
        { "GL_OES_a GL_NV_shader_framebuffer_fetch GL_OES_b", Fetch::kNV },
        { "GL_NV_shader_framebuffer_fetch", Fetch::kNV },
        { "GL_EXT_shader_framebuffer_fetch GL_EXT_shader_framebuffer_fetch_non_coherent", Fetch::kNone },
        { "GL_NV_shader_framebuffer_fetch_more", Fetch::kNone },
        { "XGL_NV_shader_framebuffer_fetch", Fetch::kNone },
        { "", Fetch::kNone },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        EXPECT_EQ(RendererDeviceCaps::probeFramebufferFetch(c.extensions), c.expected);
    }
    // A null list is read as a list without extensions.
    EXPECT_EQ(RendererDeviceCaps::probeFramebufferFetch(nullptr), Fetch::kNone);
}

} // namespace
} // namespace rendertest
