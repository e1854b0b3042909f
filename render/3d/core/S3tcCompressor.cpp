// render/3d/core/S3tcCompressor.cpp
#include "render/3d/core/S3tcCompressor.h"

#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

inline uint32_t pixelAt(const uint8_t* block, int32_t stride, int x, int y)
{
    uint32_t p;
    std::memcpy(&p, block + ptrdiff_t(y) * stride + x * 4, 4);
    return p;
}

inline uint16_t pack565(const int32_t c[3])
{
    // c is B, G, R.
    return uint16_t(((c[2] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[0] >> 3));
}

inline void put16(uint8_t* out, uint16_t v)
{
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
}

inline void put32(uint8_t* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(v >> (8 * i));
}

} // namespace

void S3tcCompressor::compressDxt1Block(const uint8_t* block, int32_t stride, uint8_t* out)
{
    // Channels apart (B, G, R), so that the loops below are branch-free
    // passes over 16 values: the group tests are data, not jumps.
    int32_t ch[3][16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t p = pixelAt(block, stride, x, y);
            const int i = y * 4 + x;
            ch[0][i] = int32_t(p & 0xFF);
            ch[1][i] = int32_t((p >> 8) & 0xFF);
            ch[2][i] = int32_t((p >> 16) & 0xFF);
        }
    // Channel ranges.
    int32_t lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        int32_t mn = 255, mx = 0;
        for (int i = 0; i < 16; ++i) {
            mn = std::min(mn, ch[c][i]);
            mx = std::max(mx, ch[c][i]);
        }
        lo[c] = mn;
        hi[c] = mx;
    }
    // Blue, then green only when strictly larger, then red likewise.
    int axis = 0;
    if (hi[1] - lo[1] > hi[axis] - lo[axis])
        axis = 1;
    if (hi[2] - lo[2] > hi[axis] - lo[axis])
        axis = 2;
    const int32_t range = hi[axis] - lo[axis];
    int32_t a[3], b[3];
    if (range <= 2) {
        // A flat block: the ends are its own extremes.
        for (int c = 0; c < 3; ++c) {
            a[c] = hi[c];
            b[c] = lo[c];
        }
    } else {
        // Split at the axis midpoint; both groups are non-empty.
        const int32_t threshold = (hi[axis] + lo[axis]) >> 1;
        int32_t high[16];
        int32_t highCount = 0;
        for (int i = 0; i < 16; ++i) {
            high[i] = ch[axis][i] > threshold ? 1 : 0;
            highCount += high[i];
        }
        const int32_t lowCount = 16 - highCount;
        for (int c = 0; c < 3; ++c) {
            int32_t lowMin = 255, highMax = 0, lowSum = 0, highSum = 0;
            for (int i = 0; i < 16; ++i) {
                const int32_t v = ch[c][i], h = high[i];
                lowMin = std::min(lowMin, h ? 255 : v);
                highMax = std::max(highMax, h ? v : 0);
                highSum += h * v;
                lowSum += (1 - h) * v;
            }
            a[c] = range <= 64 ? lowMin : lowSum / lowCount;
            b[c] = range <= 64 ? highMax : highSum / highCount;
        }
    }
    const uint16_t pa = pack565(a), pb = pack565(b);
    // Ends equal in 5-6-5 give one colour and every index 0.
    if (pa == pb) {
        put16(out, pa);
        put16(out + 2, 0);
        put32(out + 4, 0);
        return;
    }
    // Each pixel's projection onto A -> B in thirds, rounded:
    // d.(A - p) = d.A - d.p.
    const int32_t d[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
    const int32_t length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const int64_t scale = -(int64_t(3) << 27) / length;
    const int32_t dotA = d[0] * a[0] + d[1] * a[1] + d[2] * a[2];
    static constexpr uint32_t kIndexOfPosition[4] = { 0, 2, 3, 1 };
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t dot = dotA - (d[0] * ch[0][i] + d[1] * ch[1][i] + d[2] * ch[2][i]);
        const int64_t position = (int64_t(dot) * scale + (int64_t(1) << 26)) >> 27;
        const auto clamped = uint32_t(std::clamp<int64_t>(position, 0, 3));
        indices |= kIndexOfPosition[clamped] << (2 * i);
    }
    // colour0 > colour1 always: the four-colour mode.
    if (pb < pa) {
        put16(out, pa);
        put16(out + 2, pb);
    } else {
        put16(out, pb);
        put16(out + 2, pa);
        indices ^= 0x55555555u;
    }
    put32(out + 4, indices);
}

void S3tcCompressor::compressDxt5Block(const uint8_t* block, int32_t stride, uint8_t* out)
{
    uint32_t alpha[16];
    uint32_t m = 255, M = 0;
    for (int i = 0; i < 16; ++i) {
        alpha[i] = pixelAt(block, stride, i & 3, i >> 2) >> 24;
        m = std::min(m, alpha[i]);
        M = std::max(M, alpha[i]);
    }
    std::memset(out, 0, 8);
    if (M == m) {
        out[0] = out[1] = uint8_t(m);
    } else {
        static constexpr uint64_t kIndexOfPosition[8] = { 1, 7, 6, 5, 4, 3, 2, 0 };
        const uint32_t step = 0x700000 / (M - m);
        uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) {
            const uint32_t position = ((alpha[i] - m) * step + 0x80000) >> 20;
            bits |= kIndexOfPosition[std::min<uint32_t>(position, 7)] << (3 * i);
        }
        out[0] = uint8_t(M);
        out[1] = uint8_t(m);
        for (int i = 0; i < 6; ++i)
            out[2 + i] = uint8_t(bits >> (8 * i));
    }
    compressDxt1Block(block, stride, out + 8);
}

void S3tcCompressor::runCompressionBand(void* data)
{
    const auto& band = *static_cast<const CompressionBand*>(data);
    const uint8_t* input = band.input;
    uint8_t* output = band.output;
    const size_t blockBytes = size_t(band.step) * 8;
    for (int32_t row = 0; row < band.blockRows; ++row) {
        for (int32_t column = 0; column < band.blockColumns; ++column)
            band.encoder(input + 16 * column, band.inputStride, output + blockBytes * size_t(column));
        input += ptrdiff_t(band.inputStride) * 4;
        output += blockBytes * size_t(band.blockColumns);
    }
}

void S3tcCompressor::registerJob()
{
    registerBackgroundJob(kJobKind, runCompressionBand);
}

bool S3tcCompressor::compress(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
    int32_t kind, int32_t /*reserved*/, std::unique_ptr<uint8_t[]>* outBlocks, size_t* outLength,
    BackgroundThreadManager* jobs)
{
    // Nothing to read or nowhere to write is a refusal, not a crash.
    if (!pixels || width <= 0 || height <= 0 || std::abs(int64_t(stride)) < int64_t(width) * 4 || !outBlocks
        || !outLength)
        return false;
    if (kind != kDxt1 && kind != kDxt1Alt && kind != kDxt5)
        return false;
    const int32_t step = kind == kDxt5 ? 2 : 1;
    const int64_t rows = (int64_t(height) + 3) / 4, columns = (int64_t(width) + 3) / 4;
    // Eight bytes a block, sixteen with the alpha block.
    const size_t length = size_t(rows * columns * 8 * step);
    std::unique_ptr<uint8_t[]> blocks(new uint8_t[length]());
    // A padded, aligned copy when the image cannot be read in place.
    const uint8_t* input = pixels;
    int32_t inputStride = stride;
    std::vector<uint32_t> scratch;
    if (width % 4 || height % 4 || stride % 16 || reinterpret_cast<uintptr_t>(pixels) % 16) {
        const int64_t W = columns * 4, H = rows * 4;
        if (W * H * 4 > INT32_MAX)
            return false;
        // A vector of 32-bit words is at least 16-byte aligned from the
        // program's allocator for sizes of a block row or more.
        scratch.resize(size_t(W * H));
        for (int64_t y = 0; y < H; ++y) {
            uint32_t* row = scratch.data() + y * W;
            if (y < height) {
                std::memcpy(row, pixels + ptrdiff_t(y) * stride, size_t(width) * 4);
                std::fill(row + width, row + W, row[width - 1]);
            } else {
                std::memcpy(row, scratch.data() + (height - 1) * W, size_t(W) * 4);
            }
        }
        input = reinterpret_cast<const uint8_t*>(scratch.data());
        inputStride = int32_t(W * 4);
    }
    // As many bands as idle workers can share, two each, within the rows and columns.
    const auto R = int32_t(rows), C = int32_t(columns);
    int32_t n = 1;
    if (jobs) {
        const int32_t idle = jobs->reserveThreads(kMostBands, nullptr, true);
        n = std::max(1, std::min({ 2 * idle, R, C, kMostBands }));
    }
    // Each band a run of whole block rows; the last takes the remainder.
    const BlockEncoder encoder = kind == kDxt5 ? compressDxt5Block : compressDxt1Block;
    const int32_t perBand = R / n;
    std::vector<CompressionBand> bands(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        CompressionBand& band = bands[size_t(k)];
        band.blockRows = k == n - 1 ? R - perBand * (n - 1) : perBand;
        band.blockColumns = C;
        band.step = step;
        band.output = blocks.get() + size_t(perBand) * size_t(C) * size_t(k) * 8 * size_t(step);
        band.input = input + ptrdiff_t(perBand) * 4 * k * inputStride;
        band.inputStride = inputStride;
        band.encoder = encoder;
    }
    if (n == 1) {
        runCompressionBand(&bands[0]);
    } else {
        // Idle workers take the highest remaining bands, this thread the
        // next one; it never waits for a worker that was busy.
        registerJob();
        int32_t remaining = n;
        while (remaining > 0) {
            BackgroundThread* workers[kMostBands] = {};
            const int32_t k = jobs->reserveThreads(std::min(remaining, kMostBands), workers, true);
            for (int32_t w = 0; w < k; ++w)
                workers[w]->startJob(kJobKind, &bands[size_t(--remaining)]);
            if (remaining > 0)
                runCompressionBand(&bands[size_t(--remaining)]);
            for (int32_t w = 0; w < k; ++w)
                workers[w]->waitForJob();
        }
    }
    *outBlocks = std::move(blocks);
    *outLength = length;
    return true;
}
