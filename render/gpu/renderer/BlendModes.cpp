// render/gpu/renderer/BlendModes.cpp
#include "render/gpu/renderer/BlendModes.h"

#include "render/3d/glsl/GLSLProgramBuilder.h"

#include <iterator>

namespace {

using FetchForm = RendererDeviceCaps::FramebufferFetch;

// Rows for modes 1 to 14; the alpha equation is always add.
const FixedBlendState kFixedStates[] = {
    { GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1 }, // normal
    { GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1 }, // layer
    { GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 2 }, // multiply
    { GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_FUNC_ADD, 3 }, // screen
    { GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_FUNC_ADD, 3 }, // lighten
    { GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 2 }, // darken
    { GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD,
        5 }, // difference
    { GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_FUNC_ADD, 3 }, // add
    { GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, 4 }, // subtract
    { GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD,
        6 }, // invert
    { GL_ZERO, GL_SRC_ALPHA, GL_ZERO, GL_SRC_ALPHA, GL_FUNC_ADD, 8 }, // alpha
    { GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 7 }, // erase
    { GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 2 }, // overlay
    { GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1 }, // hardlight
};
// The keys of the real rows start at 1, so key 0 differs from all of them and a change to or from
// this row is noticed. With every factor zero, blending with it would write zero.
const FixedBlendState kOutOfRange = { GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO, GL_FUNC_ADD, 0 };

// Shader bodies of modes 1 to 14 over the destination colour; every colour
// is premultiplied. Overlay selects per channel by the destination,
// hardlight by the source.
const char* const kFetchBodies[] = {
    "float a = 1.0 - cur_color.a;\ncur_color = gl_LastFragColor * a + cur_color;\n",
    "float a = 1.0 - cur_color.a;\ncur_color = gl_LastFragColor * a + cur_color;\n",
    "float sa = 1.0 - cur_color.a;\nfloat da = 1.0 - gl_LastFragColor.a;\ncur_color = sa * gl_LastFragColor "
    "+ (da "
    "+ gl_LastFragColor) * cur_color;\n",
    "cur_color = ( gl_LastFragColor + cur_color ) - ( gl_LastFragColor * cur_color );\n",
    "vec4 t = gl_LastFragColor + cur_color;\nvec4 k1 = t - gl_LastFragColor * cur_color.a;\nvec4 k0 = t - "
    "cur_color * gl_LastFragColor.a;\nk0.a = k1.a;\ncur_color = max(k0,k1);\n",
    "vec4 t = gl_LastFragColor + cur_color;\nvec4 k1 = t - gl_LastFragColor * cur_color.a;\nvec4 k0 = t - "
    "cur_color * gl_LastFragColor.a;\nk0.a = k1.a;\ncur_color = min(k0,k1);\n",
    "vec4 k1 = cur_color * gl_LastFragColor.a;\nvec4 k0 = gl_LastFragColor * cur_color.a;\nvec4 t = "
    "min(k0,k1);\nt.a = k1.a;\nt.rgb += t.rgb;\ncur_color = gl_LastFragColor + cur_color - t;\n",
    "cur_color += gl_LastFragColor;\n",
    "cur_color.rgb = gl_LastFragColor.rgb - cur_color.rgb;\ncur_color.a += gl_LastFragColor.a;\n",
    "{\n    vec4 tf = gl_LastFragColor * cur_color.a;\n    tf.rgb += tf.rgb;\n    cur_color = "
    "gl_LastFragColor + "
    "cur_color.a - tf;\n}\n",
    "cur_color = gl_LastFragColor * cur_color.a;\n",
    "cur_color = gl_LastFragColor * ( 1.0 - cur_color.a );\n",
    "vec4 k0 = (1.0 - cur_color.a)*gl_LastFragColor + ( (1.0-gl_LastFragColor.a) + 2.0*gl_LastFragColor   ) "
    "* "
    "cur_color;\nvec4 k1 = gl_LastFragColor + cur_color - ( gl_LastFragColor * ( 2.0 * cur_color - "
    "cur_color.a ) "
    "+ gl_LastFragColor.a * ( cur_color.a - cur_color) );\nbvec4 selk = lessThanEqual ( gl_LastFragColor, "
    "vec4(gl_LastFragColor.a*0.5) );\ncur_color = mix ( k1,k0,vec4(selk) );\n",
    "vec4 k0 = (1.0 - cur_color.a)*gl_LastFragColor + ( (1.0-gl_LastFragColor.a) + 2.0*gl_LastFragColor   ) "
    "* "
    "cur_color;\nvec4 k1 = gl_LastFragColor + cur_color - ( gl_LastFragColor * ( 2.0 * cur_color - "
    "cur_color.a ) "
    "+ gl_LastFragColor.a * ( cur_color.a - cur_color) );\nbvec4 selk = lessThanEqual ( cur_color, "
    "vec4(cur_color.a*0.5) );\ncur_color = mix ( k1,k0,vec4(selk) );\n",
};
// Both tables are indexed by mode - 1, so a row added to just one of them stops the build. The
// order of the rows is not checked and must be kept the same by hand.
static_assert(std::size(kFetchBodies) == std::size(kFixedStates));

// The two extensions name the destination colour differently. The bodies above are written with
// the NV name, and appendBlendPiece swaps in the EXT one.
constexpr const char kDestinationName[] = "gl_LastFragColor";
constexpr const char kEXTDestinationName[] = "gl_LastFragData[0]";

} // namespace

// Finds the entries at the end of the stack that share the last layer id, then takes the first
// mode above 1 among them. With layer ids 1, 2, 2, modes 4, 5, 3 and a draw of mode 1, the run
// starts at index 1, its first entry is skipped, and the result is 3.
int32_t effectiveBlendMode(const BlendStackView* stack, int32_t mode)
{
    if (!stack || stack->count <= 0)
        return mode;
    // A count above the limit is cut, so the entries past it are ignored.
    const int32_t n = stack->count < BlendStackView::kMaxEntries ? stack->count : BlendStackView::kMaxEntries;
    if (n == 1)
        return stack->blendModes[0];
    // r: the first entry of the trailing run that shares the last entry's
    // layer; the walk starts after it unless that layer is 0.
    const uint16_t last = stack->layerIds[n - 1];
    int32_t r = n - 1;
    while (r > 0 && stack->layerIds[r - 1] == last)
        --r;
    const int32_t start = last != 0 ? r + 1 : r;
    // A run of one entry on a nonzero layer leaves nothing to inherit: ids 1, 2 give r = 1 and
    // start = 2, which equals n. A draw with a blend of its own keeps it.
    if (start >= n || mode > 1)
        return mode;
    // The maximum only lifts 0 to 1 on the way; the loop ends at the first mode of 2 or more.
    // Modes 1, 3, 7 therefore give 3, not 7.
    int32_t result = mode;
    for (int32_t i = start; i < n && result < 2; ++i)
        result = result > stack->blendModes[i] ? result : stack->blendModes[i];
    return result;
}

bool blendModeNeedsLayer(const BlendStackView* stack, int32_t mode, bool force)
{
    if (force)
        return true;
    // Modes that read what lies below need it in a layer of their own;
    // none, normal, layer, alpha and erase draw straight into the target.
    static constexpr bool kNeedsLayer[]
        = { false, false, false, true, true, true, true, true, true, true, true, false, false, true, true };
    // The inherited mode decides, not the draw's own. A normal draw under layer ids 2, 2 with
    // modes 1, 3 becomes multiply and so needs a layer.
    const int32_t effective = effectiveBlendMode(stack, mode);
    // The table is indexed by the mode itself, from 0 to 14. The range test comes first, so a
    // negative code or 15 answers false without reading outside it.
    return effective >= 0 && effective < int32_t(std::size(kNeedsLayer)) && kNeedsLayer[effective];
}

const FixedBlendState& fixedBlendState(int32_t mode)
{
    // There is no row for mode 0, hence the shift by one: multiply, mode 3, is at index 2.
    if (mode >= 1 && mode <= int32_t(std::size(kFixedStates)))
        return kFixedStates[mode - 1];
    return kOutOfRange;
}

const char* blendDirective(int32_t mode, FetchForm fetch)
{
    // Opaque drawing does not read the destination, so its shader needs no extension.
    if (mode == kBlendOpaque)
        return "";
    switch (fetch) {
    case FetchForm::kNV:
        return "#extension GL_NV_shader_framebuffer_fetch : enable\n";
    case FetchForm::kEXT:
        return "#extension GL_EXT_shader_framebuffer_fetch : enable\n";
    case FetchForm::kNone:
        break;
    }
    return "";
}

void appendBlendPiece(GLSLProgramBuilder& builder, int32_t mode, FetchForm fetch)
{
    // Here the GL state does the blending. For invert, with source alpha a over destination d, the
    // state computes a * (1 - d) + d * (1 - a), which is right only if the source colour equals a:
    // a = 1 over d = 0.25 gives 0.75.
    if (fetch == FetchForm::kNone) {
        // Invert is the one mode the fixed-function state cannot express
        // alone: the source colour becomes its alpha.
        if (mode == kBlendInvert)
            builder.appendBody(GLSLProgramBuilder::kFragment, "cur_color.rgb = cur_color.aaa;\n");
        return;
    }
    // A mode without a body leaves cur_color as the earlier pieces made it.
    if (mode < 1 || mode > int32_t(std::size(kFetchBodies)))
        return;
    std::string body = kFetchBodies[mode - 1];
    if (fetch == FetchForm::kEXT) {
        const std::string from = kDestinationName;
        // The search resumes behind the inserted name. sizeof counts the closing zero of the
        // array, hence the - 1: the new name has 18 characters, so a match at 4 continues at 22.
        for (size_t at = body.find(from); at != std::string::npos; at = body.find(from, at))
            body.replace(at, from.size(), kEXTDestinationName), at += sizeof kEXTDestinationName - 1;
    }
    builder.appendBody(GLSLProgramBuilder::kFragment, body.c_str());
}
