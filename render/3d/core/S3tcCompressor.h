// render/3d/core/S3tcCompressor.h
//
// S3tcCompressor: the program's own single-pass S3TC encoder for bitmaps
// uploaded into block-compressed textures: DXT1 (8 bytes a 4 x 4 block) or
// DXT5 (16). Endpoints come from the channel with the largest range, the
// indices from each pixel's projection onto the endpoint line in integer
// arithmetic; no refinement. Images whose size is not a multiple of 4 (or
// whose rows are not 16-byte aligned) are copied once into a padded
// scratch image that repeats the last column and row. Large images are
// split into bands of block rows that run as job kind 10 on the player's
// idle job threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class BackgroundThreadManager;

class S3tcCompressor {
public:
    static constexpr int32_t kDxt1 = 1;
    static constexpr int32_t kDxt1Alt = 2;
    static constexpr int32_t kDxt5 = 5;
    static constexpr int kJobKind = 10;
    static constexpr int32_t kMostBands = 15;

    using BlockEncoder = void (*)(const uint8_t* block, int32_t stride, uint8_t* out);

    // pixels are 32-bit B, G, R, A, rows stride bytes apart. On success out
    // holds ceil(height / 4) x ceil(width / 4) blocks in row order, zeroed
    // first; false (nothing allocated) for a bad image or kind.
    static bool compress(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t kind,
        int32_t reserved, std::unique_ptr<uint8_t[]>* outBlocks, size_t* outLength,
        BackgroundThreadManager* jobs);
    static void compressDxt1Block(const uint8_t* block, int32_t stride, uint8_t* out);
    static void compressDxt5Block(const uint8_t* block, int32_t stride, uint8_t* out);

    struct CompressionBand {
        int32_t blockRows;
        int32_t blockColumns;
        int32_t step; // output 8-byte units per block
        uint8_t* output;
        const uint8_t* input;
        int32_t inputStride;
        BlockEncoder encoder;
    };
    // The job of kind 10: the block rows of one band.
    static void runCompressionBand(void* band);
    // Makes kind 10 this compressor's job (idempotent).
    static void registerJob();
};
