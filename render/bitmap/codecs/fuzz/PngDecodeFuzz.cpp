// render/bitmap/codecs/fuzz/PngDecodeFuzz.cpp: the PNG decoder over
// arbitrary bytes, under the size rules of movie versions 12 and 13 (the
// two gamma formulas). Images above four million pixels are not decoded,
// to keep each run small; their headers still are read.
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "render/bitmap/codecs/PngDecoder.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GC.h"

#include <cstddef>
#include <cstdint>

namespace {

// One player for the process, on a collector of its own.
CorePlayer* fuzzPlayer()
{
    static CorePlayer* player = [] {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        VHgc::GCHeap* heap = VHgc::GCHeap::create(settings);
        heap->addClient();
        VHgc::GCInitialSettings gcSettings;
        gcSettings.mode = VHgc::GCMode::NonIncremental;
        auto* gc = new VHgc::GC(heap, gcSettings);
        CorePlayer* made = nullptr;
        enterPlayer(nullptr, [&] {
            VHgc::GCEnterScope enter(gc);
            made = new CorePlayer(gc);
        });
        return made;
    }();
    return player;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x7FFFFFFF)
        return 0;
    CorePlayer* player = fuzzPlayer();
    player->setRootMovieVersion(data[0] & 1 ? 13 : 12);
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
