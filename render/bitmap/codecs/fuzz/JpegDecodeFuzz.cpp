// render/bitmap/codecs/fuzz/JpegDecodeFuzz.cpp: the JPEG front end over
// arbitrary bytes. The first byte picks the scale (1/1 to 1/8) and the
// record's deblocking value (none, 256 or 1024), so every scale runs with
// and without the filter; the rest is the stream. Images above 262,144
// pixels (512 x 512) are not decoded: every scale, filter and scan form
// is met at that size already, and a run of four million pixels (a few
// bytes can declare them) held the target at some 30 inputs a second.
#include "player/movie/StreamReader.h"
#include "render/bitmap/codecs/JpegDecoder.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x7FFFFFF)
        return 0;
    const uint32_t divisor = 1u << (data[0] & 3);
    const uint32_t kDeblocking[4] = { 0, 256, 1024, 0 };
    const uint32_t deblocking = kDeblocking[(data[0] >> 2) & 3];
    StreamReader reader;
    reader.init(data + 1, 0, int32_t(size - 1));
    auto decoder = std::make_unique<JpegDecoder>();
    JpegDecoder::clear(decoder.get());
    bool badHuffman = false;
    if (jpegOpen(decoder.get(), &reader, &badHuffman)
        && uint64_t(jpegImageWidth(decoder.get())) * jpegImageHeight(decoder.get()) <= (uint64_t(1) << 18)) {
        SBitmapCore core;
        jpegDecodeInto(decoder.get(), &core, &badHuffman, deblocking, divisor);
    }
    jpegClose(decoder.get());
    const int32_t position = reader.position();
    if (position < 0 || position > int32_t(size - 1) + 2)
        __builtin_trap();
    return 0;
}
