// render/gpu/renderer/RowServices.cpp
#include "render/gpu/renderer/RowServices.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Bayer matrix, [y mod 4][x mod 4].
constexpr uint8_t kDither[4][4] = {
    { 0, 8, 2, 10 },
    { 12, 4, 14, 6 },
    { 3, 11, 1, 9 },
    { 15, 7, 13, 5 },
};

} // namespace

bool resampleRows(RowAccessor& source, RowAccessor& destination)
{
    const uint32_t dw = destination.width();
    const uint32_t dh = destination.height();
    if (dh == 0)
        return true;
    // 24.8 steps in 64 bits: a source side near 2^32 must not wrap.
    const uint64_t stepY = (uint64_t(source.height()) << 8) / dh;
    const uint64_t stepX = dw ? (uint64_t(source.width()) << 8) / dw : 0;
    const bool sameWidth = source.width() == dw;
    uint8_t chunk[kResampleChunkPixels * 4];
    // A row buffer for scaled rows, unless the source row is too long to
    // hold (then every pixel is read on its own).
    constexpr uint64_t kMaxRowBytes = uint64_t(1) << 26;
    std::vector<uint8_t> sourceRow;
    if (!sameWidth && dw && uint64_t(source.width()) * 4 <= kMaxRowBytes)
        sourceRow.resize(size_t(source.width()) * 4);
    for (uint32_t y = 0; y < dh; ++y) {
        const auto sy = uint32_t((uint64_t(y) * stepY) >> 8);
        if (sameWidth) {
            for (uint32_t x = 0; x < dw; x += kResampleChunkPixels) {
                const uint32_t n = std::min(kResampleChunkPixels, dw - x);
                source.readRow(x, sy, chunk, n);
                destination.writeRow(x, y, chunk, n);
            }
            continue;
        }
        if (!sourceRow.empty()) {
            // The whole source row once, then the picked pixels in chunks:
            // the same pixels as one read per pixel, at a fraction of the calls.
            source.readRow(0, sy, sourceRow.data(), source.width());
            uint64_t sx = 0;
            for (uint32_t x = 0; x < dw; x += kResampleChunkPixels) {
                const uint32_t n = std::min(kResampleChunkPixels, dw - x);
                for (uint32_t i = 0; i < n; ++i, sx += stepX)
                    std::memcpy(chunk + size_t(i) * 4, &sourceRow[size_t(sx >> 8) * 4], 4);
                destination.writeRow(x, y, chunk, n);
            }
            continue;
        }
        uint64_t sx = 0;
        for (uint32_t x = 0; x < dw; ++x, sx += stepX) {
            source.readRow(uint32_t(sx >> 8), sy, chunk, 1);
            destination.writeRow(x, y, chunk, 1);
        }
    }
    return true;
}

uint8_t ditherEntry(uint32_t x, uint32_t y)
{
    return kDither[y & 3][x & 3];
}

void ditherRow(uint8_t* pixels, uint32_t x, uint32_t y, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t d = ditherEntry(x + i, y);
        uint8_t* p = pixels + size_t(i) * 4;
        for (int c = 0; c < 4; ++c)
            p[c] = uint8_t(std::min<uint32_t>(255, p[c] + d));
    }
}

bool isKeyFrameData(int32_t codec, const uint8_t* data, size_t length)
{
    switch (codec) {
    case 4: // the top bit of byte 0 marks an inter frame
        return length > 0 && data && (data[0] & 0x80) == 0;
    case 2: { // an 11-bit picture field of zero is an intra frame
        if (length <= 4 || !data)
            return false;
        const uint32_t s = data[3] >> 5;
        const size_t skip = s == 0 ? 3 : s == 1 ? 5 : 1;
        // The picture-type bits may lie past a short frame's end: not a key frame then.
        if (skip + 1 >= length)
            return false;
        const uint32_t bits = (uint32_t(data[skip]) << 3) | (uint32_t(data[skip + 1]) >> 5);
        return (bits & 0x7ff) == 0;
    }
    default:
        return true;
    }
}
