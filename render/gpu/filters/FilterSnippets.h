// render/gpu/filters/FilterSnippets.h
//
// The GLSL text of the GPU filter passes: the shell every pass shares (a
// quad mapped onto the pass's destination, one or two input textures) and
// each filter kind's piece. Pieces write into a program builder in a fixed
// order; the vertex stage is section 0, the fragment stage section 1.
// Loops have constant bounds and uniform arrays exact sizes, so each
// kernel size and tap count is a program of its own.
#pragma once

#include <cstdint>

class GLSLProgramBuilder;

// The shell's declarations and opening body lines: one input (u_texture)
// or two (u_texture0 the filters' object image, u_texture1 the input).
void appendFilterShell(GLSLProgramBuilder& builder, bool twoInputs);

void appendColorMatrixPiece(GLSLProgramBuilder& builder);

// The convolution kernel's passes: pass 0 un-premultiplies; pass 1
// convolves (count < 36 coefficients) and premultiplies again.
struct ConvolutionShape {
    int32_t count = 0;
    bool clamp = true;
    bool preserveAlpha = true;
    bool bias = false;
};
void appendConvolutionPiece(GLSLProgramBuilder& builder, int32_t pass, const ConvolutionShape& shape);

// Channel bits 1 red, 2 green, 4 blue, 8 alpha; any other value selects
// no channel. swapped: the map texture holds red and blue exchanged.
char displacementChannel(int32_t component, bool swapped);
struct DisplacementShape {
    int32_t componentX = 0;
    int32_t componentY = 0;
    int32_t mode = 0; // 0 wrap, 1 clamp, 2 ignore, 3 colour
    bool swapped = false;
};
void appendDisplacementPiece(GLSLProgramBuilder& builder, const DisplacementShape& shape);

// Tap count 3, 5, 7 or 9 (fewer than 3: nothing): the centre fetch and
// pairs of merged taps either side.
void appendBlurTapsPiece(GLSLProgramBuilder& builder, int32_t taps);

// The shadow family's pass 1: every pixel becomes its alpha (inverted for
// inner kinds other than the gradient glow).
void appendShadowAlphaPiece(GLSLProgramBuilder& builder, int32_t type, bool inner);
struct ShadowShape {
    int32_t type = 0; // the filter kind: 0, 2, 3, 4 or 7
    bool inner = false;
    bool knockout = false;
    bool showObject = true;
    bool twoSided = false;
    bool full = false;
};
// The final two-input pass: the blurred alpha shifted by the offset made
// the effect colour and composited with the object.
void appendShadowFinalPiece(GLSLProgramBuilder& builder, const ShadowShape& shape);
