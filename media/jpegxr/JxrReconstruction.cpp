// media/jpegxr/JxrReconstruction.cpp
#include "media/jpegxr/JxrReconstruction.h"

#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrDelivery.h"
#include "media/jpegxr/JxrOverlap.h"
#include "media/jpegxr/JxrTransforms.h"

#include <cstring>
#include <initializer_list>

namespace jpegxr {

namespace {

// The shape of one component's macroblock: its sample and lowpass grids.
struct Shape {
    int width, height; // samples per macroblock
    int lowWidth, lowHeight; // lowpass values per macroblock (one per 4 x 4 block)
    int lowpassCoefficients; // 15, 7 or 3
};

// In each shape the lowpass count is lowWidth x lowHeight - 1, the DC being the remaining value: 2
// x 4 - 1 = 7. Component 0 has the full shape in every format.
Shape shapeOf(const JxrCodecContext* c, int k)
{
    if (k > 0 && c->internalFormat == kInternalYuv420)
        return { 8, 8, 2, 2, 3 };
    if (k > 0 && c->internalFormat == kInternalYuv422)
        return { 8, 16, 2, 4, 7 };
    return { 16, 16, 4, 4, 15 };
}

uint32_t columnsOf(const JxrCodecContext* c)
{
    return c->paddedWidth / 16;
}

void firstStage(JxrCodecContext* c, int k, int32_t* row)
{
    Shape s = shapeOf(c, k);
    bool scaled = c->planeFlags & JxrCodecContext::kScaledArithmetic;
    int values = s.lowWidth * s.lowHeight;
    for (uint32_t col = 0; col < columnsOf(c); ++col) {
        // A macroblock takes 256 places for every shape: 16 for the DC and lowpass values, then 15
        // for each of up to 16 blocks. Subsampled components leave the end unused.
        int32_t* mb = row + 256 * col;
        if (s.lowpassCoefficients == 15) {
            jxrInverseCoreTransform(mb);
        } else if (s.lowpassCoefficients == 3) {
            jxrHadamard2x2(mb);
            swapInts(mb[1], mb[2]);
        } else {
            // The two halves' DCs are paired in places 0 and 4. They must be separated first,
            // since each 2 x 2 transform below takes one of them as its input.
            jxrLiftingPairInverse(mb[0], mb[4]);
            jxrHadamard2x2(mb);
            jxrHadamard2x2(mb + 4);
            swapInts(mb[1], mb[2]);
            swapInts(mb[5], mb[6]);
        }
        // Only the DC and lowpass level is doubled; the coefficients from place 16 on stay as
        // loaded.
        if (scaled && k > 0)
            for (int i = 0; i < values; ++i)
                mb[i] *= 2;
    }
}

void secondStage(JxrCodecContext* c, int k, int32_t* row)
{
    Shape s = shapeOf(c, k);
    int blocks = s.lowWidth * s.lowHeight;
    for (uint32_t col = 0; col < columnsOf(c); ++col) {
        int32_t* mb = row + 256 * col;
        // Block 0 writes places 0 to 15, where the other blocks' lowpass values lie, so these are
        // saved first. The blocks must then go upwards: block 1 writes 16 to 31, over the
        // coefficients of block 0.
        int32_t low[16];
        std::memcpy(low, mb, sizeof(int32_t) * size_t(blocks));
        // Block b's samples land on its own coefficients' first places and
        // the block before's, never on a later block's: the transform reads
        // all fifteen before it writes, so it can work where they lie.
        for (int b = 0; b < blocks; ++b)
            jxrInverseCoreTransform(low[b], mb + 16 + 15 * b, mb + 16 * b);
    }
}

struct Step {
    JxrCodecContext* c;
    int64_t r;
    uint32_t first, end;
};

// The signed type matters at the start: for r = 1, r - 2 is -1 and is refused instead of wrapping
// to a huge row.
bool exists(const Step& s, int64_t row)
{
    return row >= int64_t(s.first) && row < int64_t(s.end);
}

// Moves three rows on by one stage each. With rows 0 to 2, row 0 gets its first stage at r = 2,
// its second at r = 3 and is delivered at r = 4; row 2 is delivered at r = 6. Within a component
// the newest row goes first, because each filter is also handed the row below, which must have
// reached the same level.
void stepPlane(JxrCodecContext* c, int64_t r, uint32_t first, uint32_t end, JxrCodecContext* alpha)
{
    int overlap = c->modeFlags & 3;
    Step s = { c, r, first, end };
    for (int k = 0; k < c->componentCount && !c->status; ++k) {
        if (exists(s, r - 2))
            firstStage(c, k, c->rowCoefficients[k][kJxrR2]);
        if (exists(s, r - 3)) {
            if (overlap >= 2) {
                Shape sh = shapeOf(c, k);
                JxrFilterGrid<false> g = { c, k, true, sh.lowWidth, sh.lowHeight,
                    c->rowCoefficients[k][kJxrR1], exists(s, r - 2) ? c->rowCoefficients[k][kJxrR2] : nullptr,
                    uint32_t(r - 3), first, end };
                int h = sh.lowWidth == 4 ? 2 : 1;
                g.pass(h, sh.lowWidth == 4 ? 4 : 2);
            }
            secondStage(c, k, c->rowCoefficients[k][kJxrR1]);
        }
        if (exists(s, r - 4) && overlap >= 1) {
            Shape sh = shapeOf(c, k);
            JxrFilterGrid<false> g = { c, k, false, sh.width, sh.height, c->rowCoefficients[k][kJxrR0],
                exists(s, r - 3) ? c->rowCoefficients[k][kJxrR1] : nullptr, uint32_t(r - 4), first, end };
            g.pass(2, 4);
        }
    }
    // Outside the component loop, since delivery needs the row finished in all components.
    if (exists(s, r - 4) && c->deliversRows && !c->status)
        jxrDeliverRow(c, alpha, uint32_t(r - 4));
}

// Moves pointers, not samples. The delivered row's buffer becomes R3 for the next load, and the
// delivery slot stays where it is.
void rotate(JxrCodecContext* c)
{
    for (int k = 0; k < c->componentCount; ++k) {
        int32_t** ring = c->rowCoefficients[k];
        int32_t* oldest = ring[kJxrR0];
        ring[kJxrR0] = ring[kJxrR1];
        ring[kJxrR1] = ring[kJxrR2];
        ring[kJxrR2] = ring[kJxrR3];
        ring[kJxrR3] = oldest;
        // Every value a later step reads is loaded over it first.
    }
}

void loadPlane(JxrCodecContext* c, uint32_t row)
{
    for (int k = 0; k < c->componentCount; ++k) {
        Shape s = shapeOf(c, k);
        int shift = k == 0 ? 1 : 0;
        int blocks = s.lowWidth * s.lowHeight;
        int32_t* ring = c->rowCoefficients[k][kJxrR3];
        // Neighbouring macroblocks mostly share their quantisers: each step
        // is worked out again only when its quantiser changes.
        struct Cached {
            // No 8-bit quantiser equals -1, so the first macroblock works out its step. The caches
            // start afresh for each component because shift depends on k and is not part of the
            // key.
            int32_t qp = -1, step = 0;
        } dc, lp, hp;
        auto stepOf = [&](Cached& cached, uint8_t qp, int extraShift) {
            if (cached.qp != qp)
                cached = { qp, quantiserStep(c, qp, extraShift) };
            return cached.step;
        };
        for (uint32_t col = 0; col < columnsOf(c); ++col) {
            const JxrMacroblock* mb = c->storeAt(k, row, col);
            int32_t* out = ring + 256 * col;
            int32_t dcStep = stepOf(dc, mb->dcQp, shift);
            int32_t lpStep = stepOf(lp, mb->lpQp, shift);
            int32_t hpStep = stepOf(hp, mb->hpQp, 1);
            out[0] = mb->coefficients[0] * dcStep;
            for (int i = 1; i <= s.lowpassCoefficients; ++i)
                out[i] = mb->coefficients[i] * lpStep;
            // Highpass starts at 16 whatever the shape. For 2 x 2 blocks it ends before 76, and
            // places 4 to 15 are not loaded, as neither transform stage reads them.
            for (int i = 16; i < 16 + 15 * blocks; ++i)
                out[i] = mb->coefficients[i] * hpStep;
        }
    }
}

} // namespace

void jxrDecodedRows(const JxrCodecContext* c, uint32_t* first, uint32_t* end)
{
    // tileHeights holds the heights first and the starting rows after them: with heights 4, 4, 2
    // and starts 0, 4, 8, tile row 1 gives [4, 8). A number outside the tile rows selects the
    // whole image.
    if (c->tileRowToDecode >= 0 && c->tileRowToDecode < c->tileRows) {
        *first = c->tileHeights[c->tileRows + c->tileRowToDecode];
        *end = *first + c->tileHeights[c->tileRowToDecode];
    } else {
        *first = 0;
        *end = c->paddedHeight / 16;
    }
}

// Call this for r first and jxrLoadRow for r after it, as the rotation frees R3 for that row.
// Alpha is stepped first so that its row is ready when the image delivers, and both rings turn
// only after that.
void jxrReconstructRow(JxrCodecContext* c, int32_t row)
{
    if (c->status)
        return;
    uint32_t first = 0, end = 0;
    jxrDecodedRows(c, &first, &end);
    JxrCodecContext* alpha = c->alphaContext;
    if (alpha) {
        stepPlane(alpha, row, first, end, nullptr);
        if (alpha->status)
            c->fail(alpha->status);
    }
    stepPlane(c, row, first, end, alpha);
    rotate(c);
    if (alpha)
        rotate(alpha);
    c->currentRow = row;
}

void jxrLoadRow(JxrCodecContext* c, uint32_t row)
{
    if (c->status)
        return;
    if (c->alphaContext)
        loadPlane(c->alphaContext, row);
    loadPlane(c, row);
}

} // namespace jpegxr
