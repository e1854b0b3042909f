// media/jpegxr/JxrPrediction.cpp
#include "media/jpegxr/JxrPrediction.h"

#include "media/jpegxr/JxrCodecContext.h"

#include <cstdlib>
#include <initializer_list>

namespace jpegxr {

namespace {

// Turns the decoded DC and lowpass differences of one macroblock into values, in place, for all
// its components. One DC mode is chosen from the neighbours' saved DCs, and the lowpass mode
// follows from it and from the quantiser index of component 0. The results go both to the
// coefficients, which reconstruction scales later, and to the predictors, which the macroblocks to
// the right and below read. The left, upper and upper-left macroblocks of the tile must therefore
// be done first.
enum DcMode { kFromLeft = 0, kFromTop = 1, kFromBoth = 2, kNone = 3 };

// For the 4 x 4 lowpass grid. The left neighbour predicts the first column (4, 8, 12) and the
// upper one the first row (1, 2, 3). In other modes neither pointer is read, so both may be null.
void predictLp(JxrMacroblock* mb, const JxrMacroblock* left, const JxrMacroblock* top, int mode)
{
    int32_t* c = mb->coefficients;
    if (mode == kFromLeft) {
        c[4] += left->predictors[4];
        c[8] += left->predictors[5];
        c[12] += left->predictors[6];
    } else if (mode == kFromTop) {
        c[1] += top->predictors[1];
        c[2] += top->predictors[2];
        c[3] += top->predictors[3];
    }
    // Saved after the addition, so that values and not differences are passed on: a neighbour's 5
    // and a difference of 2 leave 7 here.
    for (int i = 1; i <= 4; ++i)
        mb->predictors[i] = c[i];
    mb->predictors[5] = c[8];
    mb->predictors[6] = c[12];
}

// On the 2 x 2 grid one value is predicted per direction; c[3] is used as decoded.
void predictLp420(JxrMacroblock* mb, const JxrMacroblock* left, const JxrMacroblock* top, int mode)
{
    int32_t* c = mb->coefficients;
    if (mode == kFromLeft)
        c[2] += left->predictors[2];
    else if (mode == kFromTop)
        c[1] += top->predictors[1];
    mb->predictors[1] = c[1];
    mb->predictors[2] = c[2];
}

void predictLp422(
    JxrMacroblock* mb, const JxrMacroblock* left, const JxrMacroblock* top, int mode, int dcMode)
{
    int32_t* c = mb->coefficients;
    if (mode == kFromLeft) {
        c[4] += left->predictors[4];
        c[2] += left->predictors[2];
        c[6] += left->predictors[6];
    } else if (mode == kFromTop) {
        c[4] += top->predictors[4];
        // c[1] builds on the upper macroblock's place 5, and c[5] then on the finished c[1], so
        // the order matters. With 10 above and differences 1 and 2, c[1] becomes 11 and c[5] 13.
        c[1] += top->predictors[5];
        c[5] += c[1];
    } else if (dcMode == kFromTop) {
        // Reached when the quantiser indices differ: the step inside the macroblock needs no
        // neighbour and still applies.
        c[5] += c[1];
    }
    for (int i : { 1, 2, 4, 5, 6 })
        mb->predictors[i] = c[i];
}

} // namespace

void jxrPredictDcLp(
    JxrCodecContext* ctx, int tileColumn, uint32_t x, uint32_t y, uint32_t column, uint32_t row)
{
    if (ctx->status)
        return;
    int components = ctx->componentCount;
    bool subsampled = ctx->internalFormat == kInternalYuv420 || ctx->internalFormat == kInternalYuv422;
    int dcMode;
    // x and y count within the tile, so prediction does not cross a tile's left or upper edge,
    // even where the image has a macroblock there.
    if (x == 0 && y == 0) {
        dcMode = kNone;
    } else if (x == 0) {
        dcMode = kFromTop;
    } else if (y == 0) {
        dcMode = kFromLeft;
    } else {
        auto dcOf = [&](int k, uint32_t r, uint32_t col) { return ctx->storeAt(k, r, col)->predictors[0]; };
        // h is the change along the row above, l the change down the column to the left. The
        // 64-bit type keeps the differences and their weighted sums from overflowing.
        int64_t h = std::llabs(int64_t(dcOf(0, row - 1, column - 1)) - dcOf(0, row - 1, column));
        int64_t l = std::llabs(int64_t(dcOf(0, row - 1, column - 1)) - dcOf(0, row, column - 1));
        if (ctx->internalFormat != kInternalYOnly && ctx->internalFormat != kInternalNComponent
            && components >= 3) {
            int scale = ctx->internalFormat == kInternalYuv420 ? 8
                : ctx->internalFormat == kInternalYuv422       ? 4
                                                               : 2;
            h *= scale;
            l *= scale;
            for (int k = 1; k <= 2; ++k) {
                h += std::llabs(int64_t(dcOf(k, row - 1, column - 1)) - dcOf(k, row - 1, column));
                l += std::llabs(int64_t(dcOf(k, row - 1, column - 1)) - dcOf(k, row, column - 1));
            }
        }
        // With 100 at the upper left, 180 above and 110 to the left, h = 80 and l = 10. As 40 <
        // 80, values change little downwards, and the one above is used. Equal changes, zero
        // included, take both.
        dcMode = 4 * l < h ? kFromTop : 4 * h < l ? kFromLeft : kFromBoth;
    }
    JxrMacroblock* mb0 = ctx->storeAt(0, row, column);
    for (int k = 0; k < components; ++k) {
        JxrMacroblock* mb = ctx->storeAt(k, row, column);
        int32_t dc = mb->coefficients[0];
        const JxrMacroblock* left = x > 0 ? ctx->storeAt(k, row, column - 1) : nullptr;
        const JxrMacroblock* top = y > 0 ? ctx->storeAt(k, row - 1, column) : nullptr;
        if (dcMode == kFromLeft) {
            dc += left->predictors[0];
        } else if (dcMode == kFromTop) {
            dc += top->predictors[0];
        } else if (dcMode == kFromBoth) {
            int32_t sum = left->predictors[0] + top->predictors[0];
            // Subsampled chroma rounds the mean up, the rest down: neighbours 3 and 4 give 4 or 3.
            dc += (subsampled && k > 0) ? (sum + 1) >> 1 : sum >> 1;
        }
        mb->coefficients[0] = dc;
        mb->predictors[0] = dc;
    }
    // 2 matches neither branch of the lowpass helpers, so nothing is taken from a neighbour.
    // Lowpass values are still in units of their quantiser step here, so a neighbour's are usable
    // only under the same index.
    int lpMode = 2;
    if (dcMode == kFromTop)
        lpMode = mb0->lpQpIndex == ctx->storeAt(0, row - 1, column)->lpQpIndex ? kFromTop : 2;
    else if (dcMode == kFromLeft)
        lpMode = mb0->lpQpIndex == ctx->storeAt(0, row, column - 1)->lpQpIndex ? kFromLeft : 2;
    for (int k = 0; k < components; ++k) {
        JxrMacroblock* mb = ctx->storeAt(k, row, column);
        const JxrMacroblock* left = x > 0 ? ctx->storeAt(k, row, column - 1) : nullptr;
        const JxrMacroblock* top = y > 0 ? ctx->storeAt(k, row - 1, column) : nullptr;
        if (k == 0 || !subsampled)
            predictLp(mb, left, top, lpMode);
        else if (ctx->internalFormat == kInternalYuv420)
            predictLp420(mb, left, top, lpMode);
        else
            predictLp422(mb, left, top, lpMode, dcMode);
    }
    (void)tileColumn;
}

} // namespace jpegxr
