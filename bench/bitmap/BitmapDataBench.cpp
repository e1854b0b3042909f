// bench/bitmap/BitmapDataBench.cpp
//
// BitmapData's area work beside its peers on a 1024 x 768 image: the JPEG
// encoder of encode beside libjpeg-turbo compressing the same 32-bit rows
// (as blue, green, red, filler) at the same quality into memory; the
// copier of copyPixels (a replacing copy, and a source-over blend of a
// translucent source) beside pixman's SRC and OVER composites; the fill of
// fillRect beside pixman_fill. All on one thread. Each times ours as the
// loop and the peer over as many rounds; "ratio" is our time / the peer's.
#include <benchmark/benchmark.h>

#include "bench/BenchOutputHash.h"
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "render/bitmap/bitmapdata/BitmapEncoders.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/Blit.h"

#include <jpeglib.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

int areaWidth()
{
    return int(vhbench::smokeOr(1024, 32));
}
int areaHeight()
{
    return int(vhbench::smokeOr(768, 24));
}

// Photo-like premultiplied words: smooth gradients with a little noise,
// alpha as given.
void paintPhotoWords(PixelSurface& surface, uint32_t alpha)
{
    std::mt19937 random(11);
    for (int32_t y = 0; y < surface.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface.getPixels() + int64_t(y) * surface.getRowBytes());
        for (int32_t x = 0; x < surface.width(); ++x) {
            auto channel = [&](int k) {
                return (uint32_t((x * (k + 1)) / 4 + (y * (3 - k)) / 3 + int(random() % 6)) & 0xFF) * alpha
                    / 255;
            };
            row[x] = alpha << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
        }
    }
}

struct AreaImage {
    AreaImage(uint32_t format, uint32_t alpha)
        : surface(nullptr, nullptr, areaWidth(), areaHeight(), format)
    {
        surface.lock(nullptr);
        paintPhotoWords(surface, alpha);
    }
    ~AreaImage() { surface.unlock(); }
    pixman_image_t* pixman(pixman_format_code_t format)
    {
        return pixman_image_create_bits(format, surface.width(), surface.height(),
            reinterpret_cast<uint32_t*>(surface.getPixels()), surface.getRowBytes());
    }
    // The pixels, to show a change keeps them.
    uint32_t hash() const
    {
        return vhbench::outputHash(surface.getPixels(), size_t(surface.width()) * 4, size_t(surface.height()),
            size_t(surface.getRowBytes()));
    }
    MemoryPixelSurface surface;
};

class EncodedBytes final : public EncodedByteSink {
public:
    bool write(const uint8_t* bytes, uint32_t length) override
    {
        data.insert(data.end(), bytes, bytes + length);
        return true;
    }
    std::vector<uint8_t> data;
};

// --- JPEG encoding ------------------------------------------------------------------------------

void peerJpegEncode(const AreaImage& image, int quality, std::vector<uint8_t>& out)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.surface.width());
    info.image_height = JDIMENSION(image.surface.height());
    info.in_color_space = JCS_EXT_BGRX;
    info.input_components = 4;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = image.surface.getPixels() + int64_t(info.next_scanline) * image.surface.getRowBytes();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(buffer, buffer + size);
    free(buffer);
}

void BM_JpegEncode(benchmark::State& state)
{
    const int quality = int(state.range(0));
    AreaImage image(kSurface32Opaque, 255);
    const SurfaceRect whole { 0, image.surface.width(), 0, image.surface.height() };
    std::vector<uint8_t> peerOut;
    size_t ourSize = 0;
    vhbench::compareWithPeer(
        state, int64_t(whole.xmax) * whole.ymax,
        [&] {
            EncodedBytes sink;
            benchmark::DoNotOptimize(encodeJpeg(&sink, &image.surface, whole, quality));
            ourSize = sink.data.size();
        },
        [&] {
            peerJpegEncode(image, quality, peerOut);
            benchmark::DoNotOptimize(peerOut.data());
        });
    state.counters["bytes"] = double(ourSize);
    state.counters["peer_bytes"] = double(peerOut.size());
}
BENCHMARK(BM_JpegEncode)->Arg(80)->Arg(100)->ArgName("quality");

// --- copyPixels ---------------------------------------------------------------------------------

void BM_CopyPixels(benchmark::State& state)
{
    // range(0): 0 a replacing copy (pixman SRC), 1 a blend of a
    // translucent source (pixman OVER).
    const bool blend = state.range(0) == 1;
    AreaImage source(kSurface32Premultiplied, blend ? 0x80 : 0xFF);
    AreaImage dest(kSurface32Premultiplied, 0xFF);
    AreaImage peerDest(kSurface32Premultiplied, 0xFF);
    pixman_image_t* src = source.pixman(PIXMAN_a8r8g8b8);
    pixman_image_t* dst = peerDest.pixman(PIXMAN_a8r8g8b8);
    const int32_t w = source.surface.width(), h = source.surface.height();
    auto ours = [&] {
        BlitSource from;
        from.initFromSurface(&source.surface);
        benchmark::DoNotOptimize(blitPixels(from, &dest.surface, { 0, w, 0, h }, SPOINT { 0, 0 }, nullptr,
            nullptr, !blend, nullptr, nullptr));
        from.release();
    };
    ours();
    vhbench::recordOutputHash(state, dest.hash());
    vhbench::compareWithPeer(state, int64_t(w) * h, ours, [&] {
        pixman_image_composite32(
            blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(peerDest.surface.getPixels());
    });
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_CopyPixels)->Arg(0)->Arg(1)->ArgName("blend");

// --- fillRect -----------------------------------------------------------------------------------

void BM_FillRect(benchmark::State& state)
{
    AreaImage dest(kSurface32Premultiplied, 0xFF);
    AreaImage peerDest(kSurface32Premultiplied, 0xFF);
    const int32_t w = dest.surface.width(), h = dest.surface.height();
    uint32_t colour = 0x80402010;
    auto ours = [&] {
        dest.surface.fillRect({ 0, w, 0, h }, colour);
        benchmark::DoNotOptimize(dest.surface.getPixels());
    };
    ours();
    vhbench::recordOutputHash(state, dest.hash());
    vhbench::compareWithPeer(state, int64_t(w) * h, ours, [&] {
        pixman_fill(reinterpret_cast<uint32_t*>(peerDest.surface.getPixels()),
            peerDest.surface.getRowBytes() / 4, 32, 0, 0, w, h, colour);
        benchmark::DoNotOptimize(peerDest.surface.getPixels());
    });
}
BENCHMARK(BM_FillRect);

} // namespace
