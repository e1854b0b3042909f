// media/video/h263/H263EncoderMacroblock.h
//
// Coding of one macroblock by the encoder: the blocks transformed,
// quantised and reconstructed exactly as the decoder will, then the
// macroblock header, vector differences and coefficient events written.
#pragma once

#include "media/video/h263/H263EncoderState.h"

#include <cstdint>

struct H263MacroblockContext {
    H263EncoderState* state;
    const uint8_t* inputY;
    const uint8_t* inputU;
    const uint8_t* inputV;
    const H263Reconstruction* reference;
    H263Reconstruction* current;
    bool predicted;
    int32_t quantiser;
    int32_t quantiserChange;
};

// mode: 0 inter, 1 inter with quantiser change, 2 four vectors, 3 intra,
// 4 intra with quantiser change. Answers 0 or 44, 47, 48; *skipped tells
// whether an inter macroblock went out as the single bit 1.
int32_t h263EncodeMacroblock(H263MacroblockContext& context, int index, int mode, bool* skipped);
void h263WritePictureHeader(H263BitStream* writer, const H263PictureInfo& picture, int32_t quantiser);
