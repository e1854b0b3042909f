// render/bitmap/codecs/tests/oracle/JpegOracle.h: JPEG files written by
// libjpeg-turbo at test time, and its own decoding of them, the front
// end's reference.
#pragma once

// jpeglib.h needs size_t and FILE first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

struct JpegImageSpec {
    int width = 16;
    int height = 16;
    // The input: JCS_GRAYSCALE, JCS_RGB or JCS_CMYK; stored as jpegSpace.
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_YCbCr;
    int hSampling = 2, vSampling = 2; // of the first component
    bool progressive = false;
    int restartInterval = 0;
    int quality = 75;
    uint32_t seed = 1;
};

std::vector<uint8_t> writeJpegWithOracle(const JpegImageSpec& spec);

struct OracleJpeg {
    bool ok = false;
    uint32_t width = 0, height = 0;
    // ARGB words after the front end's conversions of libjpeg's default
    // output colour space.
    std::vector<uint32_t> argb;
};
// libjpeg-turbo's own decode at 1 / divisor, through its memory source.
OracleJpeg readJpegWithOracle(const std::vector<uint8_t>& file, unsigned divisor);

// libjpeg-turbo's output in the stream's own colour space (no colour
// conversion), as the deblocking path reads it: components interleaved.
struct RawJpeg {
    bool ok = false;
    uint32_t width = 0, height = 0, components = 0;
    std::vector<uint8_t> samples;
    std::vector<uint16_t> table0, table1;
};
RawJpeg readRawJpegWithOracle(const std::vector<uint8_t>& file, unsigned divisor);
