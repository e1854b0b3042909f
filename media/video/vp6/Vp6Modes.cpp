// media/video/vp6/Vp6Modes.cpp: macroblock modes, the neighbour search for
// predicted vectors, vector syntax and the frame's vector limits.
#include "media/video/vp6/Vp6State.h"
#include "media/video/vp6/Vp6Tables.h"

namespace vp6 {

namespace {

// Row and column steps to the cells searched, in order of preference. The first two must stay
// directly above and directly left, because readVector tests for an index below 2. All of them
// precede the current macroblock in decoding order, and none reaches beyond the grid's margin of
// three cells.
constexpr int32_t kCandidateCells[12][2] = { { -1, 0 }, { 0, -1 }, { -1, -1 }, { -1, 1 }, { -2, 0 },
    { 0, -2 }, { -1, -2 }, { -2, -1 }, { -2, 1 }, { -1, 2 }, { -2, -2 }, { -2, 2 } };

// Going through uint16_t keeps a negative x from spilling its sign into y. The zero vector packs
// to 0, which the candidate search takes as "no vector".
inline uint32_t packVector(VP6Vector v)
{
    return uint32_t(uint16_t(v.x)) | (uint32_t(uint16_t(v.y)) << 16);
}
inline VP6Vector unpackVector(uint32_t word)
{
    return { int16_t(uint16_t(word)), int16_t(uint16_t(word >> 16)) };
}

// The grid has a margin of three cells, so row 0, column 0 is at 3 * gridStride + 3 and neighbours
// outside the picture still have a valid index.
inline int32_t cellOf(const VP6DecoderState* s, int32_t row, int32_t column)
{
    return (row + 3) * s->gridStride + column + 3;
}

int32_t readComponent(VP6DecoderState* s, int32_t k)
{
    VP6BoolDecoder* d = &s->boolDecoders[0];
    int32_t magnitude = 0;
    if (vp6ReadBool(d, s->vectorShortLong[k])) {
        static constexpr int32_t kOrder[7] = { 0, 1, 2, 7, 6, 5, 4 };
        for (int32_t bit : kOrder)
            magnitude |= vp6ReadBool(d, s->vectorLong[k][bit]) << bit;
        // Bit 3 comes last because it may be implied. With none of bits 4 to 7 set, a clear bit 3
        // would mean a value below 8, which the short form covers, so 8 is added unread: low bits
        // of 5 give 13.
        if (magnitude & 0xF0)
            magnitude |= vp6ReadBool(d, s->vectorLong[k][3]) << 3;
        else
            magnitude += 8;
    } else {
        const uint8_t* t = s->vectorShort[k];
        if (!vp6ReadBool(d, t[0]))
            magnitude = vp6ReadBool(d, t[1]) ? 2 + vp6ReadBool(d, t[3]) : vp6ReadBool(d, t[2]);
        else
            magnitude = vp6ReadBool(d, t[4]) ? 6 + vp6ReadBool(d, t[6]) : 4 + vp6ReadBool(d, t[5]);
    }
    // Zero has no sign bit in the stream.
    if (magnitude && vp6ReadBool(d, s->vectorSign[k]))
        magnitude = -magnitude;
    return magnitude;
}

// A coded difference is added to the nearest vector only when that was
// found directly above or directly left.
VP6Vector readVector(VP6DecoderState* s, int32_t reference)
{
    const VP6Candidates& c = s->candidates[reference];
    VP6Vector v = c.index < 2 ? c.nearest : VP6Vector {};
    v.x = int16_t(v.x + readComponent(s, 0));
    v.y = int16_t(v.y + readComponent(s, 1));
    return v;
}

// The first read says whether the previous macroblock's mode repeats; otherwise a tree picks a
// mode. Its branches mirror the weight groups in vp6DeriveModeProbabilities, so the two must
// change together.
int32_t readMode(VP6DecoderState* s, int32_t context)
{
    VP6BoolDecoder* d = &s->boolDecoders[0];
    const int32_t m = s->previousMode;
    if (vp6ReadBool(d, s->sameProb[context][m]))
        return m;
    const uint8_t* t = s->treeProb[context][m];
    if (!vp6ReadBool(d, t[0])) {
        if (!vp6ReadBool(d, t[1]))
            return vp6ReadBool(d, t[3]) ? 2 : 0;
        return vp6ReadBool(d, t[4]) ? 4 : 3;
    }
    if (!vp6ReadBool(d, t[2]))
        return vp6ReadBool(d, t[5]) ? 7 : 1;
    if (!vp6ReadBool(d, t[6]))
        return vp6ReadBool(d, t[7]) ? 6 : 5;
    return vp6ReadBool(d, t[8]) ? 9 : 8;
}

// Checks a square of the given size, in quarter samples, at its displaced position. In column 0, x
// is 384 + v.x, so a left limit of 8 admits v.x down to -376, or 94 pixels outside the picture.
bool withinLimits(
    const VP6DecoderState* s, int32_t row, int32_t column, VP6Vector v, int32_t dx, int32_t dy, int32_t size)
{
    const int32_t x = 64 * (column + 3) + 192 + dx + v.x;
    const int32_t y = 64 * (row + 3) + dy + v.y;
    return x >= s->vectorLeft && x + size < s->vectorRight && y >= s->vectorTop && y + size < s->vectorBottom;
}

} // namespace

// Rounds a quarter of the sum to nearest, with halves going away from zero: 6 gives 2 and -6 gives
// (-5) >> 2 = -2.
int16_t vp6AverageQuarter(int32_t sum)
{
    return int16_t(sum >= 0 ? (sum + 2) >> 2 : (sum + 1) >> 2);
}

// Finds the first two differing nonzero vectors among neighbours that use the same reference. The
// result is the context for the mode probabilities: 1 for none, 2 for a nearest only, 0 for both.
// An index of 12 stands for "none found", so a reset VP6Candidates must hold that value.
int32_t vp6FindVectorCandidates(VP6DecoderState* s, int32_t row, int32_t column, int32_t reference)
{
    VP6Candidates& c = s->candidates[reference];
    c = VP6Candidates {};
    const int32_t cell = cellOf(s, row, column);
    uint32_t nearest = 0;
    bool haveNear = false;
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t other = cell + s->candidateOffsets[i];
        if (kModeReference[s->modeMap[other]] != reference)
            continue;
        const uint32_t word = s->vectorMap[other];
        if (word == 0)
            continue;
        if (c.index == 12) {
            nearest = word;
            c.nearest = unpackVector(word);
            c.index = i;
        } else if (word != nearest) {
            c.near = unpackVector(word);
            haveNear = true;
            break;
        }
    }
    if (c.index == 12)
        return 1;
    return haveNear ? 0 : 2;
}

// The offsets depend on gridStride and must be recomputed whenever it changes.
void vp6SetCandidateOffsets(VP6DecoderState* s)
{
    for (int32_t i = 0; i < 12; ++i)
        s->candidateOffsets[i] = kCandidateCells[i][0] * s->gridStride + kCandidateCells[i][1];
}

// Returns 0 when a vector leaves the limits, which makes vp6DecodeMacroblocks stop the frame. The
// mode context comes from reference 1 even if the mode then turns out to use reference 2.
int32_t vp6ReadMacroblockModes(VP6DecoderState* s, int32_t row, int32_t column)
{
    const int32_t context = vp6FindVectorCandidates(s, row, column, 1);
    const int32_t mode = readMode(s, context);
    s->previousMode = mode;
    s->macroblockMode = mode;
    const int32_t cell = cellOf(s, row, column);
    s->modeMap[cell] = uint8_t(mode);
    if (mode == 7) {
        VP6BoolDecoder* d = &s->boolDecoders[0];
        static constexpr int32_t kSubModes[4] = { 0, 2, 3, 4 };
        // All four submodes precede the first vector in the stream, hence two separate loops.
        for (int32_t b = 0; b < 4; ++b) {
            const int32_t high = vp6ReadBool128(d);
            s->slots[b].subMode = kSubModes[2 * high + vp6ReadBool128(d)];
        }
        int32_t sumX = 0, sumY = 0;
        for (int32_t b = 0; b < 4; ++b) {
            VP6BlockSlot& slot = s->slots[b];
            VP6Vector v;
            if (slot.subMode == 2)
                v = readVector(s, 1);
            else if (slot.subMode == 3)
                v = s->candidates[1].nearest;
            else if (slot.subMode == 4)
                v = s->candidates[1].near;
            slot.vector = v;
            if (!withinLimits(s, row, column, v, 32 * (b & 1), 32 * (b >> 1), 32))
                return 0;
            sumX += v.x;
            sumY += v.y;
        }
        // Later macroblocks see only the fourth block's vector as this neighbour's.
        s->vectorMap[cell] = packVector(s->slots[3].vector);
        // The averaged luma vector needs no rescaling: vp6PredictBlock reads the same number as
        // eighths of a chroma sample.
        const VP6Vector chroma { vp6AverageQuarter(sumX), vp6AverageQuarter(sumY) };
        for (int32_t b = 4; b < 6; ++b) {
            s->slots[b].subMode = 7;
            s->slots[b].vector = chroma;
        }
        return 1;
    }
    VP6Vector v;
    switch (mode) {
    case 2:
        v = readVector(s, 1);
        break;
    case 3:
        v = s->candidates[1].nearest;
        break;
    case 4:
        v = s->candidates[1].near;
        break;
    case 6:
        // Only reference 1 has been searched so far; readVector needs the candidates of reference
        // 2 filled first.
        vp6FindVectorCandidates(s, row, column, 2);
        v = readVector(s, 2);
        break;
    case 8:
    case 9:
        vp6FindVectorCandidates(s, row, column, 2);
        v = mode == 8 ? s->candidates[2].nearest : s->candidates[2].near;
        break;
    default:
        break;
    }
    // Stored for each unsplit mode, so that no vector of an earlier frame stays in the cell for
    // later neighbours to find.
    s->vectorMap[cell] = packVector(v);
    for (VP6BlockSlot& slot : s->slots) {
        slot.subMode = mode;
        slot.vector = v;
    }
    return withinLimits(s, row, column, v, 0, 0, 64) ? 1 : 0;
}

} // namespace vp6
