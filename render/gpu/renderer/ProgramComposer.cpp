// render/gpu/renderer/ProgramComposer.cpp
#include "render/gpu/renderer/ProgramComposer.h"

#include "player/core/base/KeyedTable.h"
#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/gpu/renderer/BlendModes.h"
#include "render/gpu/renderer/ProgramCache.h"
#include "render/gpu/renderer/VertexAttributes.h"

namespace {

// Builds the GLSL source of the renderer's fill, texture rectangle and glyph programs from a
// program key. Each compose function appends text to the vertex and fragment stages of a builder,
// as declarations and body, and registers the attribute and sampler bindings that go with it. The
// pieces communicate through shared GLSL variable names: world_pos carries the position through
// the vertex stage and cur_color the colour through the fragment stage. The order of the appends
// is therefore the order of the shader's statements, and a piece may use only names that earlier
// ones declared.
constexpr int32_t kVertex = GLSLProgramBuilder::kVertex;
constexpr int32_t kFragment = GLSLProgramBuilder::kFragment;

// Shared by each path that turns straight colour into premultiplied colour. It must run once per
// pixel at most, as a second run would darken translucent pixels.
constexpr const char kPremultiplyLine[] = "cur_color.rgb *= cur_color.a;\n";

uint32_t flagsOf(const ProgramKey& key)
{
    return key.word & 0xFFFF;
}
// These readers undo programKeyWord and must change with it. For stroke kind 5, gradient type 2,
// blend mode 3 and flags 0x9 the word is 0x52030009, which splits back into 5, 2, 3 and 9.
uint32_t blendOf(const ProgramKey& key)
{
    return (key.word >> 16) & 0xFF;
}
uint32_t strokeKindOf(const ProgramKey& key)
{
    return key.word >> 28;
}
uint32_t gradientTypeOf(const ProgramKey& key)
{
    return (key.word >> 24) & 0xF;
}

// The fragment stage opens with the fetch directive when the blend piece
// will need one: extension directives must come before any other token.
void openFragmentStage(GLSLProgramBuilder& builder, uint32_t blendMode, const ComposeOptions& options)
{
    builder.appendDeclarations(kFragment, blendDirective(int32_t(blendMode), options.fetch));
}

void closeFragmentStage(GLSLProgramBuilder& builder, uint32_t blendMode, const ComposeOptions& options)
{
    // The blend piece goes in before the output line, so that what it does to cur_color still
    // reaches gl_FragColor.
    appendBlendPiece(builder, int32_t(blendMode), options.fetch);
    builder.appendBody(kFragment, "gl_FragColor = cur_color;\n");
}

// The widening of strokes of kind 4 to 6 along the segment's tangent: the
// tangent in world space, scaled to half the stroke width.
constexpr const char kStrokeTangent[] = "vec2 model_tang = vec2(a_normal.y, -a_normal.x);\nvec2 world_tang = "
                                        "model_tang.xy * u_modelTransform.xw\n"
                                        "                + model_tang.yx * u_modelTransform.zy;\nlen = "
                                        "dot(world_tang,world_tang);\nfloat invlen = "
                                        "inversesqrt(len+(0.000062));\n";

// What strokes of kind 4 (mitre joins), 5 (round joins and caps) and 6
// (square caps) add after the widening along the normal.
struct StrokeJoinPiece {
    // Compared with the stroke kind in the key to select the row.
    uint32_t strokeKind;
    // Added to the vertex stage on top of the declarations that the normal widening makes for each
    // stroke it handles.
    const char* declarations;
    // Before and after the tangent lines.
    const char* leadBody;
    // Uses world_tang and invlen, which the tangent lines compute, so it can only come after them.
    const char* tailBody;
    // The attribute that marks the vertices of a join or cap. Its name differs by kind, but each
    // is bound to the same attribute slot.
    const char* idAttribute;
};

// In each row the tangent offset is multiplied by the id attribute, so a vertex with id 0 is moved
// only along its normal. The mitre row clamps its ratio to the limit on both sides: with a limit
// of 3, a ratio of 5 moves the vertex by three half widths.
const StrokeJoinPiece kStrokeJoinPieces[] = {
    { 4, "uniform float u_miterLimit;\nattribute vec2 a_angle;\nattribute float a_miterid;\n",
        "float miterscale = a_miterid * clamp(a_angle.x/a_angle.y, -u_miterLimit, u_miterLimit);\n",
        "world_tang *= (invlen * u_halfStrokeWidth * miterscale);\nworld_pos += vec4(world_tang,0.0,0.0);\n",
        "a_miterid" },
    { 5, "attribute vec2 a_angle;\nattribute float a_roundid;\nvarying vec2 v_rejectUV;\n",
        "float roundscale = a_roundid * (1.0 - a_angle.y);\n",
        "world_tang *= (invlen * u_halfStrokeWidth);\nworld_pos += vec4(roundscale * a_angle.x * world_tang, "
        "0,0);\nworld_pos += vec4(roundscale * a_angle.y * world_norm, 0,0);\nv_rejectUV = "
        "vec2((a_roundid!=0.0)? "
        "1.0 : a_angle.y,a_angle.x);\n",
        "a_roundid" },
    { 6, "attribute vec2 a_angle;\nattribute float a_squareid;\n", "",
        "world_tang *= (invlen * u_halfStrokeWidth);\nworld_pos += vec4(a_squareid * a_angle.x * world_tang, "
        "0,0);\n",
        "a_squareid" },
};

// Moves world_pos outwards, so the caller must already have appended the body that assigns it, and
// anything computed from world_pos afterwards sees the widened outline.
void appendStrokePiece(GLSLProgramBuilder& builder, uint32_t strokeKind)
{
    // Kinds 0 to 2 get no widening and need no normal attribute.
    if (strokeKind < 3)
        return;
    builder.appendDeclarations(kVertex,
        "uniform vec4 u_normalMatrix;\nuniform float u_halfStrokeWidth;\nattribute vec2 a_normal;\n");
    // Brings the normal to half the stroke width in world space, so scaling the shape does not
    // change the width given by the uniform. The small constant added to the squared length keeps
    // inversesqrt away from zero when the normal has no length.
    builder.appendBody(kVertex,
        "vec2 world_norm = vec2(dot(u_normalMatrix.xy,a_normal), dot(u_normalMatrix.zw,a_normal));\nfloat "
        "len = "
        "dot(world_norm,world_norm);\nlen = inversesqrt(len+(0.000062));\nlen *= "
        "u_halfStrokeWidth;\nworld_norm *= "
        "len;\nworld_pos += vec4(vec3(world_norm,0.0),0.0);\n");
    builder.addAttributeBinding(kAttributeNormal, "a_normal");
    // Kind 3 matches no row and stops at the widening along the normal.
    for (const StrokeJoinPiece& piece : kStrokeJoinPieces) {
        if (piece.strokeKind != strokeKind)
            continue;
        builder.appendDeclarations(kVertex, piece.declarations);
        builder.appendBody(kVertex, piece.leadBody);
        // These lines assign to len without declaring it, so they depend on the declaration in the
        // widening body above. They also read u_modelTransform, which the caller must have
        // declared.
        builder.appendBody(kVertex, kStrokeTangent);
        builder.appendBody(kVertex, piece.tailBody);
        builder.addAttributeBinding(kAttributeAngle, "a_angle");
        builder.addAttributeBinding(kAttributeStrokeId, piece.idAttribute);
    }
}

// Sets world_pos by one of two routes, the nine-slice matrices or the plain model transform, then
// widens strokes, derives texture coordinates and projects. Both routes must declare world_pos and
// object_pos, as the later pieces rely on these names.
void appendFillVertexStage(GLSLProgramBuilder& builder, const ProgramKey& key)
{
    const uint32_t flags = flagsOf(key);
    const bool nineSlice = flags & kProgramNineSlice;
    const bool mapping = flags & kProgramNineSliceMapping;
    const bool projective = flags & kProgramProjective;
    const bool perVertexUVT = flags & kProgramPerVertexUVT;
    const uint32_t strokeKind = strokeKindOf(key);
    // Solid fills sample no texture, so they get neither the texture matrix nor the varying.
    const bool wantsTexCoords = key.kind == kProgramBitmapFill || key.kind == kProgramGradientFill;

    // The sliced route takes its placement from the slice matrices, so the model transform and
    // offset are left out here.
    if (nineSlice)
        builder.appendDeclarations(kVertex,
            "uniform vec4 u_viewTransform;\nuniform float u_screenDepth;\nattribute vec2 a_position;\n");
    else
        builder.appendDeclarations(kVertex,
            "uniform vec4 u_viewTransform;\nuniform vec4 u_modelTransform;\nuniform vec4 "
            "u_modelOffset;\nuniform "
            "float u_screenDepth;\nattribute vec2 a_position;\n");
    builder.addAttributeBinding(kAttributePosition, "a_position");

    if (nineSlice) {
        builder.appendBody(
            kVertex, "vec4 world_pos;\nvec4 object_pos;\nobject_pos = vec4(vec3(a_position, 0.0), 1.0);\n");
        builder.appendDeclarations(kVertex,
            "uniform\tvec4 s9_inner;\t\t\nuniform\tmat4 s9_slice[9];\t\nuniform\tmat4 "
            "s9_toRoot;\t\t\nuniform\tmat4 "
            "s9_composite;\t\n");
        // Picks one of nine matrices, numbered row by row. Each step adds 1 once the point reaches
        // a line of the inner rectangle, rows counting threefold: a point between the two y lines
        // and beyond both x lines gives 3 + 2 = slice 5. A point exactly on a line belongs to the
        // higher slice.
        builder.appendBody(kVertex,
            "// <scale9>9  \nvec4 pt9 = s9_composite * vec4( a_position.x, a_position.y, 0.0, 1.0 "
            ");\t\t\nfloat "
            "slice = 3.0*step( s9_inner.y, pt9.y ) + 3.0*step( s9_inner.w, pt9.y );\t\nslice += step( "
            "s9_inner.x, "
            "pt9.x ) + step( s9_inner.z, pt9.x );\t\t\t\t\npt9 = s9_slice[int(slice)] * "
            "pt9;\t\t\t\t\t\t\t\t\t\t\t\nworld_pos = s9_toRoot * pt9;\t\t\t\t\t\n// </scale9> \n");
        if (mapping)
            builder.appendDeclarations(kVertex, "uniform mat4 s9_mapping; \n");
        // The joins and caps of strokes 4 to 6 turn their tangent by the
        // model transform, which sliced programs otherwise lack.
        if (strokeKind >= 4)
            builder.appendDeclarations(kVertex, "uniform vec4 u_modelTransform;\n");
    } else {
        // The four numbers of u_modelTransform form a 2x2 matrix: x' = x * m.x + y * m.z and y' =
        // x * m.y + y * m.w. With (0, 1, -1, 0), a quarter turn, the point (2, 3) goes to (-3, 2)
        // before the offset is added.
        builder.appendBody(kVertex,
            "vec4 world_pos;\nvec4 object_pos;\nobject_pos = vec4(vec3(a_position, 0.0), 1.0);\nworld_pos = "
            "vec4(vec3(object_pos.xy*u_modelTransform.xw + object_pos.yx*u_modelTransform.zy, "
            "0)+u_modelOffset.xyz,1.0);\n");
    }

    // Has to sit between the assignment of world_pos above and the texture coordinates and
    // projection below, which both read the widened position.
    appendStrokePiece(builder, strokeKind);

    if (wantsTexCoords) {
        builder.appendDeclarations(kVertex, "uniform mat4 u_textureMatrix;\n");
        // The fragment stage declares the same varying in its own piece, and GLSL requires both
        // types to agree, so a change here needs one there.
        builder.appendDeclarations(
            kVertex, projective ? "varying highp vec4 v_texCoord;\n" : "varying vec2 v_texCoord;\n");
        // Sliced shapes and strokes above kind 1 take their coordinates from the world position,
        // the others from the object position. The texture matrix supplied for the draw must start
        // from the matching space.
        if (nineSlice || strokeKind > 1) {
            builder.appendBody(kVertex,
                mapping ? "v_texCoord = ( u_textureMatrix * s9_mapping * world_pos).xy;\n"
                        : "v_texCoord = (u_textureMatrix * world_pos).xy;\n");
        } else if (projective && perVertexUVT) {
            // Per-vertex (u, v, t) yields a vec4 coordinate, which only the
            // projective varying can take.
            builder.appendDeclarations(kVertex, "attribute vec3 a_uvt;\n");
            builder.addAttributeBinding(kAttributeTexCoord, "a_uvt");
            // Multiplies u and v by t, so that the fragment stage's division by z restores them
            // after interpolation. With an identity texture matrix, (0.5, 0.25, 2) is sent as (1,
            // 0.5, 2, 1) and divides back to (0.5, 0.25).
            builder.appendBody(kVertex,
                "vec4 tmpuvt = vec4(a_uvt,1.0);\ntmpuvt.xy *= tmpuvt.z;\nv_texCoord = u_textureMatrix * "
                "tmpuvt;\n");
        } else if (projective) {
            // All components are kept, because the fragment stage divides x and y by z for each
            // pixel.
            builder.appendBody(kVertex, "v_texCoord = u_textureMatrix * object_pos;\n");
        } else {
            builder.appendBody(kVertex, "v_texCoord = (u_textureMatrix * object_pos).xy;\n");
        }
    }
    // The view transform is a scale in xy and an offset in zw. The w component stays 1, so the
    // hardware does no perspective division, and depth is one value for the whole draw.
    builder.appendBody(kVertex,
        "gl_Position = vec4(vec3(u_viewTransform.xy * world_pos.xy + "
        "u_viewTransform.zw,u_screenDepth),1.0);\n");
}

// Leaves the sampled picture in cur_color as premultiplied colour, which the colour transform
// appended after it is told to expect.
void appendBitmapPiece(GLSLProgramBuilder& builder, uint32_t flags, const ComposeOptions& options)
{
    const bool projective = flags & kProgramProjective;
    const bool repeat = flags & kProgramRepeat;
    // If both YUV flags are set, the one without alpha wins.
    uint32_t yuv = (flags & kProgramYUV) ? 8 : (flags & kProgramYUVAlpha) ? 0x10 : 0;
    if (yuv && (flags & kProgramYUVFullRange))
        yuv |= 0x400;

    builder.appendDeclarations(
        kFragment, projective ? "varying highp vec4 v_texCoord;\n" : "varying vec2 v_texCoord;\n");
    if (yuv & (8 | 0x10)) {
        builder.appendDeclarations(kFragment,
            "uniform sampler2D u_ytexture;\nuniform sampler2D u_uvtexture;\nuniform mat3 "
            "u_yuvtorgb;\nuniform vec3 "
            "u_yuvoffset;\n");
        // The two planes take texture units 0 and 1, so the draw must bind them in that order.
        builder.addSamplerBinding(0, "u_ytexture", 1);
        builder.addSamplerBinding(1, "u_uvtexture", 1);
        // Luma goes into the red channel for now. Only the variant with alpha reads the second
        // component of the texture, the other one is set opaque.
        builder.appendBody(kFragment,
            (yuv & 8) ? "cur_color.r = texture2D(u_ytexture, v_texCoord).r;\ncur_color.a = 1.0;\n"
                      : "cur_color.ra = texture2D(u_ytexture, v_texCoord).ra;\n");
        // Each chroma texel holds its two values in the r and a components. They land in g and b,
        // so that rgb is the full luma and chroma triple for the matrix step.
        builder.appendBody(kFragment, "cur_color.gb = texture2D(u_uvtexture, v_texCoord).ra;\n");
        // The offset is added before the matrix is applied, so the uniform must hold values that
        // are already negated where a bias is to be removed. The vector stands left of the matrix,
        // which makes it a row vector: a transposed matrix would give wrong colours. The clamp
        // catches triples that lie outside the RGB range.
        builder.appendBody(kFragment,
            "cur_color.rgb = (cur_color.rgb + u_yuvoffset) * u_yuvtorgb;\ncur_color.rgb = clamp( "
            "cur_color.rgb, 0.0, "
            "1.0 );\n");
        // A picture with alpha carries premultiplied colour, which no
        // channel may exceed: past its alpha a channel would add light
        // where the picture is transparent.
        if (yuv & 0x10)
            builder.appendBody(kFragment, "cur_color.rgb = min( cur_color.rgb, cur_color.a );\n");
    } else {
        builder.appendDeclarations(kFragment, "uniform sampler2D u_texture;\n");
        builder.addSamplerBinding(0, "u_texture", 1);
        // Wrapping has to happen between the division and the lookup, and texture2DProj does both
        // at once, so repeating fills divide by hand. The same code serves where the projective
        // lookup is not allowed. fract turns 1.25 into 0.25 and -0.25 into 0.75.
        if (projective && (repeat || !options.projectiveLookupAllowed))
            builder.appendBody(kFragment,
                "vec2 tmptexCoord = fract(v_texCoord.xy/v_texCoord.z);\ncur_color = texture2D(u_texture, "
                "tmptexCoord);\n");
        else if (projective)
            builder.appendBody(kFragment, "cur_color = texture2DProj(u_texture, v_texCoord.xyz);\n");
        else if (repeat)
            builder.appendBody(kFragment,
                "vec2 tmptexCoord = fract(v_texCoord);\ncur_color = texture2D(u_texture, tmptexCoord);\n");
        else
            builder.appendBody(kFragment, "cur_color = texture2D(u_texture, v_texCoord);\n");
    }
    // Runs after either kind of sampling and before any colour transform, so the transform sees
    // red and blue in their proper places.
    if (flags & kProgramSwapRedBlue)
        builder.appendBody(kFragment, "cur_color = cur_color.zyxw;\n");
}

// Turns the interpolated coordinate into a position along a colour ramp texture. The type comes
// from the low half of the key's shape byte, and a value other than 1 or 2 is drawn as linear.
void appendGradientPiece(GLSLProgramBuilder& builder, uint32_t gradientType)
{
    builder.appendDeclarations(kFragment, "varying vec2 v_texCoord;\nuniform sampler2D u_texture;\n");
    builder.addSamplerBinding(0, "u_texture", 1);
    switch (gradientType) {
    case 2: // focal radial
        builder.appendDeclarations(kFragment, "uniform float u_focal;\nuniform float u_focalDenom;\n");
        // Solves for the ramp position along the ray from the focal point through the pixel. With
        // u_focal 0.5 and u_focalDenom 0.75, the point (1, 0) gives (0.25 + 0.5) / 0.75 = 1, the
        // end of the ramp. With 0 and 1 the formula shrinks to the plain radial length. The
        // denominator is divided by, so it must not be zero.
        builder.appendBody(kFragment,
            "float x = (v_texCoord.x - u_focal);\nx = ((x*u_focal) + sqrt( x*x + "
            "(v_texCoord.y*v_texCoord.y)*u_focalDenom)) / u_focalDenom;\ncur_color = texture2D(u_texture, "
            "vec2(x, "
            "0.0));\n");
        break;
    case 1: // radial
        // The distance from the origin is the ramp position, so the texture matrix has to map the
        // gradient's outer circle to radius 1: (0.6, 0.8) samples at 1.0.
        builder.appendBody(kFragment,
            "float len = length( v_texCoord );\ncur_color = texture2D(u_texture, vec2(len, 0.0));\n");
        break;
    default: // linear
        builder.appendBody(kFragment, "cur_color = texture2D(u_texture, v_texCoord);\n");
        break;
    }
}

} // namespace

// Appends the colour transform and leaves cur_color premultiplied on each path, whichever form it
// arrives in. The caller must say truthfully which form that is, as the generated code cannot
// tell.
void appendColorTransformPiece(GLSLProgramBuilder& builder, uint32_t flags, bool sourcePremultiplied)
{
    if (!(flags & kProgramColorTransform)) {
        if (!sourcePremultiplied)
            builder.appendBody(kFragment, kPremultiplyLine);
        return;
    }
    // Looked at only when the general transform flag is set too; alone it has no effect.
    if (flags & kProgramAlphaOnlyTransform) {
        builder.appendDeclarations(kFragment, "uniform float u_alpha_scale;\n");
        if (sourcePremultiplied) {
            // Premultiplied colour shrinks along with its alpha, so one factor on all four
            // channels gives the same result as dividing, scaling alpha and multiplying again.
            builder.appendBody(kFragment, "  cur_color *= u_alpha_scale;\n");
        } else {
            builder.appendBody(kFragment, "  cur_color.a *= u_alpha_scale;\n");
            builder.appendBody(kFragment, kPremultiplyLine);
        }
        return;
    }
    builder.appendDeclarations(kFragment, "uniform vec4 u_ct_scale;\nuniform vec4 u_ct_bias;\n");
    // Scale and bias apply to straight colour, so premultiplied input is divided by its alpha
    // first. Pixels with alpha 0 are skipped, which avoids the division by zero and also means an
    // alpha bias does not make them visible. Premultiplied (0.25, 0, 0, 0.5) with an alpha scale
    // of 0.5 and no bias becomes (0.5, 0, 0, 0.25), and the last line makes it (0.125, 0, 0,
    // 0.25).
    builder.appendBody(kFragment,
        sourcePremultiplied
            ? "if ( cur_color.a!=0.0 ) {\n  cur_color.rgb *= 1.0/cur_color.a;\n  cur_color = clamp( "
              "((cur_color * u_ct_scale) + u_ct_bias), 0.0, 1.0 );\n}\n"
            : "if ( cur_color.a!=0.0 ) cur_color = clamp( ((cur_color * u_ct_scale) + u_ct_bias), "
              "0.0, 1.0 );\n");
    builder.appendBody(kFragment, kPremultiplyLine);
}

// Builds a whole fill program. The fragment stage runs in a fixed order: directive, precision,
// colour source, colour transform, blend, output.
void composeFillProgram(GLSLProgramBuilder& builder, const ProgramKey& key, const ComposeOptions& options)
{
    const uint32_t blendMode = blendOf(key);
    appendFillVertexStage(builder, key);
    openFragmentStage(builder, blendMode, options);
    // Fragment shaders in GLSL ES have no default float precision, so this must precede the float
    // uniforms and varyings, yet follow the extension directive.
    builder.appendDeclarations(kFragment, "precision mediump float;\n");
    builder.appendBody(kFragment, "vec4 cur_color;\n");
    switch (key.kind) {
    case kProgramSolidFill:
        // The colour transform is applied to the colour before it is set.
        builder.appendDeclarations(kFragment, "uniform vec4 u_solidColor;\n");
        // No premultiply step follows for this kind, so the uniform's value enters the blend piece
        // exactly as given.
        builder.appendBody(kFragment, "cur_color = u_solidColor;\n");
        break;
    case kProgramBitmapFill:
        appendBitmapPiece(builder, flagsOf(key), options);
        appendColorTransformPiece(builder, flagsOf(key), true);
        break;
    case kProgramGradientFill:
        // The colour transform is baked into the ramp texture.
        appendGradientPiece(builder, gradientTypeOf(key));
        break;
    default:
        break;
    }
    closeFragmentStage(builder, blendMode, options);
}

// Builds the program for a textured rectangle in one of two forms that differ only in the vertex
// stage: the offset comes either from a uniform or from each vertex.
void composeTextureRectProgram(
    GLSLProgramBuilder& builder, const ProgramKey& key, const ComposeOptions& options)
{
    if (key.kind == kProgramTextureRectOffset) {
        builder.appendDeclarations(kVertex,
            "precision mediump float;\nattribute vec4 a_position;\nuniform vec4 u_viewTransform;\nuniform "
            "vec4 "
            "u_modelTransform;\nuniform vec4 u_modelOffset;\nuniform mat4 u_textureMatrix;\nvarying vec2 "
            "v_texCoord;\nuniform float u_screenDepth;\n");
        // The position attribute carries the offset in xy and the corner in zw. As the offset
        // travels with the vertex, rectangles at different places can share one draw. Texture
        // coordinates come from the corner alone, so the offset does not shift the picture.
        builder.appendBody(kVertex,
            "vec4 object_pos = vec4(vec3(a_position.zw,0.0),1.0);\nv_texCoord = (u_textureMatrix * "
            "object_pos).xy;\nvec4 world_pos = vec4(vec3(object_pos.xy*u_modelTransform.xw + "
            "object_pos.yx*u_modelTransform.zy, 0) + vec3(a_position.xy, 0.0),1.0);\ngl_Position = "
            "vec4(vec3(u_viewTransform.xy*world_pos.xy+u_viewTransform.zw,u_screenDepth),1.0);\n");
    } else {
        builder.appendDeclarations(kVertex,
            "precision mediump float;\nattribute vec2 a_position;\nuniform vec4 u_viewTransform;\nuniform "
            "vec4 "
            "u_modelTransform;\nuniform vec4 u_modelOffset;\nuniform mat4 u_textureMatrix;\nvarying vec2 "
            "v_texCoord;\nuniform float u_screenDepth;\n");
        builder.appendBody(kVertex,
            "vec4 object_pos = vec4(vec3(a_position,0.0),1.0);\nv_texCoord = (u_textureMatrix * "
            "object_pos).xy;\nvec4 "
            "world_pos = vec4(vec3(object_pos.xy*u_modelTransform.xw + object_pos.yx*u_modelTransform.zy, "
            "0)+u_modelOffset.xyz,1.0);\ngl_Position = "
            "vec4(vec3(u_viewTransform.xy*world_pos.xy+u_viewTransform.zw,u_screenDepth),1.0);\n");
    }
    builder.addAttributeBinding(kAttributePosition, "a_position");

    const uint32_t blendMode = blendOf(key);
    openFragmentStage(builder, blendMode, options);
    builder.appendDeclarations(
        kFragment, "precision mediump float;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\n");
    builder.addSamplerBinding(0, "u_texture", 1);
    // Declares cur_color and fills it in one statement, unlike the fills, which declare it first.
    builder.appendBody(kFragment, "vec4 cur_color = texture2D(u_texture, v_texCoord );\n");
    // The texture is taken as premultiplied, so it must have been uploaded or rendered that way.
    appendColorTransformPiece(builder, flagsOf(key), true);
    closeFragmentStage(builder, blendMode, options);
}

// Of the key's second word only the blend mode is used here. Colour varies per vertex, so glyphs
// of different colours can share a draw.
void composeGlyphProgram(GLSLProgramBuilder& builder, const ProgramKey& key, const ComposeOptions& options)
{
    builder.appendDeclarations(kVertex,
        "uniform vec4 u_viewTransform;\nuniform vec4 u_modelTransform;\nuniform vec4 u_modelOffset;\nuniform "
        "float "
        "u_screenDepth;\nuniform mat4 u_textureMatrix;\nattribute vec2 a_position;\nattribute vec2 "
        "a_texCoord;\nattribute vec4 a_color;\nvarying vec2 v_texCoord;\nvarying vec4 v_color;\n");
    builder.addAttributeBinding(kAttributePosition, "a_position");
    builder.addAttributeBinding(kAttributeTexCoord, "a_texCoord");
    builder.addAttributeBinding(kAttributeColor, "a_color");
    // The colour attribute is reordered with bgra, so the vertex data holds blue first and alpha
    // last.
    builder.appendBody(kVertex,
        "vec4 world_pos;\nvec4 object_pos;\nobject_pos = vec4(vec3(a_position, 0.0), 1.0);\nworld_pos = "
        "vec4(vec3(object_pos.xy*u_modelTransform.xw + object_pos.yx*u_modelTransform.zy, "
        "0)+u_modelOffset.xyz,1.0);\nv_texCoord = (u_textureMatrix * vec4(vec3(a_texCoord, 0.0), "
        "1.0)).xy;\nv_color = "
        "a_color.bgra;\ngl_Position = vec4(vec3(u_viewTransform.xy * world_pos.xy + "
        "u_viewTransform.zw,u_screenDepth),1.0);\n");

    const uint32_t blendMode = blendOf(key);
    openFragmentStage(builder, blendMode, options);
    builder.appendDeclarations(kFragment,
        "precision mediump float;\nuniform sampler2D u_texture;\nvarying vec2 v_texCoord;\nvarying vec4 "
        "v_color;\n");
    // Only the texture's alpha is used, as coverage. The vertex colour is straight and is
    // premultiplied after the coverage is applied: (1, 0, 0, 0.5) at coverage 0.5 gives alpha 0.25
    // and colour (0.25, 0, 0).
    builder.appendBody(kFragment,
        "vec4 cur_color;\ncur_color = v_color;\ncur_color.a *= texture2D(u_texture, "
        "v_texCoord).a;\ncur_color.rgb *= "
        "cur_color.a;\n");
    builder.addSamplerBinding(0, "u_texture", 1);
    closeFragmentStage(builder, blendMode, options);
}
