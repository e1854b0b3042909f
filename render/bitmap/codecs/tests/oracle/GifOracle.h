// render/bitmap/codecs/tests/oracle/GifOracle.h: giflib writing into and
// reading from memory, for the GIF decoder's tests, fuzz seeds and
// benchmarks.
#pragma once

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// EGifOpen's output function; UserData is a std::vector<uint8_t>.
int appendGifBytes(GifFileType* gif, const GifByteType* bytes, int length);

// DGifOpen's input function; UserData is a GifMemorySource.
struct GifMemorySource {
    const std::vector<uint8_t>* file;
    size_t position;
};
int readGifBytes(GifFileType* gif, GifByteType* bytes, int length);
