// media/video/BgrToYuv420.cpp: the encoder's colour conversion.
#include "media/video/BgrToYuv420.h"

#include <cstring>

namespace {

// The cast cuts toward zero, so the half must carry the sign of p: -37.945 becomes -38.445 and
// then -38, where adding 0.5 would give -37.
int32_t product(int i, double weight)
{
    const double p = i * weight;
    return p >= 0 ? int32_t(p + 0.5) : int32_t(p - 0.5);
}

// Before rounding, the three weights of each chroma equation add up to zero, which keeps greys at
// or next to the neutral 128.
EncoderInputTables makeTables()
{
    EncoderInputTables t {};
    for (int i = 0; i < 256; ++i) {
        t.yr[i] = product(i, 65.738);
        t.yg[i] = product(i, 129.057);
        t.yb[i] = product(i, 25.064);
        t.cbr[i] = product(i, -37.945);
        t.cbg[i] = product(i, -74.494);
        t.cbb[i] = product(i, 112.439);
        t.crr[i] = product(i, 112.439);
        t.crg[i] = product(i, -94.154);
        t.crb[i] = product(i, -18.285);
    }
    return t;
}

// Wide enough to hold the sum of four pixels (up to 1020) as well as a single one.
struct Rgb {
    int32_t r, g, b;
};

class SourceRows {
public:
    // Keeps a reference, so source must outlive this object. Any format but the 24-bit one is
    // stepped by 4 bytes, hence the caller checks the format first.
    explicit SourceRows(const PixelTarget& source)
        : m_source(source)
        , m_step(source.format == PixelTarget::kFormat24 ? 3 : 4)
    {
    }
    // Rows count from the top of the picture: in a bottom-up picture of 4 rows, row 0 is read from
    // memory row 3. Nothing is range-checked; x and row must lie inside the picture.
    Rgb at(int32_t x, int32_t row) const
    {
        const int32_t memoryRow = m_source.bottomUp ? int32_t(m_source.rows) - 1 - row : row;
        const uint8_t* p = m_source.pixels + intptr_t(memoryRow) * m_source.rowBytes + intptr_t(x) * m_step;
        return { p[2], p[1], p[0] };
    }

private:
    const PixelTarget& m_source;
    int32_t m_step;
};

// White sums to 16763 + 32910 + 6391 = 56064, which shifts to 219 and gives 235; black gives 16.
uint8_t lumaOf(const EncoderInputTables& t, Rgb c)
{
    return uint8_t(((t.yr[c.r] + t.yg[c.g] + t.yb[c.b]) >> 8) + 16);
}

// The chroma of the average of n (1, 2 or 4) pixels, remainders dropped.
void chromaOf(const EncoderInputTables& t, Rgb sum, int32_t n, uint8_t* u, uint8_t* v)
{
    // Dividing before the lookup keeps each index within 0 to 255. Negative sums shift downward:
    // pure red has -9676 for U, which becomes -38 and then 90.
    const int32_t r = sum.r / n, g = sum.g / n, b = sum.b / n;
    *u = uint8_t(((t.cbr[r] + t.cbg[g] + t.cbb[b]) >> 8) + 128);
    *v = uint8_t(((t.crr[r] + t.crg[g] + t.crb[b]) >> 8) + 128);
}

} // namespace

const EncoderInputTables& encoderInputTables()
{
    static const EncoderInputTables tables = makeTables();
    return tables;
}

bool convertBgrToYuv420(
    const PixelTarget& source, int32_t paddedWidth, int32_t paddedHeight, uint8_t* y, uint8_t* u, uint8_t* v)
{
    if (source.format != PixelTarget::kFormat24 && source.format != PixelTarget::kFormat32)
        return false;
    const int32_t width = int32_t(source.width), height = int32_t(source.rows);
    // Rounds up to even, so 5 becomes 6 and 6 stays. The loops below write whole 2x2 blocks, and
    // the padded sizes must have room for the extra column and row.
    const int32_t evenWidth = (width + 1) & ~1, evenHeight = (height + 1) & ~1;
    if (!source.pixels || !y || !u || !v || width <= 0 || height <= 0 || paddedWidth < evenWidth
        || paddedHeight < evenHeight)
        return false;
    const EncoderInputTables& t = encoderInputTables();
    const SourceRows rows(source);
    const int32_t chromaStride = paddedWidth / 2;

    for (int32_t row = 0; row < height; row += 2) {
        const bool pairRow = row + 1 < height;
        uint8_t* y0 = y + intptr_t(row) * paddedWidth;
        uint8_t* y1 = y0 + paddedWidth;
        uint8_t* uRow = u + intptr_t(row / 2) * chromaStride;
        uint8_t* vRow = v + intptr_t(row / 2) * chromaStride;
        for (int32_t x = 0; x < width; x += 2) {
            const bool pairColumn = x + 1 < width;
            // A missing column or row takes the values of the pixel beside it.
            const Rgb a = rows.at(x, row);
            const Rgb b = pairColumn ? rows.at(x + 1, row) : a;
            const Rgb c = pairRow ? rows.at(x, row + 1) : a;
            // Without a row below, d repeats b, which is itself a when the column is missing too;
            // with only the column missing it repeats c.
            const Rgb d = !pairRow ? b : pairColumn ? rows.at(x + 1, row + 1) : c;
            y0[x] = lumaOf(t, a);
            y0[x + 1] = lumaOf(t, b);
            y1[x] = lumaOf(t, c);
            y1[x + 1] = lumaOf(t, d);
            // Counts real pixels only, matching what is added to sum: the last corner of a 5x3
            // picture has n = 1.
            const int32_t n = (pairColumn ? 2 : 1) * (pairRow ? 2 : 1);
            Rgb sum = a;
            if (pairColumn) {
                sum = { sum.r + b.r, sum.g + b.g, sum.b + b.b };
            }
            if (pairRow) {
                sum = { sum.r + c.r, sum.g + c.g, sum.b + c.b };
                if (pairColumn)
                    sum = { sum.r + d.r, sum.g + d.g, sum.b + d.b };
            }
            chromaOf(t, sum, n, uRow + x / 2, vRow + x / 2);
        }
        // Padding columns repeat the last written samples of each row.
        for (int32_t x = evenWidth; x < paddedWidth; ++x) {
            // evenWidth is at least 2, so the sample copied from always exists and was written by
            // the loop above.
            y0[x] = y0[evenWidth - 1];
            y1[x] = y1[evenWidth - 1];
        }
        for (int32_t x = evenWidth / 2; x < chromaStride; ++x) {
            uRow[x] = uRow[evenWidth / 2 - 1];
            vRow[x] = vRow[evenWidth / 2 - 1];
        }
    }
    // Padding rows repeat the last converted luma and chroma rows.
    for (int32_t row = evenHeight; row < paddedHeight; ++row)
        std::memcpy(
            y + intptr_t(row) * paddedWidth, y + intptr_t(evenHeight - 1) * paddedWidth, size_t(paddedWidth));
    // Starts from the chroma height of the converted picture: with evenHeight 6 and paddedHeight
    // 16, rows 3 to 7 repeat row 2.
    for (int32_t row = evenHeight / 2; row < paddedHeight / 2; ++row) {
        std::memcpy(u + intptr_t(row) * chromaStride, u + intptr_t(evenHeight / 2 - 1) * chromaStride,
            size_t(chromaStride));
        std::memcpy(v + intptr_t(row) * chromaStride, v + intptr_t(evenHeight / 2 - 1) * chromaStride,
            size_t(chromaStride));
    }
    return true;
}
