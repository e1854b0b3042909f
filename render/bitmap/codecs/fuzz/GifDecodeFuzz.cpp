// render/bitmap/codecs/fuzz/GifDecodeFuzz.cpp: the GIF decoder over
// arbitrary bytes, once into a fresh core and once more into the bits the
// first decode left. Screens above sixteen million pixels are not decoded,
// to keep each run small.
#include "render/bitmap/codecs/GifDecoder.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    SBitmapCore core;
    for (int round = 0; round < 2; ++round) {
        GifDecoder decoder(data, uint32_t(size), &core);
        if (!decoder.readHeader())
            return 0;
        if (uint32_t(decoder.screenWidth()) * decoder.screenHeight() > (1u << 24))
            return 0;
        decoder.decodeFirstImage();
    }
    return 0;
}
