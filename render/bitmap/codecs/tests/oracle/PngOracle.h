// render/bitmap/codecs/tests/oracle/PngOracle.h: PNG files written and read back
// by libpng, the decoder's and encoder's reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PngImageSpec {
    int width = 1;
    int height = 1;
    int colourType = 2;
    int depth = 8;
    bool interlaced = false;
    // Packed rows as libpng takes them (big-endian 16-bit samples).
    std::vector<uint8_t> rows;
    std::vector<uint8_t> paletteRgb;
    std::vector<uint8_t> trnsAlpha; // palette alphas
    int trnsGrey = -1; // grey key, or -1
    int trnsRgb[3] = { -1, -1, -1 }; // RGB key
    uint32_t gamma = 0; // gAMA value, 0 for none
    size_t idatSize = 8192; // libpng's buffer: one IDAT per buffer
    int filters = -1; // libpng filter set, -1 default
    int level = 6;
};

std::vector<uint8_t> writePngWithOracle(const PngImageSpec& spec);

struct OracleImage {
    bool ok = false;
    int width = 0, height = 0;
    int colourType = 0, depth = 0;
    // Straight RGBA bytes, 8 bits a sample.
    std::vector<uint8_t> rgba;
};
// Reads with every transformation to 8-bit RGBA; ok false when libpng
// reports an error (a CRC error included).
OracleImage readPngWithOracle(const std::vector<uint8_t>& file);

// The decoder's store rule over straight RGBA: alpha 0 gives 0, 255 keeps
// the colours, otherwise each colour c becomes (c x alpha) >> 8.
uint32_t premultiplyLikeDecoder(const uint8_t* rgba);

// Row bytes of a packed row.
size_t packedRowBytes(int width, int colourType, int depth);
