// render/bitmap/codecs/JpegDeblock.cpp
#include "render/bitmap/codecs/JpegDeblock.h"

#include <algorithm>
#include <cstring>

namespace {

// Softens the steps between the 8 x 8 blocks of image planes. Interleaved rows are split into
// bordered planes, and the border rows are copied from image rows, so placing comes before
// padding. Strengths come from the record, the stream and two 64-entry tables; deblockPlane
// smooths one plane through a scratch buffer. Nothing is kept between calls.
uint8_t clampByte(int32_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

// Small corrections pass whole and larger ones fade to zero, so a strong contour stays sharp. With
// strength 40, c is 10: 8 stays 8, 14 gives 6, -14 gives -6 and 20 gives 0.
int32_t deblockClip(int32_t v, uint32_t strength)
{
    const int32_t c = int32_t(std::min<uint32_t>(strength / 4, 127));
    const int32_t magnitude = v < 0 ? -v : v;
    if (magnitude <= c)
        return v;
    if (magnitude < 2 * c)
        return v < 0 ? -(2 * c - magnitude) : 2 * c - magnitude;
    return 0;
}

// Writes only input columns 4 to 8 * blocksAcross - 5 of the rows above the last block row; the
// rest of output keeps what it held. The buffers must not overlap, since an edge reads up to seven
// samples on either side.
void deblockPass(const uint8_t* input, int32_t inStride, uint32_t blocksAcross, uint32_t blocksDown,
    uint8_t* output, int32_t outStride, uint32_t strength)
{
    if (blocksDown == 0)
        return;
    for (uint32_t blockRow = 0; blockRow + 1 < blocksDown; ++blockRow) {
        for (uint32_t u = 1; u < blocksAcross; ++u) {
            const int32_t edge = int32_t(8 * u);
            for (uint32_t line = 0; line < 8; ++line) {
                const int32_t row = int32_t(8 * blockRow + line);
                const uint8_t* in = input + int64_t(row) * inStride + edge;
                // s[k] is the sample k columns right of the edge: p0 = s(-1),
                // q0 = s(0).
                auto s = [in](int k) { return int32_t(in[k]); };
                const int32_t p3 = s(-4), p2 = s(-3), p1 = s(-2), p0 = s(-1);
                const int32_t q0 = s(0), q1 = s(1), q2 = s(2), q3 = s(3);
                const int equalPairs = (p3 == p2) + (p2 == p1) + (p1 == p0) + (p0 == q0) + (q0 == q1)
                    + (q1 == q2) + (q2 == q3);
                int32_t out[8] = { p3, p2, p1, p0, q0, q1, q2, q3 };
                if (equalPairs < 6) {
                    // From strength 8 up, 100, 100 meeting 108, 108 gives (100 + 24 - 108 + 4) >>
                    // 3 = 2, so the edge samples become 102 and 106.
                    const int32_t d = deblockClip((p1 + 3 * (q0 - p0) - q1 + 4) >> 3, strength);
                    out[3] = clampByte(p0 + d);
                    out[4] = clampByte(q0 - d);
                } else {
                    // Nearly flat: each sample becomes the rounded mean of the seven centred on
                    // it, itself counted twice, whatever the strength. 100s meeting 108s become
                    // 100, 101, 102, 103, 105, 106, 107, 108.
                    const int32_t p6 = s(-7), p5 = s(-6), p4 = s(-5);
                    const int32_t q4 = s(4), q5 = s(5), q6 = s(6);
                    int32_t a = p6 + p5 + p4 + p3 + p2 + p1 + p0 + 4;
                    out[0] = (a + p3) >> 3;
                    a += q0 - p6;
                    out[1] = (a + p2) >> 3;
                    a += q1 - p5;
                    out[2] = (a + p1) >> 3;
                    a += q2 - p4;
                    out[3] = (a + p0) >> 3;
                    out[4] = (a + q3 + q0 - p3) >> 3;
                    a += q4 + q3 - p2 - p3;
                    out[5] = (a + q1) >> 3;
                    a += q5 - p1;
                    out[6] = (a + q2) >> 3;
                    out[7] = (q3 + q6 + a - p0) >> 3;
                }
                // Transposed: output row = input column.
                for (int k = 0; k < 8; ++k)
                    output[int64_t(edge - 4 + k) * outStride + row] = uint8_t(out[k]);
            }
        }
    }
}

void deblockPlane(int32_t stride, uint32_t blocksAcross, uint32_t blocksDown, uint8_t* plane,
    uint8_t* scratch, uint32_t strength)
{
    const int32_t scratchStride = int32_t(8 * blocksDown);
    deblockPass(plane, stride, blocksAcross, blocksDown, scratch, scratchStride, strength);
    // Each pass transposes, so swapping the block counts filters the other direction and turns the
    // plane upright again.
    deblockPass(scratch, scratchStride, blocksDown, blocksAcross, plane, stride, strength);
}

DeblockChoice chooseDeblocking(uint32_t recordDeblocking, bool streamHasSegment, uint32_t segmentStrength)
{
    DeblockChoice choice;
    if (streamHasSegment) {
        choice.strength = segmentStrength;
        choice.wanted = recordDeblocking != 0 || segmentStrength != 0;
    } else {
        choice.strength = 256;
        choice.wanted = recordDeblocking != 0;
    }
    if (recordDeblocking != 0) {
        // 256 is a factor of one, so a record value of 128 halves the strength.
        const uint64_t product = uint64_t(recordDeblocking) * choice.strength;
        choice.strength = product < 0xFFFF00 ? uint32_t(product >> 8) : 0xFFFF;
    }
    return choice;
}

void deblockStrengths(
    const uint16_t* table0, const uint16_t* table1, uint32_t s, uint32_t* luma, uint32_t* chroma)
{
    // Unsigned 32-bit arithmetic; the chroma sum starts from the luma
    // strength.
    uint32_t l = 0;
    if (table0) {
        uint32_t sum = 0;
        for (int i = 0; i < 64; ++i)
            sum += table0[i];
        // This is the table's mean times s / 256: 64 entries of 16 sum to 1024, and s = 256 gives
        // 16.
        l = sum * s / 16384;
    }
    uint32_t c = l;
    if (table1) {
        uint32_t sum = l;
        for (int i = 0; i < 64; ++i)
            sum += table1[i];
        c = sum * s / 16384;
    }
    *luma = l;
    *chroma = c;
}

void placeRowInPlanes(const uint8_t* row, uint32_t width, uint32_t components, uint32_t y, uint8_t* planes,
    uint32_t planeStride, uint32_t planeHeight)
{
    if (width == 0)
        return;
    for (uint32_t k = 0; k < components; ++k) {
        uint8_t* line = planes + (uint64_t(k) * planeHeight + y + 8) * planeStride;
        std::memset(line, row[k], 8);
        for (uint32_t x = 0; x < width; ++x)
            line[8 + x] = row[uint64_t(x) * components + k];
        const uint8_t last = row[uint64_t(width - 1) * components + k];
        // planeStride must be at least width + 8, or this unsigned length wraps.
        std::memset(line + 8 + width, last, planeStride - 8 - width);
    }
}

void padPlaneRows(uint8_t* plane, uint32_t planeStride, uint32_t planeHeight, uint32_t imageHeight)
{
    if (imageHeight == 0)
        return;
    const uint8_t* first = plane + uint64_t(8) * planeStride;
    for (uint32_t r = 0; r < 8; ++r)
        std::memcpy(plane + uint64_t(r) * planeStride, first, planeStride);
    // Image rows start at plane row 8, so 20 of them end at row 27, which is repeated from row 28
    // on.
    const uint8_t* last = plane + uint64_t(7 + imageHeight) * planeStride;
    for (uint32_t r = 8 + imageHeight; r < planeHeight; ++r)
        std::memcpy(plane + uint64_t(r) * planeStride, last, planeStride);
}
