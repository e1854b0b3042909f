// bench/host/ScreenshotBench.cpp: a headless run's screenshot, a 1136 x 640
// frame written as a PNG file by the host's writer (the Sub filter on every
// row, zlib level 1 on strips of rows in a few threads), beside libpng at
// its defaults (adaptive filters, level 6) writing the same rows to the same
// kind of file. Both sides convert the same 0xAARRGGBB words to RGB rows and
// write a whole file each time, over the one before. Processor time is the
// whole process's, every thread's.
//
// BM_ZlibOnSubRows compares zlib's strategies at level 1 on the frame's Sub
// rows in one thread, no file: what chose the writer's.
//
// The frame is drawn like a game's: a vertical gradient, flat panels, soft
// edged discs and a band of small dark marks standing for text. "ms" is one
// frame of wall time; "underThreeMs" is 1 when the host's frame is written
// within 3 ms; "bytes" is the file's (or the stream's) size.
#include "bench/BenchSmoke.h"
#include "platform/linux/PngWriter.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kWidth = 1136;
constexpr int32_t kHeight = 640;

uint32_t mix(uint32_t a, uint32_t b, double t)
{
    auto channel = [&](int shift) {
        const double x = double((a >> shift) & 0xFF) * (1 - t) + double((b >> shift) & 0xFF) * t;
        return uint32_t(std::lround(x)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

const std::vector<uint32_t>& gameLikeFrame()
{
    static const std::vector<uint32_t> frame = [] {
        std::vector<uint32_t> image(size_t(kWidth) * kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                image[size_t(y) * kWidth + x] = mix(0xFF8FD3FFu, 0xFFFFE2B0u, double(y) / kHeight);
        uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1103515245u + 12345u; };
        for (int panel = 0; panel < 40; ++panel) {
            const int32_t x0 = int32_t(next() % kWidth), y0 = int32_t(next() % kHeight);
            const int32_t w = 40 + int32_t(next() % 200), h = 20 + int32_t(next() % 120);
            const uint32_t colour = 0xFF000000u | (next() & 0xFFFFFF);
            for (int32_t y = y0; y < std::min(kHeight, y0 + h); ++y)
                for (int32_t x = x0; x < std::min(kWidth, x0 + w); ++x)
                    image[size_t(y) * kWidth + x] = colour;
        }
        for (int disc = 0; disc < 30; ++disc) {
            const double cx = next() % kWidth, cy = next() % kHeight, r = 10 + next() % 50;
            const uint32_t colour = 0xFF000000u | (next() & 0xFFFFFF);
            for (int32_t y = std::max(0, int32_t(cy - r - 1)); y < std::min(kHeight, int32_t(cy + r + 1));
                 ++y)
                for (int32_t x = std::max(0, int32_t(cx - r - 1)); x < std::min(kWidth, int32_t(cx + r + 1));
                     ++x) {
                    const double cover = std::clamp(r - std::hypot(x - cx, y - cy) + 0.5, 0.0, 1.0);
                    uint32_t& p = image[size_t(y) * kWidth + x];
                    p = mix(p, colour, cover);
                }
        }
        for (int32_t y = 560; y < 600; ++y)
            for (int32_t x = 100; x < 1000; ++x)
                if ((next() >> 16) % 5 == 0)
                    image[size_t(y) * kWidth + x] = 0xFF202020u;
        return image;
    }();
    return frame;
}

std::string framePath(const char* name)
{
    return "/tmp/vh-bench-screenshot-" + std::to_string(getpid()) + "-" + name + ".png";
}

long fileSize(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// libpng as it comes: the same RGB rows, default filters and level.
bool writeWithLibpngDefaults(const std::vector<uint32_t>& image, const std::string& path)
{
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 3);
    std::vector<png_bytep> rows(kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* out = pixels.data() + size_t(y) * kWidth * 3;
        rows[size_t(y)] = out;
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t p = image[size_t(y) * kWidth + x];
            *out++ = uint8_t(p >> 16);
            *out++ = uint8_t(p >> 8);
            *out++ = uint8_t(p);
        }
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

template <typename Write> void runFrames(benchmark::State& state, const char* name, Write write, bool budget)
{
    const std::vector<uint32_t>& image = gameLikeFrame();
    const std::string path = framePath(name);
    double seconds = 0;
    long frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!write(image, path)) {
            state.SkipWithError("the frame was not written");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    if (frames) {
        const double ms = seconds * 1000 / double(frames);
        state.counters["ms"] = ms;
        state.counters["bytes"] = double(fileSize(path));
        if (budget)
            state.counters["underThreeMs"] = ms <= 3.0 ? 1 : 0;
    }
    std::remove(path.c_str());
}

void BM_HostScreenshot(benchmark::State& state)
{
    runFrames(
        state, "host",
        [](const std::vector<uint32_t>& image, const std::string& path) {
            return writeImagePng(image, kWidth, kHeight, path);
        },
        true);
}
BENCHMARK(BM_HostScreenshot)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The frame's rows as RGB bytes, each after a filter byte and as the Sub
// filter leaves it: each byte less the same channel of the pixel before.
const std::vector<uint8_t>& subRows()
{
    static const std::vector<uint8_t> rows = [] {
        const std::vector<uint32_t>& image = gameLikeFrame();
        const size_t line = size_t(kWidth) * 3 + 1;
        std::vector<uint8_t> out(line * kHeight);
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = out.data() + size_t(y) * line;
            row[0] = 1;
            uint32_t left = 0;
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t p = image[size_t(y) * kWidth + x];
                for (int c = 0; c < 3; ++c)
                    row[1 + 3 * x + c] = uint8_t((p >> (16 - 8 * c)) - (left >> (16 - 8 * c)));
                left = p;
            }
        }
        return out;
    }();
    return rows;
}

void BM_ZlibOnSubRows(benchmark::State& state)
{
    const std::vector<uint8_t>& rows = subRows();
    std::vector<uint8_t> out(compressBound(uLong(rows.size())));
    const int strategy = int(state.range(0));
    uLong bytes = 0;
    for (auto _ : state) {
        z_stream stream {};
        if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, strategy) != Z_OK) {
            state.SkipWithError("no deflate stream");
            break;
        }
        stream.next_in = const_cast<uint8_t*>(rows.data());
        stream.avail_in = uInt(rows.size());
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        const int status = deflate(&stream, Z_FINISH);
        bytes = stream.total_out;
        deflateEnd(&stream);
        if (status != Z_STREAM_END) {
            state.SkipWithError("the stream did not end");
            break;
        }
    }
    state.counters["bytes"] = double(bytes);
    state.SetLabel(strategy == Z_RLE ? "runs" : strategy == Z_HUFFMAN_ONLY ? "codes only" : "default");
}
BENCHMARK(BM_ZlibOnSubRows)
    ->Arg(Z_DEFAULT_STRATEGY)
    ->Arg(Z_RLE)
    ->Arg(Z_HUFFMAN_ONLY)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LibpngDefaultsScreenshot(benchmark::State& state)
{
    runFrames(state, "libpng", writeWithLibpngDefaults, false);
}
BENCHMARK(BM_LibpngDefaultsScreenshot)->Unit(benchmark::kMillisecond);

} // namespace
