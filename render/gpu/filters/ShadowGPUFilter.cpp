// render/gpu/filters/ShadowGPUFilter.cpp: the shadow family. Pass 0 keeps
// the object in the first filter target; pass 1 turns the image into its
// alpha (inverted for inner effects); the alpha is halved and blurred; the
// final two-input pass reads the blurred alpha shifted by the offset (both
// ways and subtracted for bevels), makes it the effect colour and
// composites it with the object.
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/glsl/GLSLProgram.h"
#include "render/gpu/filters/FilterKinds.h"
#include "render/gpu/filters/FilterSnippets.h"
#include "render/gpu/filters/GPUFilters.h"
#include "render/gpu/renderer/GPUGradientRamp.h"
#include "render/gpu/renderer/GPURenderer2D.h"

#include <algorithm>
#include <cmath>

namespace {

// Plans and sets up the passes that draw a drop shadow, glow, bevel or gradient effect. planPasses
// comes first: it fixes the offset, blur plan and margins that the later methods read. setupPass
// must then go through the passes in index order, because it takes the last pass's output as
// running, counts the halvings down and keeps the object's rectangle from pass 0 for the final
// pass. Passes are found by index at the start and by distance from passCount at the end, so the
// number of halvings between them can vary. A gradient ramp bound for the final pass is held until
// afterPass.
constexpr int32_t kRampUnit = 2;

// SRECT lists both x edges before both y edges, while the amounts come as left, top, right,
// bottom, the order of m_margins. Growing { 0, 30, 0, 20 } by 5, 1, 2, 3 gives { -5, 32, -1, 23 }.
SRECT grown(const SRECT& r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return SRECT { r.xmin - left, r.xmax + right, r.ymin - top, r.ymax + bottom };
}

// A colour 0xAARRGGBB premultiplied, each channel / 255.
void premultipliedColour(uint32_t c, float out[4])
{
    // Alpha comes first because the three colour channels are multiplied by it. 0x80FF0000 gives
    // 128 / 255 = 0.502 for both alpha and red, and 0 for green and blue.
    const float a = float(c >> 24) / 255.0f;
    out[0] = float((c >> 16) & 0xff) / 255.0f * a;
    out[1] = float((c >> 8) & 0xff) / 255.0f * a;
    out[2] = float(c & 0xff) / 255.0f * a;
    out[3] = a;
}

// Rounds up so that a margin ending inside a pixel still gets the whole of it: 2.25 becomes 3.
int32_t ceilInt(float v)
{
    return filterPixel(std::ceil(v));
}

} // namespace

// Packs the filter type from bit 16 up and the flags from bit 24 up; setupPass adds the pass's own
// constant below them. Each flag is tested for truth, so any nonzero byte sets just its own bit:
// showObject with inner adds 0x5000000.
uint32_t ShadowGPUFilter::kindBits() const
{
    const SDropShadowFilter& f = record();
    return uint32_t(m_filter.filterType()) * 0x10000u + (f.showObject ? 0x1000000u : 0u)
        + (f.knockout ? 0x2000000u : 0u) + (f.inner ? 0x4000000u : 0u) + (f.twoSided ? 0x8000000u : 0u)
        + (f.full ? 0x10000000u : 0u);
}

int32_t ShadowGPUFilter::planPasses(const SRECT& running, const FilterPlacement& placement)
{
    const SDropShadowFilter& f = record();
    // 1. The offset, rounded half up in double precision from single-
    // precision angle and distance.
    const float angle = float(std::isfinite(f.angle) ? f.angle : 0.0);
    // An infinite or NaN distance counts as 0, as the angle does above, so neither can turn the
    // offset and the margins into NaN.
    const float distance = float(std::isfinite(f.distance) ? f.distance : 0.0);
    const float dx = m_scaleX * distance;
    const float dy = m_scaleY * distance;
    // Distance 4 at 45 degrees and scale 1 gives 4 x 0.7071 + 0.5 = 3.33, which floor makes 3 on
    // both axes.
    m_offsetX = float(std::floor(std::cos(double(angle)) * double(dx) + 0.5));
    m_offsetY = float(std::floor(std::sin(double(angle)) * double(dy) + 0.5));
    m_offsetX = float(filterPixel(m_offsetX));
    m_offsetY = float(filterPixel(m_offsetY));
    // The sign changes after rounding, so a flipped offset keeps its length: 2.5 becomes 3 and
    // then -3, where rounding -2.5 would give -2.
    if (m_renderer.getFlipY())
        m_offsetY = -m_offsetY;
    // 2. The input and object sizes; nothing to do if either is empty.
    m_plan = BlurPlan {};
    m_plan.inputWidth = placement.x1 - placement.x0;
    m_plan.inputHeight = placement.y1 - placement.y0;
    m_objectWidth = float(running.xmax - running.xmin);
    m_objectHeight = float(running.ymax - running.ymin);
    // Cleared before the early return, so an empty input leaves no margins from an earlier plan.
    // The one-sided branch below also relies on it for the sides it does not set.
    std::fill(m_margins, m_margins + 4, 0.0f);
    if (m_plan.inputWidth == 0 || m_plan.inputHeight == 0 || m_objectWidth == 0 || m_objectHeight == 0)
        return 0;
    // 3. Plan the blur on each axis.
    m_plan.x = planBlurAxis(blurRadius(f.blurX, m_scaleX, f.quality), m_objectWidth);
    m_plan.y = planBlurAxis(blurRadius(f.blurY, m_scaleY, f.quality), m_objectHeight);
    m_downLeftX = m_plan.x.down;
    m_downLeftY = m_plan.y.down;
    // Five passes are fixed: object, alpha, two blur passes and the final one. The halvings come
    // on top, as many as the axis that needs more of them, so 2 in x and 0 in y make 7.
    m_plan.passCount = std::max(m_plan.x.down, m_plan.y.down) + 5;
    // 4. How far the effect reaches beyond the object.
    const float cx = std::ceil(m_plan.x.radius);
    const float cy = std::ceil(m_plan.y.radius);
    if (f.twoSided) {
        m_margins[0] = m_margins[2] = cx + std::fabs(m_offsetX);
        m_margins[1] = m_margins[3] = cy + std::fabs(m_offsetY);
    } else {
        // A one-sided effect widens only the sides that its shifted blur crosses. Radius 2 with
        // offset 3 leaves the left margin at 0, since 3 - 2 is not below 0, and makes the right
        // one 2 + 3 = 5.
        if (m_offsetX - m_plan.x.radius < 0)
            m_margins[0] = cx - m_offsetX;
        if (m_offsetY - m_plan.y.radius < 0)
            m_margins[1] = cy - m_offsetY;
        if (m_plan.x.radius + m_offsetX > 0)
            m_margins[2] = cx + m_offsetX;
        if (m_plan.y.radius + m_offsetY > 0)
            m_margins[3] = cy + m_offsetY;
    }
    return m_plan.passCount;
}

void ShadowGPUFilter::setupPass(int32_t index, const SRECT& running, const SRECT&, FilterPass& pass)
{
    const SDropShadowFilter& f = record();
    const int32_t type = m_filter.filterType();
    const uint32_t v = kindBits();
    // An inner effect works on inverted alpha, where the area outside the object counts as full,
    // so the frames around it are cleared to 1 instead of 0. Gradient glow keeps 0 even when it is
    // inner.
    const float innerColour = f.inner && type != kGradientGlowFilter ? 1.0f : 0.0f;
    const float w = float(running.xmax - running.xmin);
    const float h = float(running.ymax - running.ymin);
    const FilterRectF whole { float(running.xmin), float(running.ymin), float(running.xmax),
        float(running.ymax) };
    const int32_t fromEnd = m_plan.passCount - index;
    const auto frameClear = [&] { std::fill(pass.clearColor, pass.clearColor + 4, innerColour); };

    if (index == 0) {
        // The object into the first filter target, with a transparent
        // border the final pass's clamped reads find outside it.
        pass.kind = v + kShadowObjectPass;
        pass.source = whole;
        pass.flags |= FilterPass::kClear | FilterPass::kClearFrame | FilterPass::kIntoObjectTarget;
        pass.destination = { 1, 1, w + 1, h + 1 };
        // Kept for the final pass, which by then has only the blurred alpha's rectangle in
        // running. A 30 x 20 object lies at 1 to 31 and 1 to 21 in an output of 32 x 22.
        m_objectRect = roundedRect(pass.destination);
        pass.output = orderedFilterRect({ 0, filterPixel(w) + 2, 0, filterPixel(h) + 2 });
        pass.innerClear = orderedFilterRect(roundedRect(pass.destination));
        pass.outerClear = grown(pass.output, ceilInt(m_margins[0]), ceilInt(m_margins[1]),
            ceilInt(m_margins[2]), ceilInt(m_margins[3]));
        return;
    }
    if (index == 1) {
        pass.kind = v + kShadowAlphaPass;
        // Takes off the one-pixel border that pass 0 put around the object, so the alpha has the
        // object's own size again.
        pass.source = { whole.x0 + 1, whole.y0 + 1, whole.x1 - 1, whole.y1 - 1 };
        pass.destination = { 0, 0, pass.source.x1 - pass.source.x0, pass.source.y1 - pass.source.y0 };
        pass.output = roundedRect(pass.destination);
        // Without halvings this is the last pass before the blur, so the frame its taps read into
        // is added here. Otherwise the last halving adds it.
        if (m_plan.x.down == 0 && m_plan.y.down == 0) {
            frameFilterOutput(pass);
            pass.outerClear = grown(pass.outerClear, ceilInt(m_margins[0] / m_plan.x.factor),
                ceilInt(m_margins[1] / m_plan.y.factor), ceilInt(m_margins[2] / m_plan.x.factor),
                ceilInt(m_margins[3] / m_plan.y.factor));
            frameClear();
        }
        return;
    }
    if (fromEnd > 3) {
        pass.kind = v + kShadowHalvePass;
        planHalvingPass(pass, running, m_downLeftX, m_downLeftY);
        // The counts set by planPasses have run down to 0 on both axes, so this is the last
        // halving and its output gets the frame.
        if (m_downLeftX == 0 && m_downLeftY == 0) {
            frameFilterOutput(pass);
            frameClear();
        }
        return;
    }
    pass.sampling = 1;
    if (fromEnd == 3) {
        pass.kind = (v + kShadowTapsPass) | (uint32_t(m_plan.x.taps) << 28);
        // The first blur pass writes a smaller rectangle than it was given, which leaves its taps
        // a strip of framed pixels to read on each side.
        pass.source = { whole.x0 + kShadowInset, whole.y0 + kShadowInset, whole.x1 - kShadowInset,
            whole.y1 - kShadowInset };
        pass.destination = pass.source;
        pass.output = roundedRect(pass.destination);
        pass.flags |= FilterPass::kClear | FilterPass::kClearFrame;
        setFrameClears(pass);
        pass.outerClear = grown(pass.output, int32_t(kShadowInset), int32_t(kShadowInset),
            int32_t(kShadowInset), int32_t(kShadowInset));
        frameClear();
        return;
    }
    if (fromEnd == 2) {
        pass.kind = (v + kShadowTapsPass) | (uint32_t(m_plan.y.taps) << 28);
        pass.source = whole;
        pass.destination = whole;
        pass.output = roundedRect(pass.destination);
        pass.flags |= FilterPass::kClear | FilterPass::kClearFrame;
        setFrameClears(pass);
        frameClear();
        return;
    }
    // The final pass: the blurred alpha around the object, the object image
    // laid under the same destination.
    pass.kind = v + kShadowFinalPass;
    pass.flags |= FilterPass::kTwoInputs;
    m_blurredRect = whole;
    const float* m = m_margins;
    // The blurred alpha is smaller than the object by the plan's factor, so the margins are
    // divided by it here but used whole for the object and the destination. A margin of 12 with
    // factor 4 moves this edge by 3 and the object's by 12.
    pass.source = { whole.x0 + kShadowInset - m[0] / m_plan.x.factor,
        whole.y0 + kShadowInset - m[1] / m_plan.y.factor, whole.x1 - kShadowInset + m[2] / m_plan.x.factor,
        whole.y1 - kShadowInset + m[3] / m_plan.y.factor };
    pass.second = { float(m_objectRect.xmin) - m[0], float(m_objectRect.ymin) - m[1],
        float(m_objectRect.xmax) + m[2], float(m_objectRect.ymax) + m[3] };
    pass.destination = { 0, 0, m[0] + float(m_objectRect.xmax - m_objectRect.xmin) + m[2],
        m[1] + float(m_objectRect.ymax - m_objectRect.ymin) + m[3] };
    pass.output = roundedRect(pass.destination);
    pass.stepX = -m[0];
    pass.stepY = -m[1];
}

void ShadowGPUFilter::appendFilterCode(int32_t index, const FilterPass&, GLSLProgramBuilder& builder)
{
    const SDropShadowFilter& f = record();
    const int32_t fromEnd = m_plan.passCount - index;
    // The object pass and the halvings add no code of their own.
    if (index == 0)
        return;
    if (index == 1) {
        appendShadowAlphaPiece(builder, m_filter.filterType(), f.inner != 0);
        return;
    }
    if (fromEnd == 3 || fromEnd == 2) {
        appendBlurTapsPiece(builder, fromEnd == 3 ? m_plan.x.taps : m_plan.y.taps);
        return;
    }
    if (fromEnd == 1) {
        ShadowShape shape;
        shape.type = m_filter.filterType();
        shape.inner = f.inner != 0;
        shape.knockout = f.knockout != 0;
        shape.showObject = f.showObject != 0;
        shape.twoSided = f.twoSided != 0;
        shape.full = f.full != 0;
        appendShadowFinalPiece(builder, shape);
    }
}

void ShadowGPUFilter::bindFilterUniforms(
    int32_t index, const FilterPass&, GLSLProgram& program, float, float, float texelWidth, float texelHeight)
{
    SDropShadowFilter& f = record();
    const int32_t fromEnd = m_plan.passCount - index;
    if (index < 2)
        return;
    if (fromEnd == 3) {
        bindBlurTaps(program, m_plan.x, false, f.quality, texelWidth);
        return;
    }
    if (fromEnd == 2) {
        bindBlurTaps(program, m_plan.y, true, f.quality, texelHeight);
        return;
    }
    if (fromEnd != 1)
        return;
    // Negated because a shadow moved to the right reads its alpha further left. The offset is in
    // full-size pixels, so the factor turns it into texels of the shrunken alpha: 8 with factor 4
    // is 2 texels.
    program.setUniform2f("dropShadowOffset", -m_offsetX / m_plan.x.factor * texelWidth,
        -m_offsetY / m_plan.y.factor * texelHeight);
    program.setUniform2f(
        "minDropShadowBounds", m_blurredRect.x0 * texelWidth, m_blurredRect.y0 * texelHeight);
    program.setUniform2f(
        "maxDropShadowBounds", m_blurredRect.x1 * texelWidth, m_blurredRect.y1 * texelHeight);
    program.setUniform1f("strength", float(f.strength) / 256.0f);
    float colour[4];
    premultipliedColour(f.color, colour);
    program.setUniform4fv("constColor0", colour, 1);
    premultipliedColour(f.secondColor, colour);
    program.setUniform4fv("constColor1", colour, 1);
    const int32_t type = m_filter.filterType();
    if (type != kGradientGlowFilter && type != kGradientBevelFilter)
        return;
    auto& g = static_cast<SGradientFilter&>(m_filter);
    // The stop is written into the filter's own record, so the change outlasts this pass and
    // gradientCount reads 1 afterwards.
    if (g.gradientCount == 0) {
        // No colours: one transparent stop.
        g.gradientCount = 1;
        g.ratios[0] = 255;
        g.gradientColors[0] = 0;
    }
    GradientRecord ramp;
    ramp.count = std::min<int32_t>(g.gradientCount, GradientRecord::kMaxStops);
    // FNV-1a steps, taken over a whole ratio or colour at a time, in stop order. The unsigned
    // product wraps around by design.
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < ramp.count; ++i) {
        ramp.ratios[i] = g.ratios[i];
        ramp.colours[i] = g.gradientColors[i];
        hash = (hash ^ g.ratios[i]) * 16777619u;
        hash = (hash ^ g.gradientColors[i]) * 16777619u;
    }
    ramp.hash = hash;
    m_ramp = m_renderer.gradientRamp(ramp, nullptr);
    if (m_ramp && m_ramp->bindTexture(m_renderer, kRampUnit, 0, GPUTextureSource::kFilterSmooth)) {
        // glTexParameteri acts on the active unit's texture, so both calls come before the switch
        // back to unit 0. Clamping keeps reads at one end of the ramp from mixing in the other.
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl().glActiveTexture(GL_TEXTURE0);
    }
}

void ShadowGPUFilter::afterPass(int32_t index)
{
    if (m_plan.passCount - index == 1 && m_ramp) {
        m_ramp->unbindTexture(m_renderer, kRampUnit);
        gl().glActiveTexture(GL_TEXTURE0);
        // Cleared so that a later run without a ramp does not unbind this one again.
        m_ramp = nullptr;
    }
}
