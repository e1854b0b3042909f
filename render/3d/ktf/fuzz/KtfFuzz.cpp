// render/3d/ktf/fuzz/KtfFuzz.cpp: any bytes as a texture file through the
// reader at every target (the first byte picks the default version and
// whether the alpha codes are admitted), each level's address checked
// against the memory image, and through the bitmap sheet's header and
// drawing.
#include "render/3d/ktf/KtfReader.h"
#include "render/bitmap/codecs/KtfBitmapDecoder.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GCHeap.h"

#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The JPEG XR codec allocates from the process heap, as in the player.
struct Host {
    Host()
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        VHgc::GCHeap::create(settings);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size < 1 || size > 0x40000)
        return 0;
    const std::vector<uint8_t> file(data + 1, data + size);
    // Textures above 1024 x 1024 only cost time and memory here (their
    // sizes are the tests' business): log2 width and height follow the
    // format byte of the short or the long form.
    const size_t sizes = file.size() > 7 && file[6] == 0xFF ? 13 : 7;
    if (file.size() > sizes + 1 && file[sizes] + file[sizes + 1] > 20)
        return 0;
    for (int32_t target = 0; target <= KtfReader::kTargetEtc1Pixels; ++target) {
        KtfReader reader(int32_t(data[0] & 0x80 ? 45 : 50), file.data(), uint32_t(file.size()),
            (data[0] & 1) != 0, data[0] >> 1 & 3);
        if (!reader.read(target))
            continue;
        check(reader.imageSize() >= KtfReader::kHeaderSize);
        for (uint32_t face = 0; face < reader.faceCount(); ++face)
            for (uint32_t level = 0; level < reader.mipCount(); ++level) {
                const uint8_t* at = reader.levelData(level, face);
                check(at != nullptr && at <= reader.image() + reader.imageSize());
            }
        check(reader.levelData(reader.mipCount(), 0) == nullptr);
    }
    SBitmapCore core;
    KtfBitmapDecoder sheet(file.data(), uint32_t(file.size()), &core, nullptr);
    if (sheet.readHeader() && sheet.decode())
        check(core.getWidth() == int32_t(sheet.width()) && core.getHeight() == int32_t(sheet.height()));
    return 0;
}
