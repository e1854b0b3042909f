// render/gpu/renderer/ProgramComposer.h
//
// The text pieces of the renderer's programs and their order: a fill
// program (solid, bitmap or gradient, any stroke kind), a texture
// rectangle, glyphs. Each writes both stages of a builder from a program
// key; linking and caching are the renderer's.
#pragma once

#include "render/gpu/renderer/RendererDeviceCaps.h"

#include <cstdint>

class GLSLProgramBuilder;
struct ProgramKey;

struct ComposeOptions {
    RendererDeviceCaps::FramebufferFetch fetch = RendererDeviceCaps::FramebufferFetch::kNone;
    // Off: projective bitmap lookups divide in the shader instead.
    bool projectiveLookupAllowed = true;
};

// Kinds 0x10000, 0x20000 and 0x30000.
void composeFillProgram(GLSLProgramBuilder& builder, const ProgramKey& key, const ComposeOptions& options);
// Kinds 0x1000000 and 0x1000001.
void composeTextureRectProgram(
    GLSLProgramBuilder& builder, const ProgramKey& key, const ComposeOptions& options);
// Kind 0x2000000.
void composeGlyphProgram(GLSLProgramBuilder& builder, const ProgramKey& key, const ComposeOptions& options);

// The colour-transform piece: flags 0x1 (present) and 0x2000 (alpha only).
void appendColorTransformPiece(GLSLProgramBuilder& builder, uint32_t flags, bool sourcePremultiplied);
