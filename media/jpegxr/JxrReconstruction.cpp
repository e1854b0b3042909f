// media/jpegxr/JxrReconstruction.cpp
#include "media/jpegxr/JxrReconstruction.h"

#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrDelivery.h"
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

bool isTileStart(const uint32_t* sizes, int count, uint32_t macroblock)
{
    for (int i = 0; i < count; ++i)
        if (sizes[count + i] == macroblock)
            return true;
    return false;
}

// The overlap filters of one level over two adjacent ring rows.
struct FilterGrid {
    JxrCodecContext* c;
    int k;
    bool lowpass; // the first level (lowpass values), else the samples
    int unitWidth, unitHeight; // grid values per macroblock
    int32_t* upper; // the ring row of macroblock row `upperRow`
    int32_t* lower; // the ring row below it (or null)
    uint32_t upperRow;
    uint32_t firstRow, endRow; // the decoded macroblock rows

    int32_t& at(int64_t x, int64_t y) const
    {
        // y counts grid rows from the top of the upper row; x is never
        // negative and the macroblock widths are powers of two, so the
        // column and the place in it are shifts and masks.
        int32_t* row = y < unitHeight ? upper : lower;
        int yi = int(y < unitHeight ? y : y - unitHeight);
        int xi = int(x & (unitWidth - 1));
        int32_t* mb = row + 256 * (x >> widthShift());
        if (lowpass)
            return mb[yi * unitWidth + xi];
        int block = (yi >> 2) * (unitWidth >> 2) + (xi >> 2);
        return mb[16 * block + (yi & 3) * 4 + (xi & 3)];
    }

    int widthShift() const { return unitWidth == 16 ? 4 : unitWidth == 8 ? 3 : unitWidth == 4 ? 2 : 1; }

    int64_t width() const { return int64_t(columnsOf(c)) * unitWidth; }

    bool borderX(int64_t x) const
    {
        if (x == 0 || x == width())
            return true;
        return c->hardTiling && x % unitWidth == 0
            && isTileStart(c->tileWidths, c->tileColumns, uint32_t(x / unitWidth));
    }

    // Grid line y (relative to the upper row's top) lies on a border.
    bool borderY(int64_t y) const
    {
        if (y % unitHeight != 0)
            return false;
        uint32_t macroblockRow = upperRow + uint32_t(y / unitHeight);
        if (macroblockRow == firstRow || macroblockRow == endRow)
            return true;
        return c->hardTiling && isTileStart(c->tileHeights, c->tileRows, macroblockRow);
    }

    // Along a line of 2h values centred between v[h-1] and v[h].
    void line(int32_t* v[4], int h) const
    {
        if (h == 2)
            jxrFourPointPostFilter(*v[0], *v[1], *v[2], *v[3]);
        else
            jxrTwoPointPostFilter(*v[0], *v[1]);
    }

    // The window centred at (x, y); above/below say which halves of a
    // border window belong to this pass.
    void window(int64_t x, int64_t y, int h, bool above, bool below) const
    {
        bool bx = borderX(x), by = borderY(y);
        if (bx && by) {
            // Each corner's 2 x 2 is filtered as one line of four.
            if (h != 2)
                return;
            for (int64_t cy : { y - 2, y }) {
                if ((cy < y && !above) || (cy >= y && !below))
                    continue;
                for (int64_t cx : { x - 2, x }) {
                    if (cx < 0 || cx >= width())
                        continue;
                    jxrFourPointPostFilter(at(cx, cy), at(cx + 1, cy), at(cx, cy + 1), at(cx + 1, cy + 1));
                }
            }
            return;
        }
        if (!bx && !by) {
            if (h == 2) {
                // The window takes the 2 x 2 corner of each of four
                // aligned 4 x 4 units (blocks of samples, or macroblocks of
                // lowpass values), each stored as a raster of 16.
                int32_t *u0 = &at(x - 4, y - 4), *u1 = &at(x, y - 4), *u2 = &at(x - 4, y), *u3 = &at(x, y);
                int32_t* const a[16] = { u0 + 10, u0 + 11, u1 + 8, u1 + 9, u0 + 14, u0 + 15, u1 + 12, u1 + 13,
                    u2 + 2, u2 + 3, u3 + 0, u3 + 1, u2 + 6, u2 + 7, u3 + 4, u3 + 5 };
                jxr4x4PostFilter(a);
            } else {
                jxr2x2PostFilter(at(x - 1, y - 1), at(x, y - 1), at(x - 1, y), at(x, y));
            }
            return;
        }
        if (bx) {
            for (int64_t col = x - h; col < x + h; ++col) {
                if (col < 0 || col >= width())
                    continue;
                int32_t* v[4];
                for (int i = 0; i < 2 * h; ++i)
                    v[i] = &at(col, y - h + i);
                line(v, h);
            }
            return;
        }
        for (int64_t row = y - h; row < y + h; ++row) {
            if ((row < y && !above) || (row >= y && !below))
                continue;
            int32_t* v[4];
            for (int i = 0; i < 2 * h; ++i)
                v[i] = &at(x - h + i, row);
            int32_t before[2] = { *v[0], *v[1] };
            line(v, h);
            if (h == 1) {
                // A corner of a subsampled grid lies in no window of its
                // own: it takes the change of its neighbour in the pair
                // beside it, as the reference encoder's files decode.
                if (x >= 2 && borderX(x - 2))
                    at(x - 2, row) += *v[0] - before[0];
                if (x + 2 <= width() && borderX(x + 2))
                    at(x + 1, row) += *v[1] - before[1];
            }
        }
    }

    // Every window of the upper row's pass: the lines at its top (its own
    // half only) and inside it, and the line at its bottom edge.
    void pass(int h, int step) const
    {
        int64_t w = width();
        for (int64_t y = 0; y <= unitHeight; y += step) {
            bool top = y == 0, bottom = y == unitHeight;
            if (top && !borderY(0))
                continue; // the row above filtered this line whole
            if (bottom && !borderY(y) && !lower)
                continue;
            for (int64_t x = 0; x <= w; x += step)
                window(x, y, h, !top, !bottom || !borderY(y));
        }
    }
};

void firstStage(JxrCodecContext* c, int k, int32_t* row)
{
    Shape s = shapeOf(c, k);
    bool scaled = c->planeFlags & JxrCodecContext::kScaledArithmetic;
    int values = s.lowWidth * s.lowHeight;
    for (uint32_t col = 0; col < columnsOf(c); ++col) {
        int32_t* mb = row + 256 * col;
        if (s.lowpassCoefficients == 15) {
            jxrInverseCoreTransform(mb);
        } else if (s.lowpassCoefficients == 3) {
            jxrHadamard2x2(mb);
            swapInts(mb[1], mb[2]);
        } else {
            jxrLiftingPairInverse(mb[0], mb[4]);
            jxrHadamard2x2(mb);
            jxrHadamard2x2(mb + 4);
            swapInts(mb[1], mb[2]);
            swapInts(mb[5], mb[6]);
        }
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

bool exists(const Step& s, int64_t row)
{
    return row >= int64_t(s.first) && row < int64_t(s.end);
}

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
                FilterGrid g = { c, k, true, sh.lowWidth, sh.lowHeight, c->rowCoefficients[k][kJxrR1],
                    exists(s, r - 2) ? c->rowCoefficients[k][kJxrR2] : nullptr, uint32_t(r - 3), first, end };
                int h = sh.lowWidth == 4 ? 2 : 1;
                g.pass(h, sh.lowWidth == 4 ? 4 : 2);
            }
            secondStage(c, k, c->rowCoefficients[k][kJxrR1]);
        }
        if (exists(s, r - 4) && overlap >= 1) {
            Shape sh = shapeOf(c, k);
            FilterGrid g = { c, k, false, sh.width, sh.height, c->rowCoefficients[k][kJxrR0],
                exists(s, r - 3) ? c->rowCoefficients[k][kJxrR1] : nullptr, uint32_t(r - 4), first, end };
            g.pass(2, 4);
        }
    }
    if (exists(s, r - 4) && c->deliversRows && !c->status)
        jxrDeliverRow(c, alpha, uint32_t(r - 4));
}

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
            for (int i = 16; i < 16 + 15 * blocks; ++i)
                out[i] = mb->coefficients[i] * hpStep;
        }
    }
}

} // namespace

void jxrDecodedRows(const JxrCodecContext* c, uint32_t* first, uint32_t* end)
{
    if (c->tileRowToDecode >= 0 && c->tileRowToDecode < c->tileRows) {
        *first = c->tileHeights[c->tileRows + c->tileRowToDecode];
        *end = *first + c->tileHeights[c->tileRowToDecode];
    } else {
        *first = 0;
        *end = c->paddedHeight / 16;
    }
}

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
