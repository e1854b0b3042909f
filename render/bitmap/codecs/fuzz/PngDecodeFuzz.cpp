// render/bitmap/codecs/fuzz/PngDecodeFuzz.cpp: the PNG decoder over
// arbitrary bytes, under the size rules of movie versions 12 and 13 (the
// two gamma formulas). Images above four million pixels are not decoded,
// to keep each run small; their headers still are read.
#include "render/bitmap/codecs/PngDecoder.h"
#include "render/bitmap/codecs/tests/CodecTestPlayer.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x7FFFFFFF)
        return 0;
    // One player for the process.
    static CodecTestPlayer players;
    CorePlayer* player = players.player(data[0] & 1 ? 13 : 12);
    SBitmapCore core;
    PngDecoder decoder(data + 1, uint32_t(size - 1), &core, player);
    if (!decoder.readHeader())
        return 0;
    if (int64_t(decoder.width()) * decoder.height() > (int64_t(1) << 22))
        return 0;
    decoder.decodeAll();
    if (core.hasBits()) {
        core.lockBits(false);
        volatile uint8_t sink = core.getPixelBuffer()[core.rowBytes() * (core.getHeight() - 1)];
        (void)sink;
        core.unlockBits();
    }
    return 0;
}
