// media/sound/SoundBlockOps.h
//
// The in-place operations buffer mixing applies to one channel's block and
// the sum of all blocks: conversion to the output layout (44.1 kHz 16-bit
// stereo), the volume envelope, the sound transform and the saturating
// sum. They allocate nothing and know nothing of channels, so the
// benchmark and the tests call them as the mixer does.
#pragma once

#include "media/sound/SoundXform.h"

#include <cstdint>

struct SoundEnvelope;

namespace soundblock {

// Converts frames frames of format (bits 0-3) in block, in place, to the
// output layout; block must hold the converted frames (4 bytes each at
// 44.1 kHz). prevFrame is the last frame of the previous block, in the
// channel's own format: the first doubled frame is averaged with it.
// Answers the frames after conversion.
int32_t convertToOutput(uint32_t format, uint8_t* block, int32_t frames, const uint8_t* prevFrame);

// Applies envelope to a block of format whose first frame is at position44
// and that covers frames44 (44k units). Gains run in Q15 (32,768 = unity);
// a result beyond the sample range saturates.
void applyEnvelope(
    uint32_t format, uint8_t* samples, int32_t frames44, int32_t position44, const SoundEnvelope& envelope);

// Applies xform in place to 16-bit samples of format (nothing for 8-bit or
// the identity); results saturate.
void applySoundXform(int16_t* samples, int32_t frames, uint32_t format, const SoundXform& xform);

// The transform that applies b first, then a.
SoundXform composeSoundXform(const SoundXform& a, const SoundXform& b);

// Sums count blocks of samples 16-bit samples into out, saturating;
// scratch (1,024 ints) serves three or more blocks. No blocks: silence.
void sumBlocks(int16_t* out, const int16_t* const* blocks, int count, int32_t samples, int32_t* scratch);

constexpr int32_t kScratchSamples = 1024;

inline int16_t saturate16(int64_t value)
{
    return int16_t(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

} // namespace soundblock
