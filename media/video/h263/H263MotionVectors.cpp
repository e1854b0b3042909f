// media/video/h263/H263MotionVectors.cpp
//
// Median motion-vector prediction from the left, above and above-right
// neighbours, per block of a four-vector macroblock.
#include "media/video/h263/H263DecoderState.h"

#include <algorithm>

namespace {

struct Candidate {
    int dc; // macroblock column offset
    int dr; // macroblock row offset
    int block;
};

// Per predicted block: MV1 (left), MV2 (above), MV3 (above right).
constexpr Candidate kCandidates[4][3] = {
    { { -1, 0, 1 }, { 0, -1, 2 }, { 1, -1, 2 } },
    { { 0, 0, 0 }, { 0, -1, 3 }, { 1, -1, 2 } },
    { { -1, 0, 3 }, { 0, 0, 0 }, { 0, 0, 1 } },
    { { 0, 0, 2 }, { 0, 0, 0 }, { 0, 0, 1 } },
};

int median(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

} // namespace

H263Vector h263PredictMotionVector(const H263Vector* vectors, int columns, int column, int row, int block)
{
    H263Vector found[3];
    for (int k = 0; k < 3; ++k) {
        const Candidate& candidate = kCandidates[block][k];
        const int c = column + candidate.dc, r = row + candidate.dr;
        if (c < 0 || c >= columns || r < 0)
            found[k] = { 0, 0 };
        else
            found[k] = vectors[(r * columns + c) * 4 + candidate.block];
    }
    if (row == 0 && block < 2) {
        found[1] = found[0];
        found[2] = found[0];
    }
    return { median(found[0].x, found[1].x, found[2].x), median(found[0].y, found[1].y, found[2].y) };
}
