// render/gpu/device/GLHelpers.cpp
#include "render/gpu/device/GLHelpers.h"

#include "player/core/CorePlayer.h"
#include "render/gpu/device/BlitProgramSet.h"

#include <cstring>

// GL hands out one recorded error per call, hence the loop. The result is the last error read, or
// GL_NO_ERROR when there was none, so callers can use it as a plain failure test.
GLenum drainGLErrors(CorePlayer* player)
{
    GLenum last = GL_NO_ERROR;
    // A lost context may answer errors for ever; a bound keeps the drain
    // from hanging.
    for (int i = 0; i < 1024; ++i) {
        const GLenum error = gl().glGetError();
        if (error == GL_NO_ERROR)
            break;
        last = error;
        if (error == GL_OUT_OF_MEMORY)
            noteGPUOutOfMemory(player);
    }
    return last;
}

// Reports at most once for as long as the player's flag stays set. The flag goes up before the
// report, so a further note raised during the report returns at once. A null player is ignored.
void noteGPUOutOfMemory(CorePlayer* player)
{
    if (!player || player->gpuOutOfMemoryFlag())
        return;
    player->setGPUOutOfMemoryFlag();
    player->reportGPUOutOfMemory();
}

bool hasGLExtension(const char* list, const char* name)
{
    if (!list || !name || !*list)
        return false;
    const size_t length = std::strlen(name);
    // A hit counts only when the name ends there. Looking for "GL_EXT_texture" in
    // "GL_EXT_texture_rg GL_EXT_texture", the first hit is followed by '_' and passed over, and
    // the second ends the list and gives true. The start is not checked, so a name given without
    // its prefix matches too.
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const char after = at[length];
        if (after == ' ' || after == '\0')
            return true;
        if (!*at)
            break;
    }
    return false;
}

// Uniform values live in the program object, so the set keeps a copy per kind of what was last
// sent and skips equal values. Those copies must be reset whenever a kind's program is made anew.
// On return the program stays in use and its attribute arrays stay enabled.
void drawBlitQuad(BlitProgramSet& set, const float projection[4], const BlitVertex vertices[4],
    const BlitColourMatrix* matrix, bool blend, int32_t kind, float lumaOffset)
{
    // 1. The program for this kind.
    const GLuint program = set.ensureProgram(kind);
    if (!program)
        return;
    // 2. Locations, once per program.
    if (set.posLocations[kind] == BlitProgramSet::kNotLookedUp) {
        // The position's location alone marks all four as looked up, so they must be filled in
        // together.
        set.posLocations[kind] = gl().glGetAttribLocation(program, "pos");
        set.tex0Locations[kind] = gl().glGetAttribLocation(program, "tex0");
        set.projLocations[kind] = gl().glGetUniformLocation(program, "proj");
        set.matLocations[kind] = gl().glGetUniformLocation(program, "mat");
    }
    gl().glUseProgram(program);
    // 3. Vertices from memory.
    const GLint pos = set.posLocations[kind];
    const GLint tex0 = set.tex0Locations[kind];
    // With a buffer bound, the pointers below would be taken as offsets into it instead of memory
    // addresses.
    gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (pos >= 0) {
        gl().glVertexAttribPointer(GLuint(pos), 2, GL_FLOAT, GL_FALSE, sizeof(BlitVertex), &vertices[0].x);
        gl().glEnableVertexAttribArray(GLuint(pos));
    }
    if (tex0 >= 0) {
        gl().glVertexAttribPointer(GLuint(tex0), 2, GL_FLOAT, GL_FALSE, sizeof(BlitVertex), &vertices[0].u);
        gl().glEnableVertexAttribArray(GLuint(tex0));
    }
    // 4. The projection, when it changed.
    float* cachedProjection = set.cachedProjections[kind];
    if (std::memcmp(cachedProjection, projection, 4 * sizeof(float)) != 0) {
        std::memcpy(cachedProjection, projection, 4 * sizeof(float));
        gl().glUniform4fv(set.projLocations[kind], 1, projection);
    }
    // 5. The colour matrix, when it changed: columns (m0, m3, m6, 0),
    // (m1, m4, m7, 0), (m2, m5, m8, 0), then the offsets added first.
    if (matrix && set.matLocations[kind] >= 0
        && (std::memcmp(set.cachedMatrices[kind], matrix->values, sizeof(matrix->values)) != 0
            || set.cachedLumaOffsets[kind] != lumaOffset)) {
        std::memcpy(set.cachedMatrices[kind], matrix->values, sizeof(matrix->values));
        set.cachedLumaOffsets[kind] = lumaOffset;
        const float* m = matrix->values;
        // A luma offset of 16 becomes -16 / 256 = -0.0625 in the last column, beside -0.5 for each
        // of the other two channels.
        const GLfloat columns[16] = { m[0], m[3], m[6], 0, m[1], m[4], m[7], 0, m[2], m[5], m[8], 0,
            -lumaOffset / 256.0f, -0.5f, -0.5f, 0 };
        gl().glUniformMatrix4fv(set.matLocations[kind], 1, GL_FALSE, columns);
    }
    // 6. Samplers on units 0, 1, ...
    const int32_t samplers = std::min(set.samplerCounts[kind], BlitProgramSet::kMaxSamplers);
    for (int32_t i = 0; i < samplers; ++i) {
        GLint& location = set.samplerLocations[kind][i];
        if (location == BlitProgramSet::kNotLookedUp) {
            const char name[3] = { 's', char('0' + i), '\0' };
            location = gl().glGetUniformLocation(program, name);
        }
        // One value is remembered per kind, not per sampler. With a single sampler it settles at 0
        // and nothing more is sent; with three it ends at 2, so the next draw sends 0, 1 and 2
        // again.
        if (i != set.lastSamplerValues[kind]) {
            gl().glUniform1i(location, i);
            set.lastSamplerValues[kind] = i;
        }
    }
    // 7. Premultiplied blending, or none.
    if (blend) {
        gl().glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl().glEnable(GL_BLEND);
    } else {
        gl().glDisable(GL_BLEND);
    }
    // 8. Draw the quad as two triangles.
    static const GLushort kIndices[6] = { 0, 1, 3, 0, 3, 2 };
    // The triangles share the edge from vertex 0 to vertex 3, so the four vertices must come in
    // strip order, not around the outline.
    gl().glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
}
