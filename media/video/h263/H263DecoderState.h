// media/video/h263/H263DecoderState.h
//
// H263DecoderState: what one decoder keeps between pictures (its two
// bordered picture buffers, per-macroblock types, quantisers and vectors)
// and H263PictureHeader, the fields of one picture's header.
#pragma once

#include "media/video/h263/H263BitStream.h"
#include "media/video/h263/H263Blocks.h"

#include <cstdint>

struct H263PictureHeader {
    int32_t version = 0;
    int32_t temporalReference = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t paddedWidth = 0;
    int32_t paddedHeight = 0;
    // 0 I, 1 P, 2 disposable P, 3 not defined.
    int32_t pictureType = 0;
    int32_t deblocking = 0;
    int32_t quantiser = 0;
};

enum H263MacroblockType : int16_t {
    kH263Inter = 0,
    kH263InterQuant = 1,
    kH263Inter4V = 2,
    kH263Intra = 3,
    kH263IntraQuant = 4,
};

// Borders of 16 samples let motion compensation read outside the picture.
constexpr int kH263DecoderBorder = 16;

struct H263DecoderState {
    int32_t paddedWidth = 0;
    int32_t paddedHeight = 0;
    int32_t macroblockCount = 0;
    H263BitStream* stream = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int16_t* macroblockTypes = nullptr;
    // Read only by the deblocking filter; a not-coded macroblock keeps the
    // quantiser of the last picture that coded it.
    int32_t* macroblockQuantisers = nullptr;
    // Four block vectors per macroblock (one-vector macroblocks repeat it).
    H263Vector* vectors = nullptr;
    int32_t currentBuffer = 0;
    H263Planes buffers[2] = {};
    uint8_t* allocations[2][3] = {};
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    // 0 as the header asks, 1 never, 2 always.
    int32_t deblockingMode = 0;
    int16_t* residual = nullptr;
    // The shared trees' build this decoder holds a reference to.
    uint32_t treeGeneration = 0;
};

int32_t h263InitDecoderState(H263DecoderState** out, int32_t width, int32_t height);
void h263FreeDecoderState(H263DecoderState* state);

// Start code and header; 12 for anything that is not a picture, 4 when the
// header is cut short.
int32_t h263ReadPictureHeader(H263BitStream* stream, H263PictureHeader* header);
int32_t h263DecodePicture(H263DecoderState* state, const uint8_t* data, int32_t length, H263Planes* output);

// Median prediction of block `block` (0 = whole macroblock or top-left,
// 1..3 the others) of macroblock (column, row).
H263Vector h263PredictMotionVector(const H263Vector* vectors, int columns, int column, int row, int block);

void h263DeblockPicture(
    const H263DecoderState* state, const H263Planes& source, const H263Planes& destination);
// One line across an edge: a, b | c, d with b and c next to it.
void h263DeblockEdge(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d, int strength);
int32_t h263DeblockStrength(int32_t quantiser);
