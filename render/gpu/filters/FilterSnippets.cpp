// render/gpu/filters/FilterSnippets.cpp
#include "render/gpu/filters/FilterSnippets.h"

#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/gpu/filters/FilterKinds.h"

#include <cstdio>
#include <string>

namespace {

// Text within a stage is appended in call order. The shell has to come first, because it declares
// cur_color and the texture coordinates the pieces read; each piece then rewrites cur_color for
// the next.
constexpr int32_t kV = GLSLProgramBuilder::kVertex;
constexpr int32_t kF = GLSLProgramBuilder::kFragment;

// The number of %d in the pattern must match the overload. Text beyond 255 characters is cut
// without notice, which would leave broken GLSL, so a longer pattern needs a larger buffer.
std::string format(const char* pattern, int32_t a)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string format(const char* pattern, int32_t a, int32_t b, int32_t c)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

std::string format(const char* pattern, int32_t a, int32_t b, int32_t c, int32_t d)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

// A fully transparent pixel has no colour to recover, so its factor is 0 instead of a division by
// zero. Premultiplied red 0.2 at alpha 0.5 becomes 0.4.
constexpr char kUnpremultiply[] = "cur_color.rgb *= (cur_color.a == 0.0) ? 0.0 : (1.0 / cur_color.a);\n";
// Texture coordinates need more than half precision: at 16 bits a
// coordinate near 1 is off by a 2048th, a whole texel of a large target,
// which moves the displaced, convolved and shadowed samples visibly. Where
// the fragment stage has high precision it is used.
constexpr char kFragmentPrecision[]
    = "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n";
constexpr char kClampColor[] = "cur_color = clamp(cur_color, 0.0, 1.0);\n";
constexpr char kPremultiply[] = "cur_color.rgb = cur_color.rgb * cur_color.aaa;\n";

} // namespace

// The convolution, displacement and blur pieces read u_texture and v_texCoord and so need the
// one-input shell; the final shadow piece reads the numbered names and needs the two-input one.
// The colour matrix and shadow alpha pieces touch only cur_color and fit either.
void appendFilterShell(GLSLProgramBuilder& builder, bool twoInputs)
{
    // Vertex stages always have high precision; the varyings carry it on.
    builder.appendDeclarations(kV,
        "precision highp float;\nattribute vec2 a_position;\nuniform vec4 u_viewTransform;\nuniform mat4 "
        "u_modelMatrix;\n");
    builder.addAttributeBinding(0, "a_position");
    if (!twoInputs) {
        builder.appendDeclarations(kV, "varying vec2 v_texCoord;\n");
        // Numbered 1 although it is the only input, so that drawPass can set the pass input's
        // matrix under one name for both shells.
        builder.appendDeclarations(kV, "uniform mat4 u_textureMatrix1;\n");
        builder.appendBody(kV,
            "vec4 object_pos = vec4(a_position,0.0,1.0);\nv_texCoord = (u_textureMatrix1 * "
            "vec4(a_position,0.0,1.0) ).xy;\nvec4 world_pos = u_modelMatrix * object_pos;\ngl_Position = "
            "vec4(vec3(u_viewTransform.xy * world_pos.xy + u_viewTransform.zw,world_pos.z),1.0);\n");
        // GLSL ES gives the fragment stage no default float precision, so this has to precede the
        // first float declaration, here the varying.
        builder.appendDeclarations(kF, kFragmentPrecision);
        builder.appendDeclarations(kF, "varying vec2 v_texCoord;\n");
        builder.appendDeclarations(kF, "uniform sampler2D u_texture;\n");
        builder.addSamplerBinding(0, "u_texture", 1);
        builder.appendBody(kF, "vec4 cur_color = texture2D(u_texture, v_texCoord );\n");
        return;
    }
    builder.appendDeclarations(kV, "varying vec2 v_texCoord0;\n");
    builder.appendDeclarations(kV, "varying vec2 v_texCoord1;\n");
    builder.appendDeclarations(kV, "uniform mat4 u_textureMatrix0;\n");
    builder.appendDeclarations(kV, "uniform mat4 u_textureMatrix1;\n");
    builder.appendBody(kV,
        "vec4 object_pos = vec4(a_position,0.0,1.0);\nv_texCoord0 = (u_textureMatrix0 * "
        "vec4(a_position,0.0,1.0) ).xy;\nv_texCoord1 = (u_textureMatrix1 * vec4(a_position,0.0,1.0) "
        ").xy;\nvec4 world_pos = u_modelMatrix * object_pos;\ngl_Position = vec4(vec3(u_viewTransform.xy * "
        "world_pos.xy + u_viewTransform.zw,world_pos.z),1.0);\n");
    builder.appendDeclarations(kF, kFragmentPrecision);
    builder.appendDeclarations(kF, "varying vec2 v_texCoord0;\n");
    builder.appendDeclarations(kF, "varying vec2 v_texCoord1;\n");
    builder.appendDeclarations(kF, "uniform sampler2D u_texture0;\n");
    builder.appendDeclarations(kF, "uniform sampler2D u_texture1;\n");
    builder.addSamplerBinding(0, "u_texture0", 1);
    builder.addSamplerBinding(1, "u_texture1", 1);
    builder.appendBody(kF, "vec4 cur_color = texture2D(u_texture0, v_texCoord0 );\n");
}

// Works on straight colour, hence the division by alpha first. The vector stands left of the
// matrix, so each result channel is the dot product of cur_color with one column:
// u_colorFilterMatrix[0] holds the factors for red.
void appendColorMatrixPiece(GLSLProgramBuilder& builder)
{
    builder.appendDeclarations(kF, "uniform mat4 u_colorFilterMatrix;\nuniform vec4 u_colorFilterBias;\n");
    // Clamped before premultiplying: a channel above 1 would otherwise
    // exceed its alpha and leave an invalid premultiplied pixel.
    builder.appendBody(kF,
        "cur_color.rgb *= (cur_color.a == 0.0) ? 0.0 : (1.0 / cur_color.a);\ncur_color = "
        "cur_color*u_colorFilterMatrix + u_colorFilterBias;\n");
    builder.appendBody(kF, kClampColor);
    builder.appendBody(kF, kPremultiply);
}

// The sum reads neighbouring pixels from u_texture, so pass 0 must already have converted the
// whole image to straight colour. At kLargestConvolutionKernel or more, the later pass only
// premultiplies again; a count of 0 or less leaves the shell's plain copy in both passes.
void appendConvolutionPiece(GLSLProgramBuilder& builder, int32_t pass, const ConvolutionShape& shape)
{
    const int32_t n = shape.count;
    if (n <= 0)
        return;
    if (pass == 0) {
        builder.appendBody(kF, kUnpremultiply);
        return;
    }
    if (n < kLargestConvolutionKernel) {
        builder.appendDeclarations(kF, format("uniform vec2 u_offsets[%d];\n", n).c_str());
        builder.appendDeclarations(kF, format("uniform float u_weights[%d];\n", n).c_str());
        if (shape.bias)
            builder.appendDeclarations(kF, "uniform float u_bias;\n");
        if (shape.clamp) {
            builder.appendDeclarations(kF, "uniform vec2 u_texMinBound;\n");
            builder.appendDeclarations(kF, "uniform vec2 u_texMaxBound;\n");
        }
        // Saved while cur_color still holds the centre pixel, before it is zeroed for the sum, and
        // put back after the bias, which is added to alpha too.
        if (shape.preserveAlpha)
            builder.appendBody(kF, "float alpha = cur_color.a;\n");
        builder.appendBody(kF, "cur_color = vec4(0.0);\n");
        builder.appendBody(kF, format("for( int i = 0; i<%d; ++i ){\n", n).c_str());
        builder.appendBody(kF,
            shape.clamp ? "  vec2 texPos = clamp(v_texCoord + u_offsets[i],u_texMinBound,u_texMaxBound);"
                        : "  vec2 texPos = v_texCoord + u_offsets[i];");
        builder.appendBody(kF, "  cur_color += vec4(u_weights[i]) * texture2D(u_texture,texPos);\n}\n");
        if (shape.bias)
            builder.appendBody(kF, "cur_color += vec4(u_bias);\n");
        if (shape.preserveAlpha)
            builder.appendBody(kF, "cur_color.a = alpha;\n");
        // As for the colour matrix: in range before premultiplying.
        builder.appendBody(kF, kClampColor);
    }
    builder.appendBody(kF, kPremultiply);
}

// Gives the GLSL component letter that is pasted into the shader text, or 0, which the caller
// tests as no channel. Combined bits such as 3 match no case and also give 0.
char displacementChannel(int32_t component, bool swapped)
{
    switch (component) {
    case 1:
        return swapped ? 'b' : 'r';
    case 2:
        return 'g';
    case 4:
        return swapped ? 'r' : 'b';
    case 8:
        return 'a';
    default:
        return 0;
    }
}

// Moves the point at which u_texture is sampled. An axis without a channel keeps its own
// coordinate; with neither, nothing is written and cur_color stays the shell's unmoved sample.
void appendDisplacementPiece(GLSLProgramBuilder& builder, const DisplacementShape& shape)
{
    const char x = displacementChannel(shape.componentX, shape.swapped);
    const char y = displacementChannel(shape.componentY, shape.swapped);
    if (!x && !y)
        return;
    builder.appendDeclarations(kV, "varying vec2 v_texCoord2;\n");
    builder.appendDeclarations(kV, "uniform mat4 u_textureMatrix2;\n");
    builder.appendBody(kV, "v_texCoord2 = (u_textureMatrix2 * vec4(a_position,0.0,1.0) ).xy;\n");
    builder.appendDeclarations(kF, "varying vec2 v_texCoord2;\n");
    builder.appendDeclarations(kF, "uniform sampler2D u_displacement;\n");
    builder.appendDeclarations(kF, "uniform vec4 u_imageBounds;\n");
    builder.appendDeclarations(kF, "uniform vec4 u_boundsScale;\n");
    builder.addSamplerBinding(2, "u_displacement", 1);
    builder.appendDeclarations(kF, "uniform vec2 u_scale;\n");
    builder.appendBody(kF, "vec4 rawdisp = texture2D(u_displacement,v_texCoord2);\n");
    builder.appendBody(kF, "vec2 disp;\n");
    builder.appendBody(kF, "vec2 scale = u_scale;\n");
    // Where the map does not reach, the scale drops to zero and both axes fall back to the
    // undisplaced coordinate. Exactly 0 or 1 already counts as outside.
    builder.appendBody(kF,
        "if( v_texCoord2.x>=1.0 ||  v_texCoord2.x<=0.0 || v_texCoord2.y>=1.0 ||  v_texCoord2.y<=0.0) \n  "
        "scale=vec2(0.0,0.0);\n");
    char line[96];
    if (x) {
        // A channel value of 0.5 means no movement. With scale.x at 0.2, a value of 0.75 shifts
        // the sample by 0.25 * 0.2 = 0.05 in texture coordinates.
        std::snprintf(line, sizeof line, "disp.x = v_texCoord.x + ((rawdisp.%c-0.5) * scale.x);\n", x);
        builder.appendBody(kF, line);
    } else {
        builder.appendBody(kF, "disp.x = v_texCoord.x;\n");
    }
    if (y) {
        std::snprintf(line, sizeof line, "disp.y = v_texCoord.y + ((rawdisp.%c-0.5) * scale.y);\n", y);
        builder.appendBody(kF, line);
    } else {
        builder.appendBody(kF, "disp.y = v_texCoord.y;\n");
    }
    // An if without its statement: the text joined to it must be the one statement it guards. The
    // minimum edges count as inside, the maximum edges as outside.
    constexpr char kOutside[]
        = "if( disp.x>=u_imageBounds.z ||  disp.x<u_imageBounds.x ||    disp.y>=u_imageBounds.w ||  "
          "disp.y<u_imageBounds.y) \n";
    switch (shape.mode) {
    case 0:
        // Wraps by taking the fraction of the position measured in image sizes. With bounds 0.25
        // to 0.75 and u_boundsScale x 2 and z 0.5, 0.85 becomes 0.6, 1.2, 0.2 and lands at 0.35.
        // floor rounds down, so 0.15 below the bounds lands at 0.65.
        builder.appendBody(kF, "disp.xy = disp.xy-u_imageBounds.xy;\n");
        builder.appendBody(kF, "disp.xy *= u_boundsScale.xy;\n");
        builder.appendBody(kF, "disp.xy = disp.xy-floor(disp.xy);\n");
        // Back into the image's bounds, wherever they start in the texture.
        builder.appendBody(kF, "disp.xy = disp.xy*u_boundsScale.zw + u_imageBounds.xy;\n");
        builder.appendBody(kF, "cur_color = texture2D(u_texture,disp.xy);\n");
        break;
    case 1:
        builder.appendBody(kF, "disp.xy = clamp(disp.xy,u_imageBounds.xy,u_imageBounds.zw);\n");
        builder.appendBody(kF, "cur_color = texture2D(u_texture,disp.xy);\n");
        break;
    case 2:
        builder.appendBody(kF, (std::string(kOutside) + "  disp.xy=v_texCoord.xy;\n").c_str());
        builder.appendBody(kF, "cur_color = texture2D(u_texture,disp.xy);\n");
        break;
    default:
        builder.appendDeclarations(kF, "uniform vec4 u_constColor;\n");
        builder.appendBody(kF, "cur_color = texture2D(u_texture,disp.xy);\n");
        builder.appendBody(kF, (std::string(kOutside) + "  cur_color=u_constColor;\n").c_str());
        break;
    }
}

// Five taps give h = 2: three weights with the centre's first, two offsets and the varyings
// v_tapCoord0 to 3. The coordinates are computed per vertex and interpolated, which works because
// the offsets are the same across the quad.
void appendBlurTapsPiece(GLSLProgramBuilder& builder, int32_t taps)
{
    if (taps < 3)
        return;
    const int32_t h = taps >> 1;
    builder.appendDeclarations(kF, format("uniform float weight[%d];\n", h + 1).c_str());
    builder.appendDeclarations(kV, format("uniform vec2 offset[%d];\n", h).c_str());
    for (int32_t i = 0; i <= taps - 2; ++i) {
        const std::string varying = format("varying vec2 v_tapCoord%d;\n", i);
        builder.appendDeclarations(kF, varying.c_str());
        builder.appendDeclarations(kV, varying.c_str());
    }
    builder.appendBody(kF, "cur_color *= weight[0];\n");
    for (int32_t k = 0; k < h; ++k) {
        // Pair k owns varyings 2k and 2k + 1, its plus and minus sides. For k = 1 these are 2 and
        // 3, with offset[1] but weight[2], since weight[0] belongs to the centre.
        const int32_t n = 2 * k;
        builder.appendBody(kF,
            format("  cur_color += (texture2D(u_texture, v_tapCoord%d)+\n\t\t\t\t   texture2D(u_texture, "
                   "v_tapCoord%d))*weight[%d];\n",
                n, n + 1, k + 1)
                .c_str());
        builder.appendBody(kV,
            format("  v_tapCoord%d = v_texCoord + offset[%d];\n  v_tapCoord%d = v_texCoord - offset[%d];\n",
                n, k, n + 1, k)
                .c_str());
    }
}

void appendShadowAlphaPiece(GLSLProgramBuilder& builder, int32_t type, bool inner)
{
    builder.appendBody(kF,
        inner && type != 4 ? "cur_color.rgba = vec4(1.0-cur_color.a);\n"
                           : "cur_color = vec4(cur_color.a);\n");
}

void appendShadowFinalPiece(GLSLProgramBuilder& builder, const ShadowShape& s)
{
    builder.appendDeclarations(kF, "uniform float strength;\n");
    builder.appendDeclarations(kF, "uniform vec2 dropShadowOffset;\n");
    builder.appendDeclarations(kF, "uniform vec2 minDropShadowBounds;\n");
    builder.appendDeclarations(kF, "uniform vec2 maxDropShadowBounds;\n");
    builder.appendBody(kF, "vec2 clampedPos =  v_texCoord1+dropShadowOffset;\n");
    builder.appendBody(kF, "clampedPos = clamp(clampedPos,minDropShadowBounds,maxDropShadowBounds);\n");
    if (s.twoSided) {
        // The difference of two opposite samples acts as a signed slope: zero where the blurred
        // alpha is flat, with opposite signs on opposite edges. Strength can push it past 1; the
        // clamp of UV.x or the min calls below limit it.
        builder.appendBody(kF,
            "vec4 dropShadow = texture2D(u_texture1, clampedPos );\nclampedPos =  "
            "v_texCoord1-dropShadowOffset;\nclampedPos = "
            "clamp(clampedPos,minDropShadowBounds,maxDropShadowBounds);\ndropShadow -= texture2D(u_texture1, "
            "clampedPos );\ndropShadow *= vec4(strength);\n");
        if (s.type == 7) {
            builder.appendDeclarations(kF, "uniform sampler2D u_ramp;\n");
            builder.addSamplerBinding(2, "u_ramp", 1);
            // Maps a slope of -1 to 1 onto 0 to 1 along the ramp, so flat areas read its middle. A
            // slope of 0.4 reads at 0.7 when inner and at 0.3 otherwise.
            builder.appendBody(kF,
                s.inner ? "vec2 UV = vec2(( dropShadow.x)*0.5 + 0.5,0.5);\n"
                        : "vec2 UV = vec2((-dropShadow.x)*0.5 + 0.5,0.5);\n");
            builder.appendBody(kF, "UV.x = clamp(UV.x,0.0,1.0);\n");
            builder.appendBody(kF, "dropShadow = texture2D(u_ramp,UV);\n");
        } else {
            if (!s.inner)
                builder.appendBody(kF, "dropShadow = -dropShadow;\n");
            builder.appendDeclarations(kF, "uniform vec4 constColor0;\n");
            builder.appendDeclarations(kF, "uniform vec4 constColor1;\n");
            // The sign picks the colour and the magnitude scales it, capped at 1. A difference of
            // 0 takes the else branch and comes out fully transparent.
            builder.appendBody(kF,
                "if( dropShadow.r > 0.0 )\n\tdropShadow = "
                "constColor0*min(1.0,dropShadow.r);\nelse\n\tdropShadow "
                "= constColor1*min(1.0,-dropShadow.r);\n");
        }
    } else {
        builder.appendBody(
            kF, "vec4 dropShadow = vec4(min(1.0,texture2D(u_texture1, clampedPos ).r * strength));\n");
        if (s.type == 4) {
            builder.appendDeclarations(kF, "uniform sampler2D u_ramp;\n");
            builder.addSamplerBinding(2, "u_ramp", 1);
            builder.appendBody(kF, "dropShadow = texture2D(u_ramp,vec2(dropShadow.x,0.5));\n");
        } else {
            builder.appendDeclarations(kF, "uniform vec4 constColor0;\n");
            builder.appendBody(kF, "dropShadow *= constColor0;\n");
        }
    }
    const bool typed = s.type == 3 || s.type == 4 || s.type == 7;
    const char* line;
    if (s.inner) {
        // The first form blends on straight colour, resets the result of dividing by a zero alpha
        // to black, and multiplies by the object's alpha at the end. That alpha is left unchanged,
        // so the effect stays inside the object. The second form drops the object and keeps only
        // the effect within its shape.
        line = s.showObject && !s.knockout
            ? "cur_color.rgb = cur_color.rgb * vec3(1.0/cur_color.a);\nif( cur_color.a == 0.0 ) "
              "cur_color.rgb = "
              "vec3(0.0);\ncur_color.rgb = cur_color.rgb*vec3(1.0-dropShadow.a) + "
              "dropShadow.rgb;\ncur_color.rgb "
              "*= vec3(cur_color.a);\n"
            : "cur_color = dropShadow * vec4(cur_color.a);\n";
    } else if (!s.knockout) {
        // Weighting the effect by 1 - cur_color.a puts it behind the object; weighting the object
        // by 1 - dropShadow.a puts the effect in front. An object alpha of 0.6 lets 0.4 of an
        // effect behind it through.
        if (!typed)
            line = s.showObject ? "cur_color = cur_color +dropShadow*vec4(1.0-cur_color.a);\n"
                                : "cur_color = dropShadow;\n";
        else
            line = s.full ? "cur_color = cur_color*vec4(1.0-dropShadow.a) + dropShadow;\n"
                          : "cur_color = cur_color + dropShadow*vec4(1.0-cur_color.a);\n";
    } else {
        // Knockout leaves out the object's own colour and keeps the effect in proportion to how
        // transparent the object is, or everywhere when a typed effect has full set.
        if (!typed)
            line = "cur_color = dropShadow * vec4(1.0-cur_color.a);\n";
        else
            line = s.full ? "cur_color = dropShadow;\n" : "cur_color = dropShadow * vec4(1.0-cur_color.a);\n";
    }
    builder.appendBody(kF, line);
}
