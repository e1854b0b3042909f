// bench/jpegxr/JxrEncodeBench.cpp
//
// JPEG XR encoding beside the encoder tool of libjxr-tools on the same
// pixels and settings: a 2048 x 2048 photo-like RGB image, 4:4:4, no
// overlap, one tile, quantiser 8, the layers our encoder writes today (the
// DC band). Ours runs the container and the codec as the bitmap encoder
// calls them, pixels pulled a macroblock at a time; the peer is the tool
// run on a file written beforehand, so its time includes starting it and
// its file reading and writing, which is the dearer side. "ratio" is our
// time / the peer's.
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrContainer.h"
#include "media/jpegxr/JxrEncoder.h"
#include "media/jpegxr/tests/oracle/JxrOracle.h"
#include "render/bitmap/codecs/tests/CodecTestPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Named: the benchmarks of this folder share one unity build.
namespace encodebench {

using namespace jpegxr;

uint32_t imageSide()
{
    return uint32_t(vhbench::smokeOr(2048, 64));
}

void fromRaster(JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
{
    const auto* image = static_cast<const jxrtest::Raster*>(context->userData());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int64_t ix = int64_t(column) * 16 + x, iy = int64_t(row) * 16 + y;
            bool inside = ix < image->width && iy < image->height;
            for (int k = 0; k < 3; ++k)
                samples[(16 * y + x) * 3 + k]
                    = inside ? image->samples[(size_t(iy) * image->width + size_t(ix)) * 3 + size_t(k)] : 0;
        }
}

bool encode(const jxrtest::Raster& image, std::vector<uint8_t>& out)
{
    JxrContainer* container = JxrContainer::create();
    container->beginWrite();
    container->addDirectory();
    container->setPixelFormat(1);
    container->setImageSize(image.width, image.height);
    container->setSeparateAlpha(false);
    JxrWindow window = {};
    JxrCodecContext* c = JxrCodecContext::createForEncoding(image.width, image.height, &window);
    uint32_t tiles[2] = { 0, 0 };
    c->setInternalColorFormat(3, 4);
    c->setOutputColorFormat(7);
    c->setOutputBitDepth(1);
    c->setBandsPresent(3);
    c->setOverlapMode(0);
    c->setHardTiling(1);
    c->setProfile(111);
    c->setLevel(255);
    c->setLongWordFlag(1);
    c->setTileColumnCount(1);
    c->setTileRowCount(1);
    c->setTileColumnWidths(tiles);
    c->setTileRowHeights(tiles);
    c->setPixelFormatIndex(container->pixelFormat());
    c->setUniformQuantiser(8);
    container->writeDirectory();
    c->setInputCallback(fromRaster);
    c->setUserData(const_cast<jxrtest::Raster*>(&image));
    int32_t result = jxrEncodeImage(c, container);
    JxrCodecContext::destroy(c);
    if (result == 0)
        result = container->finishImagePlane();
    if (result == 0)
        out.assign(container->output().bytes(), container->output().bytes() + container->output().size());
    JxrContainer::destroy(container);
    return result == 0;
}

void BM_JxrEncode(benchmark::State& state)
{
    // The codec allocates from the process heap: made here unless the
    // decoding benchmark's player made it first.
    static std::unique_ptr<CodecTestPlayer> players
        = VHgc::GCHeap::instance() ? nullptr : std::make_unique<CodecTestPlayer>();
    if (std::system("command -v JxrEncApp >/dev/null 2>&1") != 0) {
        state.SkipWithError("the encoder tool (libjxr-tools) is missing");
        return;
    }
    const uint32_t side = imageSide();
    const jxrtest::Raster image = jxrtest::pattern(side, side, 3, 5);
    // The peer's input, written once (its own stream headers would clash
    // with the peer library's macros in this program).
    char dir[] = "/tmp/vh-jxrenc-bench-XXXXXX";
    if (!::mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string in = std::string(dir) + "/in.pnm", out = std::string(dir) + "/out.jxr";
    if (std::FILE* pnm = std::fopen(in.c_str(), "wb")) {
        std::fprintf(pnm, "P6\n%u %u\n255\n", side, side);
        for (int32_t v : image.samples)
            std::fputc(v, pnm);
        std::fclose(pnm);
    }
    const std::string command
        = "JxrEncApp -i '" + in + "' -o '" + out + "' -q 8 -s 3 -l 0 -f -d 3 >/dev/null 2>&1";
    std::vector<uint8_t> file;
    if (!encode(image, file)) {
        state.SkipWithError("the image did not encode");
        std::remove(in.c_str());
        ::rmdir(dir);
        return;
    }
    vhbench::compareWithPeer(
        state, int64_t(side) * side,
        [&] {
            std::vector<uint8_t> bytes;
            if (!encode(image, bytes))
                state.SkipWithError("the image did not encode");
            benchmark::DoNotOptimize(bytes.data());
        },
        [&] {
            if (std::system(command.c_str()) != 0)
                state.SkipWithError("the encoder tool failed");
        });
    std::remove(in.c_str());
    std::remove(out.c_str());
    ::rmdir(dir);
}
BENCHMARK(BM_JxrEncode)->Unit(benchmark::kMillisecond);

} // namespace encodebench
