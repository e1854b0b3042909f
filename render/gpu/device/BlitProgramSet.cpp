// render/gpu/device/BlitProgramSet.cpp
#include "render/gpu/device/BlitProgramSet.h"

#include "media/video/gl/GLDeviceBase.h"

#include <algorithm>
#include <iterator>

namespace {

const char* const kVertexText = "attribute highp vec2 pos;\n"
                                "attribute highp vec2 tex0;\n"
                                "varying highp vec2 _TexCoord0;\n"
                                "uniform highp vec4 proj;\n"
                                "void main() {\n"
                                "     gl_Position=vec4(pos.x*proj.x+proj.z,pos.y*proj.y+proj.w,0.0,1.0);\n"
                                "     _TexCoord0=tex0;\n"
                                "}\n";

const char* const kPlainText = "precision mediump float;\n"
                               "varying highp vec2 _TexCoord0;\n"
                               "uniform sampler2D s0;\n"
                               "lowp vec4 r0;\n"
                               "void main(void) {\n"
                               "     gl_FragColor = texture2D(s0, _TexCoord0);\n"
                               "}\n";

// Swaps red and blue: a sampled (1, 0, 0, 1) is written as (0, 0, 1, 1).
const char* const kBGRAText = "precision mediump float;\n"
                              "varying highp vec2 _TexCoord0;\n"
                              "uniform sampler2D s0;\n"
                              "lowp vec4 r0;\n"
                              "void main(void) {\n"
                              "     r0 = texture2D(s0, _TexCoord0);\n"
                              "     r0 = r0.bgra;\n"
                              "     gl_FragColor = r0;\n"
                              "}\n";

// A rectangle sampler is addressed in texels, not in 0 to 1, so tex0 must be given in pixels for
// this kind.
const char* const kRectangleText = "precision mediump float;\n"
                                   "varying highp vec2 _TexCoord0;\n"
                                   "uniform sampler2DRect s0;\n"
                                   "void main() {\n"
                                   "  gl_FragColor = texture2DRect(s0, _TexCoord0).rgba;\n"
                                   "}\n";

// s1 supplies two values, in its red and alpha channels. They must move to g and b before r is
// overwritten from s0. mat[3] is an offset added before the weighting, so this is not an ordinary
// matrix product: a sample of 0.5 with offset -0.0625 is weighted as 0.4375. Note the order too:
// mat[1] weights b and mat[2] weights g.
const char* const kTwoPlaneYUVText = "precision mediump float;\n"
                                     "varying highp vec2 _TexCoord0;\n"
                                     "uniform lowp mat4 mat;\n"
                                     "uniform sampler2D s0;\n"
                                     "uniform sampler2D s1;\n"
                                     "lowp vec4 r0;\n"
                                     "void main(void) {\n"
                                     "     r0    = texture2D(s1, _TexCoord0);\n"
                                     "\t  r0.gb = r0.ra;\n"
                                     "     r0.r  = texture2D(s0, _TexCoord0).r;\n"
                                     "     r0   += mat[3];\n"
                                     "     r0    = (r0.rrrr*mat[0])+\n"
                                     "             (r0.bbbb*mat[1])+\n"
                                     "             (r0.gggg*mat[2]);\n"
                                     "     gl_FragColor = r0;\n"
                                     "}\n";

// Takes each component from the red channel of its own texture, then applies the same offset and
// weights as the two-plane text, so one matrix layout serves both.
const char* const kThreePlaneYUVText = "precision mediump float;\n"
                                       "varying highp vec2 _TexCoord0;\n"
                                       "uniform lowp mat4 mat;\n"
                                       "uniform sampler2D s0;\n"
                                       "uniform sampler2D s1;\n"
                                       "uniform sampler2D s2;\n"
                                       "lowp vec4 r0;\n"
                                       "void main(void) {\n"
                                       "     r0.r  = texture2D(s0, _TexCoord0).r;\n"
                                       "     r0.g  = texture2D(s1, _TexCoord0).r;\n"
                                       "     r0.b  = texture2D(s2, _TexCoord0).r;\n"
                                       "     r0   += mat[3];\n"
                                       "     r0    = (r0.rrrr*mat[0])+\n"
                                       "             (r0.bbbb*mat[1])+\n"
                                       "             (r0.gggg*mat[2]);\n"
                                       "     gl_FragColor = r0;\n"
                                       "}\n";

// The sampled alpha is not used; the output alpha comes from the fourth components of mat[0] to
// mat[2].
const char* const kColourMatrixText = "precision mediump float;\n"
                                      "varying highp vec2 _TexCoord0;\n"
                                      "uniform lowp mat4 mat;\n"
                                      "uniform sampler2D s0;\n"
                                      "lowp vec4 r0;\n"
                                      "void main(void) {\n"
                                      "     r0  = texture2D(s0, _TexCoord0);\n"
                                      "     r0 += mat[3];\n"
                                      "     r0  = (r0.rrrr*mat[0])+\n"
                                      "           (r0.bbbb*mat[1])+\n"
                                      "           (r0.gggg*mat[2]);\n"
                                      "     gl_FragColor = r0;\n"
                                      "}\n";

// The extension lines have to stay ahead of the first declaration, as GLSL ES requires.
// samplerExternalOES reads a texture bound to the external target, not to GL_TEXTURE_2D.
const char* const kExternalText = "#extension GL_OES_EGL_image_external : require\n"
                                  "#extension GL_OES_EGL_image_external : enable\n"
                                  "precision mediump float;\n"
                                  "varying highp vec2 _TexCoord0;\n"
                                  "uniform samplerExternalOES s0;\n"
                                  "lowp vec4 r0;\n"
                                  "void main(void) {\n"
                                  "     gl_FragColor = texture2D(s0, _TexCoord0);\n"
                                  "}\n";

// Per kind: the fragment text (null: no program) and the kinds whose
// sampler counts compiling it sets (the plain kinds share one text).
struct KindRow {
    const char* fragment;
    int32_t samplers;
    // Only the sampler count is shared. Kinds 0, 3 and 4 still get a separate program each, with
    // separate caches.
    int32_t sharedKinds[3];
};
// Fills unused sharedKinds entries; it is no valid index, so ensureProgram skips it.
constexpr int32_t kNone = -1;
// Indexed directly by kind, so a row's position is its meaning and rows must not be reordered.
const KindRow kKindRows[BlitProgramSet::kKinds] = {
    /* 0 */ { kPlainText, 1, { 0, 3, 4 } },
    /* 1 */ { kBGRAText, 1, { 1, kNone, kNone } },
    /* 2 */ { kRectangleText, 1, { 2, kNone, kNone } },
    /* 3 */ { kPlainText, 1, { 0, 3, 4 } },
    /* 4 */ { kPlainText, 1, { 0, 3, 4 } },
    /* 5 */ { nullptr, 0, { kNone, kNone, kNone } },
    /* 6 */ { nullptr, 0, { kNone, kNone, kNone } },
    /* 7 */ { nullptr, 0, { kNone, kNone, kNone } },
    /* 8 */ { nullptr, 0, { kNone, kNone, kNone } },
    /* 9 */ { kTwoPlaneYUVText, 2, { 9, kNone, kNone } },
    /* 10 */ { nullptr, 0, { kNone, kNone, kNone } },
    /* 11 */ { nullptr, 0, { kNone, kNone, kNone } },
    /* 12 */ { kThreePlaneYUVText, 3, { 12, kNone, kNone } },
    /* 13 */ { kColourMatrixText, 1, { 13, kNone, kNone } },
    /* 14 */ { kExternalText, 1, { 14, kNone, kNone } },
    /* 15 */ { nullptr, 0, { kNone, kNone, kNone } },
};

} // namespace

// The location arrays have no initialisers in the class, so they hold nothing usable until this
// reset.
BlitProgramSet::BlitProgramSet()
{
    resetCaches();
}

BlitProgramSet::~BlitProgramSet() = default;

// The marker is -2 because GL itself answers -1 for a name the program does not use; the two cases
// stay distinct. Programs, sampler counts and buffers are left alone.
void BlitProgramSet::resetCaches()
{
    std::fill(std::begin(posLocations), std::end(posLocations), kNotLookedUp);
    std::fill(std::begin(tex0Locations), std::end(tex0Locations), kNotLookedUp);
    std::fill(std::begin(projLocations), std::end(projLocations), kNotLookedUp);
    std::fill(std::begin(matLocations), std::end(matLocations), kNotLookedUp);
    std::fill(std::begin(lastSamplerValues), std::end(lastSamplerValues), kNotLookedUp);
    for (auto& row : samplerLocations)
        std::fill(std::begin(row), std::end(row), kNotLookedUp);
    // GL sets the uniforms of a freshly linked program to zero, so zeroed caches agree with what
    // the program really holds.
    for (auto& row : cachedProjections)
        std::fill(std::begin(row), std::end(row), 0.0f);
    for (auto& row : cachedMatrices)
        std::fill(std::begin(row), std::end(row), 0.0f);
    std::fill(std::begin(cachedLumaOffsets), std::end(cachedLumaOffsets), 0.0f);
}

// Does for one kind what resetCaches does for all, so the programs of other kinds keep their
// caches. kind is not checked here; ensureProgram has already done so.
void BlitProgramSet::resetKind(int32_t kind)
{
    posLocations[kind] = tex0Locations[kind] = projLocations[kind] = matLocations[kind] = kNotLookedUp;
    lastSamplerValues[kind] = kNotLookedUp;
    std::fill(std::begin(samplerLocations[kind]), std::end(samplerLocations[kind]), kNotLookedUp);
    std::fill(std::begin(cachedProjections[kind]), std::end(cachedProjections[kind]), 0.0f);
    std::fill(std::begin(cachedMatrices[kind]), std::end(cachedMatrices[kind]), 0.0f);
    cachedLumaOffsets[kind] = 0.0f;
}

void BlitProgramSet::releaseGL()
{
    if (vertexBuffer)
        gl().glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer)
        gl().glDeleteBuffers(1, &indexBuffer);
    // Zeroed names make a second call delete nothing.
    vertexBuffer = indexBuffer = 0;
    // Taken by reference, so that the zero below reaches the array.
    for (GLuint& program : programs) {
        if (program)
            gl().glDeleteProgram(program);
        program = 0;
    }
    resetCaches();
}

bool BlitProgramSet::forgetGL()
{
    // No GL call is made, because the names belong to a context that is gone. Stale locations may
    // remain until ensureProgram resets them.
    std::fill(std::begin(programs), std::end(programs), 0u);
    bufferMode = false;
    return true;
}

// Returns the cached program or makes one, which needs a current context. Failures return 0 and
// store nothing, so the whole attempt runs again on the next call.
GLuint BlitProgramSet::ensureProgram(int32_t kind)
{
    if (kind < 0 || kind >= kKinds)
        return 0;
    if (programs[kind])
        return programs[kind];
    const KindRow& row = kKindRows[kind];
    if (!row.fragment)
        return 0;
    // Set before compiling, so the counts are in place even when the compile fails. Making kind 3
    // sets the count to 1 for kinds 0, 3 and 4.
    for (int32_t shared : row.sharedKinds)
        if (shared != kNone)
            samplerCounts[shared] = row.samplers;

    const GLuint vertex = compileGLShader(GL_VERTEX_SHADER, kVertexText);
    // Skipped when the vertex shader failed, so below only the vertex shader can be left over to
    // delete.
    const GLuint fragment = vertex ? compileGLShader(GL_FRAGMENT_SHADER, row.fragment) : 0;
    if (!vertex || !fragment) {
        if (vertex)
            gl().glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = gl().glCreateProgram();
    if (!program) {
        gl().glDeleteShader(vertex);
        gl().glDeleteShader(fragment);
        return 0;
    }
    gl().glAttachShader(program, vertex);
    gl().glAttachShader(program, fragment);
    // No attribute locations are bound before linking, so GL picks them and they may differ
    // between programs. That is why they are cached per kind.
    gl().glLinkProgram(program);
    GLint status = 0;
    gl().glGetProgramiv(program, GL_LINK_STATUS, &status);
    // The shaders go with the program either way: a linked program keeps
    // what it needs, and a failed one is not kept.
    gl().glDeleteShader(vertex);
    gl().glDeleteShader(fragment);
    if (status != 1) {
        gl().glDeleteProgram(program);
        programs[kind] = 0;
        return 0;
    }
    // A new program has none of the uniform values the caches remember
    // (after forgetGL they belong to the lost one): look up and upload anew.
    resetKind(kind);
    // Stored only once linked, so a non-zero entry is a usable program.
    programs[kind] = program;
    return program;
}
