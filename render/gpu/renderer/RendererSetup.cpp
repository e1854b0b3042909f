// render/gpu/renderer/RendererSetup.cpp: the set-up of each draw (program
// choice and binding, uniform values, textures and blend state) and the
// small composite draws built on it.
#include "platform/ios/gl/GLEntryPoints.h"
#include "player/display/BlendEntry.h"
#include "player/display/SObject.h"
#include "render/gpu/renderer/BitmapCoreTextures.h"
#include "render/gpu/renderer/GPUGradientRamp.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/GPUTextureSource.h"
#include "render/gpu/renderer/RendererDisplayContext.h"
#include "render/gpu/shapes/GPUFillStyles.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    // The defaults form the identity, which inverseMat4 falls back on and drawTextureWith starts
    // from.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

Affine affineOf(const float m[6])
{
    return { m[0], m[1], m[2], m[3], m[4], m[5] };
}

// The blend groups a transform state names, outermost first, as the
// blend stack of a draw.
struct StateBlendStack {
    uint16_t layers[BlendStackView::kMaxEntries];
    uint8_t modes[BlendStackView::kMaxEntries];
    BlendStackView view;
};

// The given stack, else the state's groups (null: none).
const BlendStackView* blendStackOf(
    const TransformState& state, const BlendStackView* given, StateBlendStack& own)
{
    // A stack given by the caller wins over the state's groups. Otherwise the result points into
    // own, so own has to outlive each use of the returned pointer.
    if (given || !state.blend)
        return given;
    int32_t count = 0;
    for (const BlendEntry* entry = state.blend; entry && count < BlendStackView::kMaxEntries;
         entry = entry->outer)
        ++count;
    // The list runs from the innermost group outwards, so the arrays are filled from the back:
    // with three groups the first entry lands at index 2 and the outermost at 0. When the chain is
    // longer than kMaxEntries, the innermost groups are kept and the outer rest is dropped.
    int32_t at = count;
    for (const BlendEntry* entry = state.blend; entry && at > 0; entry = entry->outer) {
        --at;
        own.layers[at] = entry->layer;
        own.modes[at] = entry->mode;
    }
    own.view = BlendStackView { count, own.layers, own.modes };
    return &own.view;
}

Affine affineOf(const MATRIX& m)
{
    float f[6];
    m.toFloats(f);
    return affineOf(f);
}

// outer after inner.
Affine compose(const Affine& outer, const Affine& inner)
{
    // The inner map meets the point first, so the order matters: a scale by 2 outside a shift by
    // 10 gives tx = 20, while the shift outside the scale gives tx = 10.
    return { outer.a * inner.a + outer.c * inner.b, outer.b * inner.a + outer.d * inner.b,
        outer.a * inner.c + outer.c * inner.d, outer.b * inner.c + outer.d * inner.d,
        outer.a * inner.tx + outer.c * inner.ty + outer.tx,
        outer.b * inner.tx + outer.d * inner.ty + outer.ty };
}

void toMat4(const Affine& m, float out[16])
{
    // Column-major, as GL expects it: the x scale is at index 0, the y scale at 5 and the
    // translation at 12 and 13. Code that edits such matrices in place relies on these positions.
    const float values[16] = { m.a, m.b, 0, 0, m.c, m.d, 0, 0, 0, 0, 1, 0, m.tx, m.ty, 0, 1 };
    std::copy(values, values + 16, out);
}

// The inverse in 4 x 4 form; a singular matrix gives the identity.
void inverseMat4(const Affine& m, float out[16])
{
    // Without rotation or skew each axis inverts by itself. With a = 20 and tx = 100 the result is
    // a = 0.05 and tx = -5, so x = 300 goes back to 10.
    if (m.b == 0 && m.c == 0 && m.a != 0 && m.d != 0) {
        toMat4({ 1 / m.a, 0, 0, 1 / m.d, -m.tx / m.a, -m.ty / m.d }, out);
        return;
    }
    const float det = m.a * m.d - m.b * m.c;
    // Returning the identity keeps infinities out of the uniforms; setupGradientFill adjusts some
    // flat matrices beforehand so that they don't end up here.
    if (det == 0) {
        toMat4(Affine {}, out);
        return;
    }
    toMat4({ m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.ty - m.d * m.tx) / det,
               (m.b * m.tx - m.a * m.ty) / det },
        out);
}

// Padded textures: texture coordinates scaled to the content, content /
// size, so that a pixel centre lands on its texel's centre. Scaled by
// (content - 0.5) / size, a surface drawn at its own size was pulled
// towards its origin by up to half a texel: its far edges blurred into the
// background under smoothing and stood a pixel apart from the software
// frame's.
void scaleToContent(float m[16], GPUTextureSource& texture, int32_t width, int32_t height)
{
    const float sx = float(texture.contentWidth()) / float(width);
    const float sy = float(texture.contentHeight()) / float(height);
    // Elements 0 and 1 of each column feed the output x and y, so the whole result is scaled,
    // translation included. With 50 texels of content in a width of 64, coordinate 1 becomes
    // 0.78125, the content's edge. The matrix is changed in place, so a second call would scale it
    // twice.
    for (int column = 0; column < 4; ++column) {
        m[column * 4] *= sx;
        m[column * 4 + 1] *= sy;
    }
}

int32_t filterOf(const GPUBitmapFill& fill)
{
    return fill.smoothing() ? GPUTextureSource::kFilterSmooth : GPUTextureSource::kFilterNearestScaled;
}

// The shader's YUV matrix, column by column (R, G, B outputs).
struct YUVMatrix {
    // The texture flag that selects this entry; 0 accepts any texture.
    uint32_t flag;
    float v[9];
};
constexpr float kY = 1.164383f;
// setupBitmapFill takes the first entry that fits, so the one with flag 0 has to stay last:
// further up it would hide the entries after it. Each group of three holds the Y, U and V weights
// of one output.
const YUVMatrix kYUVMatrices[] = {
    { GPUTextureSource::kYUVMatrix709,
        { kY, 0.0f, 1.792741f, kY, -0.213249f, -0.532909f, kY, 2.112402f, 0.0f } },
    { GPUTextureSource::kYUVMatrix240M,
        { kY, 0.0f, 1.794107f, kY, -0.257984f, -0.542583f, kY, 2.078705f, 0.0f } },
    { GPUTextureSource::kYUVMatrixFCC,
        { kY, 0.0f, 1.59375f, kY, -0.377792f, -0.810381f, kY, 2.026339f, 0.0f } },
    { 0, { kY, 0.0f, 1.596027f, kY, -0.391762f, -0.812967f, kY, 2.017230f, 0.0f } },
};

uint32_t bitmapKeyFlags(const GPUBitmapFill& fill, uint32_t sourceFlags, const ColorTransform* transform)
{
    uint32_t flags = 0;
    // These bits go into the program key, so two fills that differ in one of them get different
    // programs. The uniforms set later have to follow the same choices.
    if (fill.projective())
        flags |= kProgramProjective;
    if (fill.uvt())
        flags |= kProgramPerVertexUVT;
    if (fill.repeat() == 1)
        flags |= kProgramRepeat;
    if (sourceFlags & GPUTextureSource::kSwapRedBlue)
        flags |= kProgramSwapRedBlue;
    if (sourceFlags & GPUTextureSource::kYUV)
        flags |= kProgramYUV;
    if (sourceFlags & GPUTextureSource::kYUVAlpha)
        flags |= kProgramYUVAlpha;
    if (sourceFlags & GPUTextureSource::kYUVFullRange)
        flags |= kProgramYUVFullRange;
    // An alpha-only transform sets both bits; setColorTransformUniforms makes the matching choice
    // and sends a single scale for it.
    if (transform)
        flags |= transform->isAlphaOnly() ? (kProgramColorTransform | kProgramAlphaOnlyTransform)
                                          : kProgramColorTransform;
    return flags;
}

} // namespace

void GPURenderer2D::setViewAndModel(const MATRIX* matrix, bool nineSlice)
{
    GPUTargetState* target = currentTarget();
    // The uniforms go to the bound program, so bindProgram has to run first; without a target or
    // program nothing is sent.
    GLSLProgram* program = m_currentProgram;
    if (!target || !program)
        return;
    const float f = float(m_antialiasFactor);
    const float w = float(target->fullRect.xmax - target->fullRect.xmin) * f;
    const float h = float(target->fullRect.ymax - target->fullRect.ymin) * f;
    // Scale in the first two values, offset in the last two, from anti-alias units to clip space.
    // A target 200 pixels wide with factor 4 gives w = 800: x = 0 maps to -1 and x = 800 to 800 *
    // 2 / 800 - 1 = 1. With m_flipY, y = 0 lands at +1 instead of -1.
    const float view[4] = { 2 / w, m_flipY ? -2 / h : 2 / h, -1, m_flipY ? 1.0f : -1.0f };
    program->setUniform4fv("u_viewTransform", view, 1);
    // A sliced draw gets its matrices from setNineSliceUniforms instead, so the model uniforms are
    // left untouched here.
    if (!nineSlice && matrix) {
        const Affine m = affineOf(*matrix);
        const float model[4] = { m.a, m.b, m.c, m.d };
        const float offset[4] = { m.tx, m.ty, 0.0f, 1.0f };
        program->setUniform4fv("u_modelTransform", model, 1);
        program->setUniform4fv("u_modelOffset", offset, 1);
    }
    program->setUniform1f("u_screenDepth", target->screenDepth);
}

void GPURenderer2D::setStrokeUniforms(const float model[6], uint32_t strokeKind, const GPULineStyle& line)
{
    const float a = model[0], b = model[1], c = model[2], d = model[3];
    const float f = float(m_antialiasFactor);
    const float det = a * d - b * c;
    // The inverse of the model's 2 x 2 part, in the same a, b, c, d order as the model uniform.
    const float normal[4] = { d / det, -b / det, -c / det, a / det };
    GLSLProgram* program = m_currentProgram;
    program->setUniform4fv("u_normalMatrix", normal, 1);
    float s;
    // s is the factor from line width to anti-alias units. Cases 2 and 4 measure along one axis of
    // the result, and case 6 ignores the matrix, so the stroke keeps its thickness however the
    // shape is scaled.
    switch (line.scaleFlags()) {
    case 2:
        s = a + c;
        break;
    case 4:
        s = d + b;
        break;
    case 6:
        s = f * 0.05f;
        break;
    default:
        // The length of the transformed vector (1, 1) divided by the square root of 2. A uniform
        // scale of 0.2 gives sqrt(0.08 * 2) * 0.5 = 0.2, and a pure rotation gives 1, so turning a
        // shape does not change its stroke.
        s = std::sqrt(((a + c) * (a + c) + (d + b) * (d + b)) * 2) * 0.5f;
        break;
    }
    if (strokeKind >= 3) {
        // Half a width in anti-alias units. The lower bound f * 0.5 is half a target pixel, so the
        // whole stroke stays at least one pixel wide.
        program->setUniform1f("u_halfStrokeWidth", std::max(s * line.width() * 0.5f, f * 0.5f));
        if (strokeKind == 4)
            program->setUniform1f("u_miterLimit", line.miterLimit());
    } else {
        // Kinds below 3 are drawn as GL lines, whose width is in target pixels; hence the division
        // by f.
        gl().glLineWidth(std::max(s * line.width() / f, 1.0f));
    }
}

bool GPURenderer2D::setupFill(const TransformState& state, const BlendStackView* blendStack,
    const NineSlice* nineSlice, uint32_t strokeKind, GPUFillStyle* fill, const GPULineStyle* line,
    int32_t blendMode, const MATRIX* nineSliceMapping)
{
    // blendStack may point into this object, so it lives in the function's outer scope until
    // effectiveBlendMode has read it.
    StateBlendStack stateStack;
    blendStack = blendStackOf(state, blendStack, stateStack);
    // 1. An empty scissor: success, and every draw does nothing.
    m_skipDraws = m_context->scissorEmpty();
    // True does not mean that a program is bound: on this path no uniform, texture or blend state
    // has been touched. Callers that issue GL draws themselves have to check m_skipDraws.
    if (m_skipDraws)
        return true;

    // 2. Mask content takes fills only, in the renderer's solid colour.
    if (m_drawingMask && strokeKind > 1)
        return false;
    // The coverage passes of a stencil fill write no colour either: they
    // draw like mask content, opaque, whatever the fill's alpha.
    const bool colourless = m_drawingMask || m_stencilMode == 1 || m_stencilMode == 2;
    GPUSolidFill maskFill;
    if (colourless) {
        // From here on the fill is a solid one, so a bitmap or gradient used as mask neither looks
        // up its texture nor builds a ramp.
        maskFill.setColour(m_solidFillColor);
        fill = &maskFill;
    }
    // This also guarantees the line that setStrokeUniforms dereferences in step 7.
    if (!fill || (strokeKind >= 2 && !line))
        return false;

    // 3. The colour transform, when it does anything.
    const ColorTransform* transform = state.colorTransform.flags != 0 ? &state.colorTransform : nullptr;

    // 4. The blend mode, and draws that would not show.
    int32_t mode = kBlendOpaque;
    if (!colourless) {
        // Opaque mode turns blending off, so anything that may let the background through is
        // raised to kBlendNormal below. A multiplier under 256 or a negative offset counts as such
        // even when the fill itself is opaque.
        const bool translucent = fill->transparent()
            || (transform && (transform->alphaMultiplier < 256 || transform->alphaOffset < 0));
        mode = effectiveBlendMode(blendStack, blendMode);
        if (translucent && mode == kBlendOpaque)
            mode = kBlendNormal;
        // The sum bounds the alpha a fully opaque pixel can reach: multiplier 128 with offset -128
        // gives 0, so nothing would show. False tells the caller that there is nothing to draw, as
        // it does for a failure.
        if (transform && mode == kBlendNormal && transform->alphaMultiplier + transform->alphaOffset < 1)
            return false;
    }

    // 5. The program key.
    const uint32_t kind = uint32_t(fill->kind() + 1) << 16;
    uint32_t flags = 0;
    uint32_t gradientType = 0;
    uint32_t solidColour = 0;
    GPUTextureSource* source = nullptr;
    switch (fill->kind()) {
    case GPUFillStyle::kGradient:
        gradientType = uint32_t(static_cast<GPUGradientFill*>(fill)->type());
        break;
    case GPUFillStyle::kBitmap: {
        auto* bitmap = static_cast<GPUBitmapFill*>(fill);
        source = fillTextureSource(*bitmap);
        if (!source)
            return false;
        // The transform becomes part of the key for bitmaps alone: solid fills apply it to the
        // colour below, and gradients pass it on to their ramp.
        flags = bitmapKeyFlags(*bitmap, source->flags(*this), transform);
        break;
    }
    case GPUFillStyle::kSolid:
        solidColour = static_cast<GPUSolidFill*>(fill)->colour();
        if (!colourless && transform)
            solidColour = transform->apply(solidColour);
        // Checked after the transform, which may have taken the alpha to 0. Other blend modes go
        // on, as this test covers kBlendNormal alone.
        if (mode == kBlendNormal && (solidColour >> 24) == 0)
            return false;
        break;
    }
    if (nineSlice)
        flags |= kProgramNineSlice;
    if (nineSliceMapping)
        flags |= kProgramNineSliceMapping;

    // 6. The program.
    GLSLProgram* program = programFor(programKey(kind, flags, mode, strokeKind, gradientType));
    if (!program)
        return false;
    bindProgram(program);

    // 7. Transforms, nine-slice and stroke uniforms.
    setViewAndModel(&state.matrix, nineSlice != nullptr);
    if (nineSlice)
        setNineSliceUniforms(*nineSlice, nineSliceMapping);
    float model[6];
    state.matrix.toFloats(model);
    // Sliced strokes turn their join and cap tangents as their normals.
    if (nineSlice && strokeKind >= 4)
        program->setUniform4fv("u_modelTransform", model, 1);
    // Needs the program bound above, since setStrokeUniforms uses m_currentProgram without a
    // check.
    if (strokeKind >= 2)
        setStrokeUniforms(model, strokeKind, *line);

    // 8. World mode: texture coordinates come from world positions.
    const bool world = nineSlice != nullptr || strokeKind > 1;

    // 9. The fill's own values.
    switch (fill->kind()) {
    case GPUFillStyle::kGradient:
        setupGradientFill(*static_cast<GPUGradientFill*>(fill), transform, model, world);
        break;
    case GPUFillStyle::kBitmap:
        if (!setupBitmapFill(*static_cast<GPUBitmapFill*>(fill), transform, model, world))
            return false;
        break;
    case GPUFillStyle::kSolid: {
        // Colour goes out premultiplied: 0x80ff0000 has k = 128 / 255 = 0.502 and becomes (0.502,
        // 0, 0, 0.502).
        const float k = float(solidColour >> 24) / 255.0f;
        const float colour[4] = { k * float((solidColour >> 16) & 0xff) / 255.0f,
            k * float((solidColour >> 8) & 0xff) / 255.0f, k * float(solidColour & 0xff) / 255.0f, k };
        program->setUniform4fv("u_solidColor", colour, 1);
        break;
    }
    }

    // 10. The blend state.
    applyBlendState(mode);
    return true;
}

bool GPURenderer2D::setupBitmapFill(
    GPUBitmapFill& fill, const ColorTransform* transform, const float model[6], bool world)
{
    // 1. The texture, its size and flags.
    GPUTextureSource* texture = fillTextureSource(fill);
    if (!texture)
        return false;
    if (transform)
        setColorTransformUniforms(*transform);
    // A movie bitmap learns its size when it is first bound (it is decoded
    // then): a texture matrix made without it would be cached wrong for
    // good. Nothing to sample stays nothing.
    if (texture->width() <= 0 || texture->height() <= 0) {
        if (!texture->bindTexture(*this, 0, 0, filterOf(fill)) || texture->width() <= 0
            || texture->height() <= 0)
            return false;
    }
    const int32_t width = std::max(texture->width(), 1);
    const int32_t height = std::max(texture->height(), 1);
    const uint32_t flags = texture->flags(*this);
    GLSLProgram* program = m_currentProgram;

    // 2. Projective and per-vertex fills carry their texture matrix.
    if (fill.projective() || fill.uvt()) {
        float m[16];
        // Worked on as a copy: scaling the fill's own matrix would shrink it once more at each
        // draw of a padded texture.
        std::copy(fill.matrix4(), fill.matrix4() + 16, m);
        if (flags & GPUTextureSource::kPadded)
            scaleToContent(m, *texture, width, height);
        program->setUniformMatrix4fv("u_textureMatrix", m, 1);
        return texture->bindTexture(*this, 0, 0, filterOf(fill));
    }

    // 3. The level-of-detail bias of mipmapped textures, about
    // log2(f) - log2(sqrt(q)).
    int32_t bias = 0;
    // The fill's matrix takes texels to fill space. It is used here for the scale and in step 5
    // for the texture coordinates.
    const float* fm = fill.matrix();
    if (flags & GPUTextureSource::kMipmapped) {
        const float a = model[0], b = model[1], c = model[2], d = model[3];
        const float p = (fm[0] * a + fm[2] * b) * (fm[0] * a + fm[2] * b);
        const float p2 = (a * fm[1] + b * fm[3]) * (a * fm[1] + b * fm[3]);
        const float r = (fm[0] * c + fm[2] * d) * (fm[0] * c + fm[2] * d);
        const float r2 = (fm[1] * c + fm[3] * d) * (fm[1] * c + fm[3] * d);
        // A squared scale: for a plain uniform scale s the cross terms are 0 and q = s * s.
        const float q = std::max(p, r2) + std::max(r, p2);
        const auto pattern = std::bit_cast<uint32_t>(q);
        const uint32_t e = pattern & 0x7f800000u;
        const uint32_t mt = pattern & 0x7fffffu;
        // Signed 32-bit with an arithmetic shift, the sum formed unsigned.
        const uint32_t sum = 0x3f800000u + (uint32_t(m_antialiasLog2) << 24) - e - mt;
        bias = int32_t(sum) >> 24;
    }

    // 4. YUV textures.
    if (flags & (GPUTextureSource::kYUV | GPUTextureSource::kYUVAlpha)) {
        const bool full = flags & GPUTextureSource::kYUVFullRange;
        program->setUniform3f("u_yuvoffset", full ? 0.0f : -0.0625f, -0.5f, -0.5f);
        for (const YUVMatrix& entry : kYUVMatrices) {
            // Entries whose flag the texture lacks are passed over; the break below makes sure
            // that one matrix is sent.
            if (entry.flag && !(flags & entry.flag))
                continue;
            float v[9];
            std::copy(entry.v, entry.v + 9, v);
            // Full-range luma needs no stretching, so its three weights become 1, in step with the
            // zero luma offset above. The chroma weights stay as they are.
            if (full)
                v[0] = v[3] = v[6] = 1.0f;
            program->setUniformMatrix3fv("u_yuvtorgb", v, 1);
            break;
        }
    }

    // 5. The texture matrix: cached outside world mode.
    float m[16];
    // A cached matrix is sent as it stands: it already holds any content scaling, and applying
    // that again would shrink the picture. World matrices contain the model, which may differ with
    // each draw, so they are neither read from the cache nor stored there.
    if (!world && fill.hasCachedMatrix()) {
        std::copy(fill.matrix4(), fill.matrix4() + 16, m);
    } else {
        // Maps the unit square of texture coordinates to fill space, so that its inverse takes
        // positions to 0..1. With 20 units per texel and a width of 64, g.a is 1280 and x = 640
        // gives 0.5.
        const Affine g { fm[0] * float(width), fm[1] * float(width), fm[2] * float(height),
            fm[3] * float(height), fm[4], fm[5] };
        inverseMat4(world ? compose(affineOf(model), g) : g, m);
        if (flags & GPUTextureSource::kPadded)
            scaleToContent(m, *texture, width, height);
        if (!world)
            fill.setCachedMatrix(m);
    }
    program->setUniformMatrix4fv("u_textureMatrix", m, 1);

    // 6. The texture.
    return texture->bindTexture(*this, 0, bias, filterOf(fill));
}

void GPURenderer2D::setupGradientFill(
    GPUGradientFill& fill, const ColorTransform* transform, const float model[6], bool world)
{
    GLSLProgram* program = m_currentProgram;
    // 1. The focal point.
    if (fill.type() == GPUGradientFill::kFocal) {
        const float r = fill.focalRatio();
        // Sent ready made, so that the shader need not work it out: a ratio of 0.5 gives 1 - 0.25
        // = 0.75.
        program->setUniform1f("u_focal", r);
        program->setUniform1f("u_focalDenom", 1 - r * r);
    }
    // 2. The texture matrix, with the degenerate scales made invertible.
    Affine g = affineOf(fill.gradientMatrix());
    if (world)
        g = compose(affineOf(model), g);
    // A flat matrix would make inverseMat4 return the identity and lose the gradient's placement.
    // A linear gradient varies along x alone, so d can be any nonzero value; a radial one gets a
    // tiny radius, which puts nearly every point far beyond its edge.
    if (g.b == 0 || g.c == 0) {
        if (fill.type() == GPUGradientFill::kLinear && g.d == 0)
            g.d = 1;
        if (fill.type() == GPUGradientFill::kRadial) {
            if (g.a == 0)
                g.a = 1e-6f;
            if (g.d == 0)
                g.d = 1e-6f;
        }
    }
    float m[16];
    inverseMat4(g, m);
    program->setUniformMatrix4fv("u_textureMatrix", m, 1);
    // 3. The ramp.
    GPUGradientRamp* ramp = gradientRamp(GradientRecord::of(fill), transform);
    if (!ramp->bindTexture(*this, 0, 0, GPUTextureSource::kFilterSmooth))
        return;
    // 4. The spread.
    const GLint wrap = fill.spread() == GPUGradientFill::kRepeat ? GL_REPEAT
        : fill.spread() == GPUGradientFill::kReflect             ? GL_MIRRORED_REPEAT
                                                                 : GL_CLAMP_TO_EDGE;
    // glTexParameteri acts on the texture bound at that moment, so this has to follow the ramp's
    // bindTexture. The mode is kept by the texture and not by the program, so each draw sets its
    // own.
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void GPURenderer2D::setColorTransformUniforms(const ColorTransform& t)
{
    GLSLProgram* program = m_currentProgram;
    if (!program)
        return;
    // Has to agree with the key flags: a program built for the alpha-only case is given
    // u_alpha_scale, the others the two vectors below.
    if (t.flags != 0 && t.isAlphaOnly()) {
        program->setUniform1f("u_alpha_scale", float(t.alphaMultiplier) / 256.0f);
        return;
    }
    float scale[4] = { 1, 1, 1, 1 };
    float bias[4] = { 0, 0, 0, 0 };
    if (t.flags != 0) {
        const int16_t multipliers[4]
            = { t.redMultiplier, t.greenMultiplier, t.blueMultiplier, t.alphaMultiplier };
        const int16_t offsets[4] = { t.redOffset, t.greenOffset, t.blueOffset, t.alphaOffset };
        // Multipliers are fixed point with 256 as one: 128 gives a scale of 0.5, and an offset of
        // 64 a bias of 0.25. With flags at 0 the identity values above are sent.
        for (int i = 0; i < 4; ++i) {
            scale[i] = float(multipliers[i]) / 256.0f;
            bias[i] = float(offsets[i]) / 256.0f;
        }
    }
    program->setUniform4fv("u_ct_scale", scale, 1);
    program->setUniform4fv("u_ct_bias", bias, 1);
}

void GPURenderer2D::setNineSliceUniforms(const NineSlice& n, const MATRIX* mapping)
{
    GLSLProgram* program = m_currentProgram;
    if (!program)
        return;
    const float inner[4]
        = { float(n.inner.xmin), float(n.inner.ymin), float(n.inner.xmax), float(n.inner.ymax) };
    program->setUniform4fv("s9_inner", inner, 1);
    float slices[9 * 16];
    // The nine matrices lie back to back, 16 floats each, because one call uploads them as an
    // array; slice i starts at i * 16.
    for (int i = 0; i < 9; ++i)
        toMat4(affineOf(n.slices[i]), slices + i * 16);
    program->setUniformMatrix4fv("s9_slice", slices, 9);
    float m[16];
    toMat4(affineOf(n.toRoot), m);
    program->setUniformMatrix4fv("s9_toRoot", m, 1);
    toMat4(affineOf(n.composite), m);
    program->setUniformMatrix4fv("s9_composite", m, 1);
    // Goes with kProgramNineSliceMapping, which setupFill sets under the same condition.
    if (mapping) {
        toMat4(affineOf(*mapping), m);
        program->setUniformMatrix4fv("s9_mapping", m, 1);
    }
}

// --- Texture copies ---------------------------------------------------------------------------

bool GPURenderer2D::drawTextureWith(uint32_t kind, GPUTextureSource* texture, const SRECT& s, const SRECT& r,
    const TransformState* state, const BlendStackView* blendStack, int32_t blendMode)
{
    // 1. An empty scissor.
    m_skipDraws = m_context->scissorEmpty();
    if (m_skipDraws)
        return true;
    GPUTargetState* target = currentTarget();
    if (!texture || !target)
        return false;

    // 2. Colour transform and blend mode from the state.
    uint32_t flags = 0;
    int32_t mode = blendMode;
    // Without a state there is no colour transform and the blend mode is taken as given, with no
    // stack consulted.
    if (state) {
        const ColorTransform& t = state->colorTransform;
        if (t.flags != 0)
            flags = t.isAlphaOnly() ? (kProgramColorTransform | kProgramAlphaOnlyTransform)
                                    : kProgramColorTransform;
        StateBlendStack stateStack;
        mode = effectiveBlendMode(blendStackOf(*state, blendStack, stateStack), blendMode);
    }

    // 3. The program.
    GLSLProgram* program = programFor(programKey(kind, flags, mode));
    if (!program)
        return false;
    bindProgram(program);

    // 4. Source rectangle to texture coordinates.
    const int32_t width = std::max(texture->width(), 1);
    const int32_t height = std::max(texture->height(), 1);
    const float tw = float(width);
    const float th = float(height);
    float m[16];
    // Takes the unit quad to the source rectangle. Columns 16 to 48 of a texture 64 wide give m[0]
    // = 0.5 and m[12] = 0.25, so 0..1 becomes 0.25..0.75.
    toMat4(Affine {}, m);
    m[0] = float(s.xmax - s.xmin) / tw;
    m[5] = float(s.ymax - s.ymin) / th;
    m[12] = float(s.xmin) / tw;
    m[13] = float(s.ymin) / th;
    if (m_flipY) {
        // Rows now count down from the top of the content, not of the padded texture: m[13] comes
        // to (content height - ymin) / th. With th = 128, content height 100 and rows 10 to 30, v
        // runs from 90 / 128 down to 70 / 128.
        m[5] = -m[5];
        m[13] = 1 - float(s.ymin) / th - (th - float(texture->contentHeight())) / th;
    }
    if (kind == kProgramTextureRectOffset && (texture->flags(*this) & GPUTextureSource::kPadded)) {
        // To the content as scaleToContent takes it.
        const float sx = float(texture->contentWidth()) / tw;
        const float sy = float(texture->contentHeight()) / th;
        // Scaling these four elements is enough, as the matrix has no rotation or skew.
        m[0] *= sx;
        m[12] *= sx;
        m[5] *= sy;
        m[13] *= sy;
    }
    program->setUniformMatrix4fv("u_textureMatrix", m, 1);

    // 5. Target pixels, no anti-alias factor.
    const float wt = float(target->getWidth());
    const float ht = float(target->getHeight());
    const float view[4] = { 2 / wt, m_flipY ? -2 / ht : 2 / ht, -1, m_flipY ? 1.0f : -1.0f };
    // Stretches the unit quad over the destination: a corner at 1 lands on xmax, one at 0 on xmin.
    const float model[4] = { float(r.xmax - r.xmin), 0, 0, float(r.ymax - r.ymin) };
    const float offset[4] = { float(r.xmin), float(r.ymin), 0.0f, 1.0f };
    program->setUniform4fv("u_viewTransform", view, 1);
    program->setUniform4fv("u_modelTransform", model, 1);
    program->setUniform4fv("u_modelOffset", offset, 1);
    program->setUniform1f("u_screenDepth", target->screenDepth);

    // 6. Blend state, colour transform, texture; the caller draws the unit quad.
    applyBlendState(mode);
    // Flags are nonzero just when a state was given, so the dereference below needs no test of its
    // own.
    if (flags)
        setColorTransformUniforms(state->colorTransform);
    return texture->bindTexture(*this, 0, 0, GPUTextureSource::kFilterNearest);
}

bool GPURenderer2D::drawTexture(GPUTextureSource* texture, const SRECT& source, const SRECT& destination,
    const TransformState* state, const BlendStackView* blendStack, int32_t blendMode)
{
    return drawTextureWith(kProgramTextureRect, texture, source, destination, state, blendStack, blendMode);
}

bool GPURenderer2D::drawTextureOffset(GPUTextureSource* texture, const SRECT& source,
    const SRECT& destination, const TransformState* state, const BlendStackView* blendStack,
    int32_t blendMode)
{
    return drawTextureWith(
        kProgramTextureRectOffset, texture, source, destination, state, blendStack, blendMode);
}

bool GPURenderer2D::drawTextureSource(
    GPUTextureSource* holder, const SRECT& source, const SRECT& destination, const TransformState* state)
{
    // Tested ahead of the holder, so that a fully clipped draw reports success even when there is
    // no texture to draw.
    m_skipDraws = m_context->scissorEmpty();
    if (m_skipDraws)
        return true;
    GPUTextureSource* texture = holder ? holder->heldTexture() : nullptr;
    if (!texture)
        return false;
    return drawTexture(texture, source, destination, state, nullptr, kBlendNormal);
}

bool GPURenderer2D::setupGlyphProgram(const TransformState& state, GPUTextureSource* glyphTexture)
{
    m_skipDraws = m_context->scissorEmpty();
    if (m_skipDraws)
        return true;
    if (!glyphTexture)
        return false;
    // The blend mode comes from setGlyphBlendStack, which therefore has to run before this; the
    // same mode selects the blend state at the end.
    GLSLProgram* program = programFor(programKey(kProgramGlyphs, 0, m_glyphBlendMode));
    if (!program)
        return false;
    bindProgram(program);
    setViewAndModel(&state.matrix, false);
    // Texel coordinates to 0..1: the bitmap set-up of an identity fill.
    GPUBitmapFill fill;
    fill.setTextureSource(glyphTexture);
    fill.setTransparent(true);
    // The model is already in the uniforms set above. Texture coordinates depend on glyph
    // positions before that transform, so the bitmap set-up gets an identity and world mode off.
    const float identity[6] = { 1, 0, 0, 1, 0, 0 };
    if (!setupBitmapFill(fill, nullptr, identity, false))
        return false;
    applyBlendState(m_glyphBlendMode);
    return true;
}

// --- Composite draws ------------------------------------------------------------------------

void GPURenderer2D::fillSolidRect(const SRECT& rect, uint32_t colour)
{
    if (rect.isEmpty())
        return;
    // Opaque, so that blend mode 0 stays and the colour replaces the pixels.
    GPUSolidFill fill;
    fill.setColour(colour);
    fill.setTransparent(false);
    TransformState state;
    if (!setupFill(state, nullptr, nullptr, 0, &fill, nullptr, kBlendOpaque, nullptr))
        return;
    // setupFill's view transform works in anti-alias units, so the pixel rectangle is scaled up:
    // with factor 4, pixel 10 becomes 40.
    const float f = float(m_antialiasFactor);
    fillRect(float(rect.xmin) * f, float(rect.ymin) * f, float(rect.xmax) * f, float(rect.ymax) * f);
}

bool GPURenderer2D::drawTextureQuad(
    GPUTextureSource* texture, const TransformState& state, int32_t scale, bool flip, bool smooth)
{
    if (!texture)
        return false;
    const uint32_t flags = texture->flags(*this);
    GPUBitmapFill fill;
    fill.setTextureSource(texture);
    fill.setSmoothing(smooth);
    // Decides between overwriting and blending: setupFill raises the opaque mode passed below to
    // kBlendNormal for a translucent texture.
    fill.setTransparent((flags & GPUTextureSource::kTranslucent) != 0);
    const float n = float(scale);
    // n units per texel, the content's rows counted from its own top when
    // flipped. A padded texture is sampled texel for texel as well: the
    // bitmap set-up's pull of padded coordinates half a texel inside the
    // content would stretch the quad by that half texel across its size
    // (a cached surface's far edges drawn half a pixel out), so the quad
    // hands the set-up its exact texture matrix.
    const float w = float(std::max(texture->width(), 1));
    const float h = float(std::max(texture->height(), 1));
    // Flipping negates the y scale and moves the origin to the content's far end. With n = 20 and
    // 50 rows of content, ty is 1000: y = 0 meets row 50 and y = 1000 row 0.
    const float d = flip ? -n : n;
    const float ty = flip ? n * float(texture->contentHeight()) : 0;
    fill.setMatrix(n, 0, 0, d, 0, ty);
    float exact[16];
    inverseMat4({ n * w, 0, 0, d * h, 0, ty }, exact);
    // setupBitmapFill uses this matrix because the draw has neither slices nor a stroke and so is
    // not in world mode. For the flipped example in a texture 64 high, y = 0 gives 1000 / 1280 =
    // 50 / 64, the edge of the content without further scaling.
    fill.setCachedMatrix(exact);
    if (!setupFill(state, nullptr, nullptr, 0, &fill, nullptr, kBlendOpaque, nullptr))
        return false;
    // The quad covers the content alone, leaving out any padding on the right and at the end of
    // the rows. A clipped draw still counts as success.
    if (!m_skipDraws)
        fillRect(0, 0, n * float(texture->contentWidth()), n * float(texture->contentHeight()));
    return true;
}

bool GPURenderer2D::drawTexturedPolygon(GPUTextureSource* texture, const TransformState& state, int32_t count,
    const float* points, const float textureMatrix[16])
{
    constexpr int32_t kMaxPoints = 16;
    // The upper bound protects the fixed array below, and fewer than three points make no
    // triangle.
    if (!texture || !points || !textureMatrix || count < 3 || count > kMaxPoints)
        return false;
    GPUBitmapFill fill;
    fill.setTextureSource(texture);
    fill.setSmoothing(true);
    fill.setMatrix(textureMatrix);
    fill.setCachedMatrix(textureMatrix);
    fill.setTransparent((texture->flags(*this) & GPUTextureSource::kTranslucent) != 0);
    TransformState untransformed = state;
    // The points are taken as already placed in anti-alias units, so the matrix is replaced in a
    // copy, while the state's colour transform and blend groups still apply.
    untransformed.matrix = MATRIX::identity();
    if (!setupFill(untransformed, nullptr, nullptr, 0, &fill, nullptr, kBlendOpaque, nullptr))
        return false;
    if (m_skipDraws)
        return true;
    float fan[kMaxPoints * 2];
    // Each input point takes four floats, of which the first two are its position; texture
    // coordinates come from the matrix. Point 2, for example, is read from indices 8 and 9.
    for (int32_t i = 0; i < count; ++i) {
        fan[i * 2] = points[i * 4];
        fan[i * 2 + 1] = points[i * 4 + 1];
    }
    setAttribute(kAttributePosition, fan, 2, GL_FLOAT, false, 0);
    // Clears that are still held back have to reach GL before the polygon, or they would come
    // after it and wipe it out. This draw calls GL directly, so it flushes them itself.
    flushPendingClears();
    gl().glDrawArrays(GL_TRIANGLE_FAN, 0, count);
    return true;
}
