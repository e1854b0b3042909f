// render/3d/kgal/KGALTranslator.h
//
// The KGAL to GLSL ES translation: the rewriting pass first, then one line
// of GLSL per token from a table of per-opcode templates, with the
// declarations the usage record calls for, written into a
// GLSLProgramBuilder's sections. ES3 syntax only for programs above
// version 1 on an ES 3 device; a few GPU-specific workarounds chosen by the
// GL vendor and renderer strings; kil emulated by nested blocks in version 1
// fragment programs.
#pragma once

#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/3d/kgal/KGALProgramUsage.h"

#include <cstddef>
#include <cstdint>

namespace kgal {

// False only when the rewriting fails. usage is replaced by the rewritten
// program's record when the pass changed the program.
bool translateKGAL(GLSLProgramBuilder& builder, int32_t shader, const uint8_t* program, size_t length,
    KGALProgramUsage& usage, const char* vendor, const char* renderer, bool alphaTextures, int32_t esLevel);

// Makes GLSLProgramBuilder::translateKGAL reach translateKGAL.
void installKGALTranslation();

} // namespace kgal
