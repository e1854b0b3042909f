// render/gpu/renderer/RendererPrograms.cpp: finding, composing and binding
// programs, and the blend state of a draw.
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/ProgramComposer.h"
#include "render/gpu/renderer/RendererDisplayContext.h"

// Turns the description of a draw into a linked shader program and the GL state around it. A key
// made of program kind, flags, blend mode, stroke kind and gradient type is looked up in a cache;
// on a miss the composer for that kind builds the program and it is linked. Binding and blend
// changes compare against members that record what GL last received, so a repeated request costs
// no GL call, and those records have to be dropped when GL changes behind them. setupSolidFill
// runs the whole path for plain rectangles.
ProgramKey GPURenderer2D::programKey(
    uint32_t kind, uint32_t flags, int32_t blendMode, uint32_t strokeKind, uint32_t gradientType) const
{
    ProgramKey key;
    key.kind = kind;
    key.word = programKeyWord(flags, uint32_t(blendMode), strokeKind, gradientType);
    key.owner = this;
    return key;
}

GLSLProgram* GPURenderer2D::programFor(const ProgramKey& key)
{
    // A failed link leaves no entry behind, so the next request for the same key composes the
    // program again.
    if (GLSLProgram* cached = m_programCache.lookup(key))
        return cached;
    ComposeOptions options;
    options.fetch = m_framebufferFetch;
    options.projectiveLookupAllowed = m_context->deviceCaps().projectiveLookupAllowed;
    GLSLProgramBuilder builder;
    switch (key.kind) {
    case kProgramSolidFill:
    case kProgramBitmapFill:
    case kProgramGradientFill:
        composeFillProgram(builder, key, options);
        break;
    case kProgramTextureRect:
    case kProgramTextureRectOffset:
        composeTextureRectProgram(builder, key, options);
        break;
    case kProgramGlyphs:
        composeGlyphProgram(builder, key, options);
        break;
    default:
        // Other kinds are composed by their own users (the GPU filters).
        return nullptr;
    }
    std::unique_ptr<GLSLProgram> program = builder.link();
    // Linking made the new program current in GL.
    m_currentProgram = nullptr;
    if (!program)
        return nullptr;
    // The unique_ptr lets go here: the raw pointer goes into the cache, and later calls with the
    // key get it from there.
    GLSLProgram* linked = program.release();
    m_programCache.insert(linked, key, 1);
    return linked;
}

void GPURenderer2D::bindProgram(GLSLProgram* program)
{
    // The skip is right just as long as m_currentProgram matches GL, which is why programFor and
    // resetState set it to null.
    if (!program || program == m_currentProgram)
        return;
    program->use();
    m_currentProgram = program;
}

void GPURenderer2D::applyBlendState(int32_t mode)
{
    // m_blendKey stays as it is here: the factors remain set in GL while blending is off, so a
    // return to the same mode needs just the glEnable.
    if (mode == kBlendOpaque || m_framebufferFetch != RendererDeviceCaps::FramebufferFetch::kNone) {
        if (m_blendEnabled) {
            gl().glDisable(GL_BLEND);
            m_blendEnabled = false;
        }
        return;
    }
    const FixedBlendState& state = fixedBlendState(mode);
    if (state.key == 0) {
        // Out of range: blending off and the all-ZERO state recorded.
        if (m_blendEnabled) {
            gl().glDisable(GL_BLEND);
            m_blendEnabled = false;
        }
    } else if (!m_blendEnabled) {
        gl().glEnable(GL_BLEND);
        m_blendEnabled = true;
    }
    if (state.key == m_blendKey)
        return;
    gl().glBlendEquationSeparate(state.equationRGB, GL_FUNC_ADD);
    gl().glBlendFuncSeparate(
        state.sourceRGB, state.destinationRGB, state.sourceAlpha, state.destinationAlpha);
    m_blendKey = state.key;
}

void GPURenderer2D::resetState()
{
    for (AttributeEntry& entry : m_attributes)
        entry = AttributeEntry {};
    m_currentProgram = nullptr;
    gl().glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl().glDisable(GL_BLEND);
    m_blendEnabled = false;
    // The glBlendFunc above did not come from a fixedBlendState record, so the recorded key is
    // dropped and the next blended draw sends its own equation and factors.
    m_blendKey = -1;
    gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GPURenderer2D::setGlyphBlendStack(const BlendStackView* stack, int32_t mode)
{
    m_glyphBlendMode = effectiveBlendMode(stack, mode);
}

bool GPURenderer2D::blendNeedsLayer(const BlendStackView* stack, int32_t mode, bool force)
{
    return blendModeNeedsLayer(stack, mode, force);
}

bool GPURenderer2D::setupSolidFill(const MATRIX* matrix)
{
    GLSLProgram* program = programFor(programKey(kProgramSolidFill, 0, kBlendOpaque));
    if (!program)
        return false;
    bindProgram(program);
    // Without a matrix the rectangles are target pixels: the model scales
    // them to anti-alias units, which the view transform expects.
    MATRIX pixels;
    pixels.a = pixels.d = m_antialiasFactor * MATRIX::kOne;
    setViewAndModel(matrix ? matrix : &pixels, false);
    // The word is ARGB and goes out with straight alpha, where setupFill premultiplies: 0x80ff0000
    // becomes (1, 0, 0, 0.502).
    const uint32_t c = m_solidFillColor;
    const float color[4] = { float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
        float(c & 0xff) / 255.0f, float(c >> 24) / 255.0f };
    program->setUniform4fv("u_solidColor", color, 1);
    applyBlendState(kBlendOpaque);
    return true;
}
