// render/bitmap/codecs/fuzz/BitmapRecordFuzz.cpp: movie bitmap cores over
// arbitrary definition records of the six bitmap codes. The first byte
// chooses the code (low 3 bits, of 6, 20, 21, 35, 36, 90), whether the
// transparency is asked for before the pixels (bit 3) and whether the
// quarter-size level is built (bit 4); the rest is the record's body from
// the character id. Every input gets a header-only pass first; images above
// a million pixels stop there, and only those up to a quarter of that are
// decoded a second time after a purge, to keep each run small (a large
// JPEG with deblocking takes seconds under the sanitizers).
#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/codecs/tests/CodecTestPlayer.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t kCodes[] = { 6, 20, 21, 35, 36, 90 };

void touchPixels(SBitmapCore& core)
{
    core.lockBits(false);
    if (const uint8_t* pixels = core.getPixelBuffer()) {
        volatile uint8_t sink = pixels[int64_t(core.rowBytes()) * (core.getHeight() - 1)];
        (void)sink;
    }
    core.unlockBits();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x1000000)
        return 0;
    static CodecTestPlayer players;
    CorePlayer* player = players.player(10);
    const uint8_t control = data[0];
    const uint16_t code = kCodes[(control & 7) % 6];
    std::vector<uint8_t> tag = { uint8_t(code << 6 | 0x3F), uint8_t(code >> 2) };
    const uint32_t length = uint32_t(size - 1);
    for (int shift = 0; shift < 32; shift += 8)
        tag.push_back(uint8_t(length >> shift));
    tag.insert(tag.end(), data + 1, data + size);
    SharedDataBuffer* buffer = SharedDataBuffer::create(tag.data(), int32_t(tag.size()), false, nullptr);
    std::unique_ptr<SBitmapCore> core(newDefinitionCore(player, buffer, 0, int32_t(tag.size()), nullptr));
    SharedDataBuffer::release(buffer);
    buildBits(core.get(), player, true);
    const int64_t pixels = int64_t(core->getWidth()) * core->getHeight();
    if (pixels <= (int64_t(1) << 20)) {
        if (control & 8)
            core->isTransparentDecoded();
        if (control & 16) {
            if (SBitmapCore* half = core->makeHalfLevel(nullptr))
                if (SBitmapCore* quarter = half->makeHalfLevel(nullptr))
                    touchPixels(*quarter);
        }
        touchPixels(*core);
        if (pixels <= (int64_t(1) << 18)) {
            player->bitmapCache().purgeOlderThan(BitmapCache::kPurgeAll);
            touchPixels(*core);
        }
    }
    // Cores go before the player's cache; the abort a record asked for is
    // the next input's no more.
    core.reset();
    player->setAbortFlag(false);
    return 0;
}
