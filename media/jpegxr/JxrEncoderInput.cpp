// media/jpegxr/JxrEncoderInput.cpp: one macroblock row of source pixels
// into the encoder's ring, completed past the image, level-shifted, scaled
// and converted to the internal colour format.
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrEncoder.h"
#include "media/jpegxr/JxrMemory.h"

#include <cstdio>

namespace jpegxr {

namespace {

// Pulls interleaved samples from a callback and leaves them as separate components in slot 0 of
// the context's row buffers, with alpha in the alpha context's first component. jxrFetchSourceRow
// works in two passes: it first fills the row macroblock by macroblock, then converts colour over
// the whole row in place. Chroma is halved last, because the filter reads across macroblock
// borders and so needs every neighbour converted already. A nonzero status on entry or after a
// callback ends the work early.
enum InputFormat {
    kInputYOnly = 0,
    kInput420 = 1,
    kInput422 = 2,
    kInputCmyk = 4,
    kInputRgb = 7,
    kInputRgbe = 8
};

// Picks by depth code the amount that centres unsigned samples around zero, for example 128, so
// that 0..255 becomes -128..127. Depths without a case, and the RGBE layout whatever its depth,
// are left unshifted.
int32_t levelOffset(const JxrCodecContext* c)
{
    if (c->outputColorFormat == kInputRgbe)
        return 0;
    int depth = c->outputFormat & 0x0F;
    switch (depth) {
    case 1:
        return 128;
    case 2:
        return 32768;
    case 8:
        return 16;
    case 9:
        return 512;
    case 10:
        return 32;
    case 5:
    case 11:
    case 12:
    case 13:
    case 14:
        std::fprintf(stderr, "XXXX Don't know how to scale bit depth %d?\n", depth);
        return 0;
    default:
        return 0;
    }
}

// x[-2..17] of one row of a macroblock's chroma: its own samples and its
// neighbours', mirrored at the image's edges.
int32_t chromaAt(const int32_t* row, uint32_t column, uint32_t columns, int i)
{
    if (i < 0) {
        // The mirror does not repeat the edge sample: -1 reads sample 1 and -2 reads sample 2.
        if (column == 0)
            return row[-i];
        // Macroblocks lie 256 values apart, so the same line of the left neighbour starts at row -
        // 256; i = -1 lands on its sample 15.
        return row[-256 + 16 + i];
    }
    if (i > 15) {
        // Sample 15 is the mirror's axis here, so 16 reads sample 14.
        if (column + 1 == columns)
            return row[14 - (i - 16)];
        return row[256 + (i - 16)];
    }
    return row[i];
}

// Halves both chroma components horizontally only, for 4:2:0 as well as 4:2:2. Results collect in
// a temporary row, since writing them straight back would destroy samples that the next
// macroblock's filter still reads.
void downsample422(JxrCodecContext* c)
{
    uint32_t columns = c->paddedWidth / 16;
    int32_t* temp = static_cast<int32_t*>(jxrAllocArray(uint64_t(columns) * 128 + 1, sizeof(int32_t)));
    if (!temp) {
        c->fail(-6);
        return;
    }
    for (int k = 1; k <= 2; ++k) {
        int32_t* slot = c->rowCoefficients[k][0];
        for (uint32_t col = 0; col < columns; ++col) {
            for (int y = 0; y < 16; ++y) {
                const int32_t* row = slot + 256 * col + 16 * y;
                for (int i = 0; i < 8; ++i) {
                    // A 1-4-6-4-1 filter centred on the even samples. The weights add up to 16, so
                    // adding 8 and shifting by 4 rounds to nearest, and a flat area of 100 gives
                    // (1600 + 8) >> 4 = 100.
                    int32_t sum = chromaAt(row, col, columns, 2 * i - 2)
                        + 4 * chromaAt(row, col, columns, 2 * i - 1) + 6 * row[2 * i]
                        + 4 * chromaAt(row, col, columns, 2 * i + 1) + chromaAt(row, col, columns, 2 * i + 2)
                        + 8;
                    temp[128 * col + 8 * y + i] = sum >> 4;
                }
            }
        }
        // The macroblock's chroma becomes 16 rows of 8, in raster order.
        for (uint32_t col = 0; col < columns; ++col)
            for (int i = 0; i < 128; ++i)
                slot[256 * col + i] = temp[128 * col + i];
    }
    jxrFree(temp);
}

} // namespace

// Works in place by integer lifting steps, so the decoder can undo it exactly: r, g, b leave as
// luma and two differences. For 10, 20, 31: v = 21, t = 10 - 20 + 11 = 1, y = 20, stored as 20,
// -1, 21. Going back, g = 20 - (1 >> 1) = 20, r = 1 + 20 - 11 = 10 and b = 21 + 10 = 31.
void jxrRgbToYuvSample(int32_t& r, int32_t& g, int32_t& b)
{
    int32_t v = b - r;
    int32_t t = r - g + ((v + 1) >> 1); // ceil(v / 2)
    int32_t y = g + (t >> 1);
    r = y;
    g = -t;
    b = v;
}

void jxrFetchSourceRow(JxrCodecContext* c, int32_t row)
{
    if (c->status)
        return;
    JxrCodecContext* alpha = c->alphaContext;
    int components = c->componentCount;
    if (components < 1 || components > 15 || (alpha && components > 14)) {
        c->fail(-5);
        return;
    }
    if (!c->sourceCallback) {
        c->fail(-5);
        return;
    }
    int perPixel = components + (alpha ? 1 : 0);
    int32_t block[256 * 16];
    int32_t* record[16];
    uint32_t columns = c->paddedWidth / 16;
    uint32_t lastRow = uint32_t(c->marginTop) + uint32_t(c->heightMinus1);
    uint32_t lastColumn = uint32_t(c->marginLeft) + uint32_t(c->widthMinus1);
    bool partialBottom = uint32_t(row) == lastRow / 16 && lastRow % 16 != 15;
    int32_t offset = levelOffset(c);
    int shift = (c->planeFlags & JxrCodecContext::kScaledArithmetic) ? 3 : 0;
    bool cmyk = c->internalFormat == kInternalYuvK && c->outputColorFormat == kInputCmyk;
    if (cmyk && components != 4) {
        c->fail(-5);
        return;
    }
    for (uint32_t col = 0; col < columns && !c->status; ++col) {
        for (int i = 0; i < 256 * perPixel; ++i)
            block[i] = 0;
        // The block was zeroed first, so samples the callback does not write read as 0. The
        // callback can stop the row by setting the context's status, which the loop tests before
        // the next macroblock.
        c->sourceCallback(c, int32_t(col), row, block);
        int lastY = partialBottom ? int(lastRow % 16) : 15;
        int lastX = col == lastColumn / 16 ? int(lastColumn % 16) : 15;
        // Below the last image row: copies of it; right of the last column:
        // copies of that column (the corner included).
        for (int y = 0; y < 16; ++y) {
            int sy = y > lastY ? lastY : y;
            for (int x = 0; x < 16; ++x) {
                int sx = x > lastX ? lastX : x;
                // Samples inside the image are skipped, so the copies take unmodified sources and
                // the order of the loops does not matter.
                if (sx == x && sy == y)
                    continue;
                for (int k = 0; k < perPixel; ++k)
                    block[(16 * y + x) * perPixel + k] = block[(16 * sy + sx) * perPixel + k];
            }
        }
        for (int k = 0; k < components; ++k)
            record[k] = c->rowCoefficients[k][0] + 256 * col;
        // Alpha is the last sample of each interleaved pixel, hence index components.
        if (alpha)
            record[components] = alpha->rowCoefficients[0][0] + 256 * col;
        for (int p = 0; p < 256; ++p) {
            for (int k = 0; k < perPixel; ++k) {
                int32_t x = block[p * perPixel + k];
                // CMYK moves by half the offset, down for the first three and up for the fourth:
                // at 8 bits, 200 becomes 136 in the first and 10 becomes 74 in the fourth. Alpha
                // beside CMYK still takes the full offset.
                if (cmyk && k < 3)
                    x -= offset / 2;
                else if (cmyk && k == 3)
                    x += offset / 2;
                else
                    x -= offset;
                // The shift is done unsigned because samples can be negative by now. With scaling,
                // 130 at 8 bits becomes 2 and then 16.
                record[k][p] = int32_t(uint32_t(x) << shift);
            }
        }
    }
    if (c->status)
        return;
    uint32_t count = 256 * columns;
    if (c->outputColorFormat == kInputRgb
        && (c->internalFormat == kInternalYuv444 || c->internalFormat == kInternalYuv422
            || c->internalFormat == kInternalYuv420)) {
        int32_t *r = c->rowCoefficients[0][0], *g = c->rowCoefficients[1][0], *b = c->rowCoefficients[2][0];
        for (uint32_t i = 0; i < count; ++i)
            jxrRgbToYuvSample(r[i], g[i], b[i]);
        if (c->internalFormat != kInternalYuv444)
            downsample422(c);
    } else if (cmyk) {
        int32_t *cc = c->rowCoefficients[0][0], *m = c->rowCoefficients[1][0], *yy = c->rowCoefficients[2][0],
                *kk = c->rowCoefficients[3][0];
        for (uint32_t i = 0; i < count; ++i) {
            // Each step uses only values that can be rebuilt from the four results, so this too is
            // reversible. For 10, 4, 3, 20: v = 7, u = 10 - 4 - 3 = 3, y = 20 - 4 - 1 = 15, k = 20
            // - 7 = 13. The inputs are overwritten only after all four are computed.
            int32_t v = cc[i] - yy[i];
            int32_t u = cc[i] - m[i] - (v >> 1);
            int32_t y = kk[i] - m[i] - (u >> 1);
            int32_t k = kk[i] - (y >> 1);
            cc[i] = y;
            m[i] = u;
            yy[i] = v;
            kk[i] = k;
        }
    }
}

} // namespace jpegxr
