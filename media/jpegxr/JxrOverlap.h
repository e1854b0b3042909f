// media/jpegxr/JxrOverlap.h
//
// Where the overlap filters run: the windows of one level (samples, or
// the lowpass values of macroblocks) over two adjacent macroblock rows, with
// the image's edges (and, with hard tiling, the tiles') as borders. Shared
// by reconstruction and by the encoder's row pipeline.
#pragma once

#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrTransforms.h"

#include <cstdint>
#include <initializer_list>

namespace jpegxr {

inline bool jxrIsTileStart(const uint32_t* sizes, int count, uint32_t macroblock)
{
    for (int i = 0; i < count; ++i)
        if (sizes[count + i] == macroblock)
            return true;
    return false;
}

// The overlap filters of one level over two adjacent ring rows: the
// decoder's post-filters (Pre false) or the encoder's pre-filters, each
// the exact inverse of the other on the same windows. The windows of a
// level never overlap, so every window is filtered once, by the pass of
// the row it starts in (or, straddling two rows, of the upper one).
template <bool Pre> struct JxrFilterGrid {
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

    int64_t width() const { return int64_t(c->paddedWidth / 16) * unitWidth; }

    bool borderX(int64_t x) const
    {
        if (x == 0 || x == width())
            return true;
        return c->hardTiling && x % unitWidth == 0
            && jxrIsTileStart(c->tileWidths, c->tileColumns, uint32_t(x / unitWidth));
    }

    // Grid line y (relative to the upper row's top) lies on a border.
    bool borderY(int64_t y) const
    {
        if (y % unitHeight != 0)
            return false;
        uint32_t macroblockRow = upperRow + uint32_t(y / unitHeight);
        if (macroblockRow == firstRow || macroblockRow == endRow)
            return true;
        return c->hardTiling && jxrIsTileStart(c->tileHeights, c->tileRows, macroblockRow);
    }

    static void four(int32_t& p, int32_t& q, int32_t& r, int32_t& s)
    {
        if (Pre)
            jxrFourPointPreFilter(p, q, r, s);
        else
            jxrFourPointPostFilter(p, q, r, s);
    }

    // Along a line of 2h values centred between v[h-1] and v[h].
    void line(int32_t* v[4], int h) const
    {
        if (h == 2)
            four(*v[0], *v[1], *v[2], *v[3]);
        else if (Pre)
            jxrTwoPointPreFilter(*v[0], *v[1]);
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
                    four(at(cx, cy), at(cx + 1, cy), at(cx, cy + 1), at(cx + 1, cy + 1));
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
                if (Pre)
                    jxr4x4PreFilter(a);
                else
                    jxr4x4PostFilter(a);
            } else {
                if (Pre)
                    jxr2x2PreFilter(at(x - 1, y - 1), at(x, y - 1), at(x - 1, y), at(x, y));
                else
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

} // namespace jpegxr
