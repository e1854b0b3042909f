// bench/bitmap/CodecBench.cpp
//
// The image codecs beside their peers, on a 1024 x 768 image that the
// reference libraries write first: JPEG decoding beside libjpeg-turbo into
// 32-bit BGRA (with deblocking as its own case), PNG decoding beside libpng
// and libspng into RGBA, GIF decoding beside giflib's DGifSlurp, and PNG
// encoding beside libpng at level 9 with every filter (ours adaptive) and
// at level 1 without filters (ours fast). Each times ours as the loop and
// the peer over as many rounds; "ratio" is our time / the peer's, and the
// encoders also report both file sizes.
#include <benchmark/benchmark.h>

#include "bench/BenchOutputHash.h"
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/movie/StreamReader.h"
#include "render/bitmap/codecs/GifDecoder.h"
#include "render/bitmap/codecs/JpegDecoder.h"
#include "render/bitmap/codecs/PngDecoder.h"
#include "render/bitmap/codecs/PngEncoder.h"
#include "render/bitmap/codecs/tests/CodecTestPlayer.h"
#include "render/bitmap/codecs/tests/oracle/GifOracle.h"
#include "render/bitmap/codecs/tests/oracle/JpegOracle.h"
#include "render/bitmap/codecs/tests/oracle/MemoryPngSink.h"
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <png.h>
#include <spng.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Width and height go through smokeOr separately, so the files written, the pixel counts and the
// recorded hashes depend on the size it returns.
int imageWidth()
{
    return int(vhbench::smokeOr(1024, 32));
}
int imageHeight()
{
    return int(vhbench::smokeOr(768, 24));
}

// Photo-like rows: smooth gradients with a little noise.
std::vector<uint8_t> photoRows(int width, int height, int channels)
{
    // The fixed seed gives the same noise on every run, so the input files and the hashes taken
    // from them can be compared between runs.
    std::mt19937 random(7);
    std::vector<uint8_t> rows(size_t(width) * height * channels);
    // Rows are packed with interleaved channels and no padding. At x = 100, y = 30, k = 1 the sum
    // is 50 + 20 plus noise of 0 to 5, so 70 to 75; larger sums wrap at 256. For k = 3 the row
    // term is zero, so a fourth channel varies only with x and the noise.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k)
                rows[(size_t(y) * width + x) * channels + k]
                    = uint8_t(((x * (k + 1)) / 4 + (y * (3 - k)) / 3 + int(random() % 6)) & 0xFF);
    return rows;
}

// A decoded core's pixels, to show a change keeps them.
void recordCoreHash(benchmark::State& state, SBitmapCore& core)
{
    // The pixel pointer is asked for and read only between lockBits and unlockBits. When it is
    // null no hash is recorded, but the unlock still runs.
    core.lockBits(false);
    if (const uint8_t* pixels = core.getPixelBuffer())
        vhbench::recordOutputHash(state,
            vhbench::outputHash(
                pixels, size_t(core.getWidth()) * 4, size_t(core.getHeight()), size_t(core.rowBytes())));
    core.unlockBits();
}

// --- JPEG --------------------------------------------------------------------------------------

void peerJpegToBgra(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr error {};
    // The error manager has to be in place before jpeg_create_decompress, which already reports
    // its failures through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), (unsigned long)file.size());
    jpeg_read_header(&info, TRUE);
    // Set after jpeg_read_header, which fills in a default output colour space, and before
    // jpeg_start_decompress, which fixes the choice.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    // output_width and output_height are final once decompression has started, so the buffer is
    // sized here: 1024 x 768 x 4 = 3,145,728 bytes.
    out.resize(size_t(info.output_width) * info.output_height * 4);
    // jpeg_read_scanlines advances output_scanline, which ends the loop. All rows must be read
    // before jpeg_finish_decompress may be called.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out[size_t(info.output_scanline) * info.output_width * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// The file is written once, outside the comparison. The peer takes no deblocking argument, so it
// does the same work in both cases and the two ratios share one yardstick.
void BM_JpegDecode(benchmark::State& state)
{
    const uint32_t deblocking = uint32_t(state.range(0));
    JpegImageSpec spec;
    spec.width = imageWidth();
    spec.height = imageHeight();
    spec.quality = 85;
    const std::vector<uint8_t> file = writeJpegWithOracle(spec);
    auto decoder = std::make_unique<JpegDecoder>();
    auto decode = [&](SBitmapCore& core) {
        StreamReader reader;
        reader.init(file.data(), 0, int32_t(file.size()));
        // One decoder object serves all the rounds, so it is cleared before each open; the reader
        // and the core are new each time.
        JpegDecoder::clear(decoder.get());
        bool bad = false;
        jpegOpen(decoder.get(), &reader, &bad);
        benchmark::DoNotOptimize(jpegDecodeInto(decoder.get(), &core, &bad, deblocking, 1));
        jpegClose(decoder.get());
    };
    {
        // One decode ahead of the comparison supplies the hash, so hashing is in neither side's
        // time.
        SBitmapCore first;
        decode(first);
        recordCoreHash(state, first);
    }
    vhbench::compareWithPeer(
        state, int64_t(spec.width) * spec.height,
        [&] {
            SBitmapCore core;
            decode(core);
        },
        [&] {
            // A fresh buffer each round, as ours decodes into a fresh core.
            std::vector<uint8_t> peerOut;
            peerJpegToBgra(file, peerOut);
            benchmark::DoNotOptimize(peerOut.data());
        });
}
BENCHMARK(BM_JpegDecode)->Arg(0)->Arg(256)->ArgName("deblocking");

// --- PNG decoding ------------------------------------------------------------------------------

std::vector<uint8_t> benchPng(bool alpha)
{
    PngImageSpec spec;
    spec.width = imageWidth();
    spec.height = imageHeight();
    // PNG colour type 6 is RGBA and 2 is RGB, so the channel count given to photoRows must change
    // with it: 4 or 3 bytes a pixel.
    spec.colourType = alpha ? 6 : 2;
    spec.rows = photoRows(spec.width, spec.height, alpha ? 4 : 3);
    return writePngWithOracle(spec);
}

void peerLibpng(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    png_image image {};
    // libpng's simplified reader rejects an image whose version is not set.
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    // The header read stores the file's own format, so the wanted one is set after it, and before
    // PNG_IMAGE_SIZE, which computes from it. An RGB file thus also comes out at 4 bytes a pixel.
    image.format = PNG_FORMAT_BGRA;
    out.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
}

void peerSpng(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    spng_ctx* ctx = spng_ctx_new(0);
    // The context reads straight from the file's bytes, which must outlive it.
    spng_set_png_buffer(ctx, file.data(), file.size());
    size_t size = 0;
    // The size is that of the RGBA8 output, not of the stored pixels, so files without alpha also
    // need 4 bytes a pixel.
    spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    out.resize(size);
    spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, 0);
    spng_ctx_free(ctx);
}

void BM_PngDecode(benchmark::State& state)
{
    // range(0): 0 beside libpng, 1 beside libspng; range(1): alpha.
    static CodecTestPlayer players;
    CorePlayer* player = players.player(13);
    const std::vector<uint8_t> file = benchPng(state.range(1) != 0);
    const bool spng = state.range(0) == 1;
    auto decode = [&](SBitmapCore& core) {
        PngDecoder decoder(file.data(), uint32_t(file.size()), &core, player);
        // decodeAll runs only if readHeader succeeded.
        benchmark::DoNotOptimize(decoder.readHeader() && decoder.decodeAll());
    };
    {
        SBitmapCore first;
        decode(first);
        recordCoreHash(state, first);
    }
    vhbench::compareWithPeer(
        state, int64_t(imageWidth()) * imageHeight(),
        [&] {
            SBitmapCore core;
            decode(core);
        },
        [&] {
            // A fresh buffer each round, as ours decodes into a fresh core.
            std::vector<uint8_t> peerOut;
            if (spng)
                peerSpng(file, peerOut);
            else
                peerLibpng(file, peerOut);
            benchmark::DoNotOptimize(peerOut.data());
        });
}
// Four runs: each peer with and without alpha.
BENCHMARK(BM_PngDecode)->ArgsProduct({ { 0, 1 }, { 0, 1 } })->ArgNames({ "spng", "alpha" });

// --- GIF ---------------------------------------------------------------------------------------

void BM_GifDecode(benchmark::State& state)
{
    const int w = imageWidth(), h = imageHeight();
    std::vector<uint8_t> file;
    int error = 0;
    GifFileType* out = EGifOpen(&file, appendGifBytes, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    // The third component wraps in a byte: j = 100 gives 300, stored as 44.
    for (int j = 0; j < 256; ++j)
        map->Colors[j] = { GifByteType(j), GifByteType(255 - j), GifByteType(j * 3) };
    EGifPutScreenDesc(out, w, h, 8, 0, map);
    EGifPutImageDesc(out, 0, 0, w, h, false, nullptr);
    // One channel, so the bytes serve as palette indexes; with 256 colours in the map any byte
    // value is valid.
    const std::vector<uint8_t> rows = photoRows(w, h, 1);
    for (int y = 0; y < h; ++y)
        EGifPutLine(out, const_cast<GifPixelType*>(&rows[size_t(y) * w]), w);
    // Closing writes the end of the stream, so the file is complete only from here on. The screen
    // descriptor took its own copy of the map, which is therefore freed separately.
    EGifCloseFile(out, &error);
    GifFreeMapObject(map);
    vhbench::compareWithPeer(
        state, int64_t(w) * h,
        [&] {
            SBitmapCore core;
            GifDecoder decoder(file.data(), uint32_t(file.size()), &core);
            benchmark::DoNotOptimize(decoder.readHeader() && decoder.decodeFirstImage());
        },
        [&] {
            // The source starts at offset 0 and is made anew each round, so every read begins at
            // the head of the file.
            GifMemorySource source { &file, 0 };
            int e = 0;
            GifFileType* in = DGifOpen(&source, readGifBytes, &e);
            DGifSlurp(in);
            // The slurped images belong to the handle, so they are used before DGifCloseFile frees
            // them.
            benchmark::DoNotOptimize(in->SavedImages);
            DGifCloseFile(in, &e);
        });
}
BENCHMARK(BM_GifDecode);

// --- PNG encoding ------------------------------------------------------------------------------

void peerEncode(const std::vector<uint8_t>& rgba, int w, int h, bool fast, std::vector<uint8_t>& out)
{
    PngImageSpec spec;
    spec.width = w;
    spec.height = h;
    spec.colourType = 6;
    spec.rows = rgba;
    // Level 9 with all filters lets libpng choose a filter row by row; level 1 without filters is
    // the quick counterpart.
    spec.level = fast ? 1 : 9;
    spec.filters = fast ? PNG_FILTER_NONE : PNG_ALL_FILTERS;
    spec.idatSize = 1 << 20;
    out = writePngWithOracle(spec);
}

void BM_PngEncode(benchmark::State& state)
{
    const bool fast = state.range(0) != 0;
    const int w = imageWidth(), h = imageHeight();
    // Translucent pixels, so both write RGBA; ours un-premultiplies them.
    std::vector<uint8_t> rgba = photoRows(w, h, 4);
    // Only the alpha bytes change, to 128 + value / 2: 0 becomes 128 and 255 stays 255, so the sum
    // fits a byte.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = uint8_t(128 + rgba[i] / 2);
    MemoryPixelSurface surface(nullptr, nullptr, w, h, kSurface32Premultiplied);
    surface.lock(nullptr);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(surface.getPixels() + int64_t(y) * surface.getRowBytes());
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            const uint32_t a = p[3];
            // Premultiplying truncates: a colour of 200 at alpha 128 is stored as 100. No colour
            // exceeds its alpha, but the exact original may be lost, so the two encoders can see
            // slightly different colours.
            row[x] = a << 24 | (p[0] * a / 255) << 16 | (p[1] * a / 255) << 8 | (p[2] * a / 255);
        }
    }
    surface.unlock();
    MemoryPngSink sink;
    std::vector<uint8_t> peerOut;
    // The order is xmin, xmax, ymin, ymax, not two corner points.
    const SurfaceRect rect { 0, w, 0, h };
    vhbench::compareWithPeer(
        state, int64_t(w) * h, [&] { benchmark::DoNotOptimize(encodePng(&surface, rect, &sink, fast)); },
        [&] { peerEncode(rgba, w, h, fast, peerOut); });
    // Read after the comparison, since both outputs are empty until the encoders have run.
    state.counters["bytes"] = double(sink.bytes.size());
    state.counters["peerBytes"] = double(peerOut.size());
}
BENCHMARK(BM_PngEncode)->Arg(0)->Arg(1)->ArgName("fast");

} // namespace
