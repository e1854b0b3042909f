// media/video/vp6/Vp6Models.cpp: the probability models, their key-frame
// defaults, the per-frame updates and what is derived from them.
#include "media/video/vp6/Vp6State.h"
#include "media/video/vp6/Vp6Tables.h"

#include <algorithm>
#include <cstring>

namespace vp6 {

namespace {

// A 7-bit update v stands for 2v, or 1 when v is 0.
uint8_t readProbability(VP6BoolDecoder* d)
{
    // The result is never 0 and at most 254: 5 gives 10, and 127 gives 254.
    const uint32_t v = vp6ReadBoolBits(d, 7);
    return v ? uint8_t(2 * v) : uint8_t(1);
}

void updateIfFlagged(VP6BoolDecoder* d, uint8_t updateProbability, uint8_t* probability)
{
    if (vp6ReadBool(d, updateProbability))
        *probability = readProbability(d);
}

// Returns a signed multiple of 4. The sign is coded before the magnitude, so it has to be read
// first; the 7-bit form reaches 4 * 127 = 508, which is why the callers clamp the sum.
int32_t readWeightDelta(VP6BoolDecoder* d)
{
    if (!vp6ReadBool(d, 205))
        return 0;
    const bool negative = vp6ReadBool128(d);
    int32_t magnitude;
    if (!vp6ReadBool(d, 171)) {
        magnitude = vp6ReadBool(d, 83) ? 4 : 8;
    } else if (vp6ReadBool(d, 199)) {
        magnitude = 4 * int32_t(vp6ReadBoolBits(d, 7));
    } else if (vp6ReadBool(d, 140)) {
        magnitude = 12;
    } else if (vp6ReadBool(d, 125)) {
        magnitude = 16;
    } else if (vp6ReadBool(d, 104)) {
        magnitude = 20;
    } else {
        magnitude = 24;
    }
    return negative ? -magnitude : magnitude;
}

uint8_t clampWeight(int32_t w)
{
    return uint8_t(std::clamp(w, 0, 255));
}

// For each of the three contexts a table entry may replace both weight rows, and deltas may then
// adjust them. Both can occur in one frame, so the deltas must apply to the freshly copied rows.
// Within the deltas the two weights of a mode alternate in the stream.
void readModeUpdates(VP6DecoderState* s, VP6BoolDecoder* d)
{
    for (int32_t c = 0; c < 3; ++c) {
        if (vp6ReadBool(d, 174)) {
            const uint32_t entry = vp6ReadBoolBits(d, 4);
            std::memcpy(s->modeSame[c], kModeVectors[c][entry][0], 10);
            std::memcpy(s->modeChange[c], kModeVectors[c][entry][1], 10);
        }
        if (vp6ReadBool(d, 254)) {
            for (int32_t m = 0; m < 10; ++m) {
                s->modeSame[c][m] = clampWeight(s->modeSame[c][m] + readWeightDelta(d));
                s->modeChange[c][m] = clampWeight(s->modeChange[c][m] + readWeightDelta(d));
            }
        }
    }
}

// The three groups follow the stream: short/long and sign flags for both components, then all
// short trees, then all long bits. Merging the loops would read the wrong flags.
void readVectorUpdates(VP6DecoderState* s, VP6BoolDecoder* d)
{
    for (int32_t k = 0; k < 2; ++k) {
        updateIfFlagged(d, kVectorUpdateShortLong[k], &s->vectorShortLong[k]);
        updateIfFlagged(d, kVectorUpdateSign[k], &s->vectorSign[k]);
    }
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t n = 0; n < 7; ++n)
            updateIfFlagged(d, kVectorUpdateShort[k][n], &s->vectorShort[k][n]);
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t n = 0; n < 8; ++n)
            updateIfFlagged(d, kVectorUpdateLong[k][n], &s->vectorLong[k][n]);
}

// A node without an update takes, on a key frame, the last value any node
// of its index received this frame (128 before the first).
void readCarried(VP6BoolDecoder* d, bool key, uint8_t updateProbability, uint8_t carry[11], int32_t node,
    uint8_t* probability)
{
    if (vp6ReadBool(d, updateProbability)) {
        *probability = readProbability(d);
        carry[node] = *probability;
    } else if (key) {
        *probability = carry[node];
    }
}

} // namespace

// Leaves out the DC, AC and run probabilities, which vp6ReadModels fills itself on a key frame.
// The scan is derived from the bands, so it is rebuilt after they are copied.
void vp6SetDefaultModels(VP6DecoderState* s)
{
    std::memcpy(s->modeSame, kModeDefaultSame, sizeof s->modeSame);
    std::memcpy(s->modeChange, kModeDefaultChange, sizeof s->modeChange);
    std::memcpy(s->vectorShortLong, kVectorDefaultShortLong, 2);
    std::memcpy(s->vectorSign, kVectorDefaultSign, 2);
    std::memcpy(s->vectorShort, kVectorDefaultShort, sizeof s->vectorShort);
    std::memcpy(s->vectorLong, kVectorDefaultLong, sizeof s->vectorLong);
    std::memcpy(s->band, kDefaultBand, 64);
    vp6RebuildScan(s);
}

// Orders the coefficient positions by band, keeping rising order within a band; position 0 comes
// first whatever its band says. Bands must lie in 0 to 15, or a position would be missing from the
// scan.
void vp6RebuildScan(VP6DecoderState* s)
{
    int32_t n = 0;
    s->scan[n++] = 0;
    for (int32_t b = 0; b < 16; ++b)
        for (int32_t i = 1; i < 64; ++i)
            if (s->band[i] == b)
                s->scan[n++] = uint8_t(i);
    // limit[j] bounds the positions seen in the first j + 1 scan entries. A scan starting 0, 1, 4,
    // 2 gives 0, 1, 4, 4, and from version 7 on 1, 2, 5, 5, which is then a count of positions
    // rather than the highest one.
    const uint8_t extra = s->version >= 7 ? 1 : 0;
    uint8_t largest = 0;
    for (int32_t j = 0; j < 64; ++j) {
        largest = std::max(largest, s->scan[j]);
        s->limit[j] = uint8_t(largest + extra);
    }
}

void vp6DeriveModeProbabilities(VP6DecoderState* s)
{
    for (int32_t c = 0; c < 3; ++c) {
        const uint8_t* a = s->modeSame[c];
        const uint8_t* b = s->modeChange[c];
        for (int32_t m = 0; m < 10; ++m) {
            // The more weight repeating a mode has, the lower the value and the likelier
            // readMode's first read says "same". Weights 100 and 20 give 255 - 25500 / 121 = 45.
            // The + 1 avoids dividing by zero and keeps the result at 1 or more.
            s->sameProb[c][m] = uint8_t(255 - (255u * a[m]) / (uint32_t(a[m]) + b[m] + 1));
            uint32_t w[10];
            uint32_t sum = 0;
            for (int32_t k = 0; k < 10; ++k) {
                // Mode m itself gets no weight, since a repeat has already been signalled by the
                // time the tree is read.
                w[k] = k == m ? 0 : 100u * b[k];
                sum += w[k];
            }
            uint8_t* t = s->treeProb[c][m];
            // Each node compares the weight of its 0 branch with that of both branches, so these
            // groups must match the tree in readMode. The added ones keep each value within 1 to
            // 255 even when all weights are 0. With w[0] = 1000 and w[2] = 3000, t[3] is 1 +
            // 255000 / 4001 = 64.
            t[0] = uint8_t(1 + 255 * (w[0] + w[2] + w[3] + w[4]) / (sum + 1));
            t[1] = uint8_t(1 + 255 * (w[0] + w[2]) / (w[0] + w[2] + w[3] + w[4] + 1));
            t[2] = uint8_t(1 + 255 * (w[1] + w[7]) / (w[1] + w[5] + w[6] + w[7] + w[8] + w[9] + 1));
            t[3] = uint8_t(1 + 255 * w[0] / (w[0] + w[2] + 1));
            t[4] = uint8_t(1 + 255 * w[3] / (w[3] + w[4] + 1));
            t[5] = uint8_t(1 + 255 * w[1] / (w[1] + w[7] + 1));
            t[6] = uint8_t(1 + 255 * (w[5] + w[6]) / (w[5] + w[6] + w[8] + w[9] + 1));
            t[7] = uint8_t(1 + 255 * w[5] / (w[5] + w[6] + 1));
            t[8] = uint8_t(1 + 255 * w[8] / (w[8] + w[9] + 1));
        }
    }
}

// Each context's probability is a linear function of the frame's DC probability, with the weight
// in 256ths and rounded, then clamped so that it is never 0.
void vp6DeriveDcContext(VP6DecoderState* s)
{
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t n = 0; n < 5; ++n) {
                const int32_t v = kDcContextWeights[n][c][1]
                    + ((kDcContextWeights[n][c][0] * s->dcProb[p][n] + 128) >> 8);
                s->dcContextProb[p][c][n] = uint8_t(std::clamp(v, 1, 255));
            }
}

// Reads the updates in stream order from the first boolean decoder, so it has to follow
// vp6ParseFrameHeader, which starts that decoder and sets the grid size.
void vp6ReadModels(VP6DecoderState* s)
{
    VP6BoolDecoder* d = &s->boolDecoders[0];
    const bool key = s->frameType == 0;
    if (key) {
        vp6SetDefaultModels(s);
        // Marks every cell, the margin included, as mode 1, the mode vp6DecodeMacroblocks also
        // gives each key-frame macroblock. Key frames do not write the map themselves, so the next
        // inter frame would otherwise see modes from before.
        std::memset(s->modeMap, 1, size_t(s->gridStride) * size_t(s->blockRows / 2 + 6));
    } else {
        readModeUpdates(s, d);
        vp6DeriveModeProbabilities(s);
        readVectorUpdates(s, d);
        s->previousMode = 0;
    }
    uint8_t carry[11];
    // One carry array serves the DC loop and the AC loop below. A value received for node 3 in the
    // DC loop therefore still fills node 3 of AC sets without an update on a key frame.
    std::memset(carry, 128, sizeof carry);
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t n = 0; n < 11; ++n)
            readCarried(d, key, kDcUpdateProb[p][n], carry, n, &s->dcProb[p][n]);
    if (key)
        std::memcpy(s->runProb, kRunDefault, sizeof s->runProb);
    if (vp6ReadBool(d, 128)) {
        for (int32_t i = 1; i < 64; ++i)
            if (vp6ReadBool(d, kScanUpdateProb[i]))
                s->band[i] = uint8_t(vp6ReadBoolBits(d, 4));
        // Rebuilt once, after all bands have changed; the 4-bit reads keep them within the 0 to 15
        // the rebuild expects.
        vp6RebuildScan(s);
    }
    for (int32_t b = 0; b < 2; ++b)
        for (int32_t n = 0; n < 14; ++n)
            updateIfFlagged(d, kRunUpdateProb[b][n], &s->runProb[b][n]);
    // The stream has c outside p, while acProb is indexed with p first; the loop order must stay
    // as it is, also for the carried values.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t p = 0; p < 2; ++p)
            for (int32_t b = 0; b < 6; ++b)
                for (int32_t n = 0; n < 11; ++n)
                    readCarried(d, key, kAcUpdateProb[c][p][b][n], carry, n, &s->acProb[p][c][b][n]);
    vp6DeriveDcContext(s);
}

} // namespace vp6
