// media/video/h263/H263Deblock.cpp
//
// The deblocking post-filter: a filtered copy of the decoded picture, every
// horizontal block edge first, then every vertical one; the picture's outer
// borders are left alone. The reference stays unfiltered.
#include "media/video/h263/H263DecoderState.h"

#include <cstdlib>
#include <cstring>

namespace {

// Indexed by quantiser 0..31 and never falling as it rises. Quantiser 0 gives strength 0, which
// switches the filter off for that edge.
constexpr uint8_t kStrength[32] = { 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10,
    10, 10, 11, 11, 11, 12, 12, 12 };

// Skips a plane copied onto itself, as memcpy must not be given overlapping ranges. Only the width
// is copied, so the destination's border samples keep their old values.
void copyPlane(const uint8_t* source, uint8_t* destination, int width, int height, int stride)
{
    if (source == destination)
        return;
    for (int r = 0; r < height; ++r)
        std::memcpy(destination + r * stride, source + r * stride, size_t(width));
}

// Edges every `blockSize` samples of a plane whose macroblocks are
// `macroblockSize` wide; an edge takes the quantiser of the macroblock
// below or right of it.
void filterPlane(const H263DecoderState* state, uint8_t* plane, int width, int height, int stride,
    int blockSize, int macroblockSize)
{
    // Counted in luma macroblocks but valid for chroma too, because a chroma plane has half the
    // width and passes a macroblock size of 8.
    const int columns = state->paddedWidth / 16;
    const int32_t* quantisers = state->macroblockQuantisers;
    for (int edge = blockSize; edge < height; edge += blockSize) {
        // With 16-sample macroblocks, edge 8 lies inside row 0 and edge 16 belongs to row 1, the
        // macroblock below it.
        const int mbRow = edge / macroblockSize;
        uint8_t* c = plane + edge * stride;
        for (int x = 0; x < width; ++x) {
            const int strength = h263DeblockStrength(quantisers[mbRow * columns + x / macroblockSize]);
            h263DeblockEdge(c + x - 2 * stride, c + x - stride, c + x, c + x + stride, strength);
        }
    }
    // This pass reads samples the first one has already changed, so swapping the two would alter
    // the picture.
    for (int edge = blockSize; edge < width; edge += blockSize) {
        const int mbColumn = edge / macroblockSize;
        for (int y = 0; y < height; ++y) {
            const int strength = h263DeblockStrength(quantisers[(y / macroblockSize) * columns + mbColumn]);
            uint8_t* c = plane + y * stride + edge;
            h263DeblockEdge(c - 2, c - 1, c, c + 1, strength);
        }
    }
}

int clip(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

} // namespace

int32_t h263DeblockStrength(int32_t quantiser)
{
    return quantiser >= 0 && quantiser < 32 ? kStrength[quantiser] : 0;
}

// The four samples lie in a line across the edge, which runs between b and c. All corrections are
// computed from the old values before any sample is written.
void h263DeblockEdge(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d, int strength)
{
    if (strength == 0)
        return;
    // For 100, 100, 108, 108 at strength 4, d0 is 3, d1 is 3 and d2 is limited from -2 to -1,
    // giving 101, 103, 105, 107.
    const int d0 = (*a - 4 * *b + 4 * *c - *d) / 8;
    const int magnitude = std::abs(d0);
    // The correction grows up to the strength, then shrinks to 0 at twice the strength. At
    // strength 4, a d0 of 6 gives 2 and one of 8 or more gives 0, so strong steps in the image are
    // kept.
    int ramp = magnitude <= strength ? magnitude : 2 * strength - magnitude;
    if (ramp < 0)
        ramp = 0;
    const int d1 = d0 < 0 ? -ramp : ramp;
    // The outer samples move by at most half the inner correction, so when d1 is 0 all four stay
    // as they were.
    const int limit = std::abs(d1) / 2;
    int d2 = (*a - *d) / 4;
    d2 = d2 > limit ? limit : (d2 < -limit ? -limit : d2);
    *b = uint8_t(clip(*b + d1));
    *c = uint8_t(clip(*c - d1));
    *a = uint8_t(clip(*a - d2));
    *d = uint8_t(clip(*d + d2));
}

void h263DeblockPicture(
    const H263DecoderState* state, const H263Planes& source, const H263Planes& destination)
{
    const int width = state->paddedWidth, height = state->paddedHeight;
    copyPlane(source.y, destination.y, width, height, state->lumaStride);
    copyPlane(source.u, destination.u, width / 2, height / 2, state->chromaStride);
    copyPlane(source.v, destination.v, width / 2, height / 2, state->chromaStride);
    // Luma has an 8-sample block edge in the middle of each macroblock as well as at its border; a
    // chroma macroblock is a single 8 x 8 block, hence the sizes 16 and 8.
    filterPlane(state, destination.y, width, height, state->lumaStride, 8, 16);
    filterPlane(state, destination.u, width / 2, height / 2, state->chromaStride, 8, 8);
    filterPlane(state, destination.v, width / 2, height / 2, state->chromaStride, 8, 8);
}
