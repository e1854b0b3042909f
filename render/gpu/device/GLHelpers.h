// render/gpu/device/GLHelpers.h
//
// Small pieces every GL-side part of the GPU device uses: the GL error
// drain (with the player's one GPU out-of-memory report), the extension
// name match, and the textured-quad draw through a blit program.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"

#include <cstdint>

class BlitProgramSet;
class CorePlayer;

// Reads GL errors until none is left; answers the last one read (0: none).
// GL_OUT_OF_MEMORY among them reaches player's GPU out-of-memory report,
// once per player.
GLenum drainGLErrors(CorePlayer* player);
inline bool isGLErrorFree()
{
    return drainGLErrors(nullptr) == 0;
}
// The one-shot report: the first call for a player sets its flag and
// reports; later calls do nothing. Null: nothing.
void noteGPUOutOfMemory(CorePlayer* player);

// Whether name occurs in list followed by a blank or by the end of the
// list. The character before the occurrence is not examined, so the
// match is on the name's end only.
bool hasGLExtension(const char* list, const char* name);

// A quad corner: position (x, y) and texture coordinate (u, v).
struct BlitVertex {
    float x, y, u, v;
};
static_assert(sizeof(BlitVertex) == 16);

// The caller's colour-matrix record: the 3 x 3 matrix first (row-major),
// the rest unused but compared, so the cache sees the whole record.
struct BlitColourMatrix {
    float values[16] = {};
};

// Draws the quad (vertices in strip order 0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right) with the program of kind: projection
// (x scale, y scale, x offset, y offset), the colour matrix for the
// matrix kinds with its luma offset (0..255), blending premultiplied
// source over when blend is set. Uniforms equal to the program's cached
// ones are not uploaded again.
void drawBlitQuad(BlitProgramSet& set, const float projection[4], const BlitVertex vertices[4],
    const BlitColourMatrix* matrix, bool blend, int32_t kind, float lumaOffset);
