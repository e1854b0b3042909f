// render/software/raster/BitmapSamplers.cpp
#include "render/software/raster/BitmapSamplers.h"

#include "render/bitmap/core/FrameSource.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/RasterTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// What a sampler reads of its bitmap, fetched once per run.
struct Source {
    const uint8_t* pixels = nullptr;
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* palette = nullptr;

    // A null core leaves pixels null and both sizes 0, which usable() reports. column() and row()
    // clamp to [0, size - 1], a range that does not exist at size 0, so usable() has to be checked
    // before anything is read through the methods below.
    explicit Source(const BitmapFillData& fill)
    {
        const SBitmapCore* core = fill.bitmap;
        if (!core)
            return;
        pixels = core->publishedPixels();
        stride = core->rowBytes();
        width = core->getWidth();
        height = core->getHeight();
        palette = core->palette();
    }
    bool usable() const { return pixels && width > 0 && height > 0; }
    // Interior runs are promised; a position outside is still clamped, so a
    // promise broken never reads outside the bitmap.
    int32_t column(int32_t x) const { return std::clamp(x, 0, width - 1); }
    int32_t row(int32_t y) const { return std::clamp(y, 0, height - 1); }
    // The row is widened before it is multiplied by the stride, so the byte offset is not computed
    // in 32 bits.
    const uint8_t* rowAt(int32_t y) const { return pixels + ptrdiff_t(row(y)) * stride; }
    // The colour of index i is palette entry i + 1: index 0 reads entry 1. Without a palette each
    // index gives 0, a transparent word.
    uint32_t indexed(int32_t x, int32_t y) const { return palette ? palette[1 + rowAt(y)[column(x)]] : 0; }
    uint32_t word555(int32_t x, int32_t y) const
    {
        return expand555Word(reinterpret_cast<const uint16_t*>(rowAt(y))[column(x)]);
    }
    uint32_t word32(int32_t x, int32_t y) const
    {
        return reinterpret_cast<const uint32_t*>(rowAt(y))[column(x)];
    }
};

IPixel lanesOf(uint32_t word)
{
    return unpackPixel(word);
}

// A run of n pixels, each the word that sample gives for its position.
template <typename Sample>
void sampleRun(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out, Sample sample)
{
    const Source source(fill);
    // An unusable bitmap gives n zero pixels and leaves x and y where they were. The max keeps a
    // negative n from turning into a huge size_t length.
    if (!source.usable()) {
        std::memset(out, 0, sizeof(IPixel) * size_t(std::max(n, 0)));
        return;
    }
    // The position is stepped in locals and written back after the loop, so on return x and y
    // stand one step past the last pixel and a following call can continue the run.
    int32_t u = *x, v = *y;
    const int32_t du = fill.view.dxPerPixel, dv = fill.view.dyPerPixel;
    for (int32_t i = 0; i < n; ++i, u += du, v += dv)
        out[i] = lanesOf(sample(source, u, v));
    *x = u;
    *y = v;
}

// The reader is a template argument, so the choice of pixel format is made once, at compile time,
// and not for each pixel. The shift by 16 rounds down: a position of -0x8000 is column -1, which
// the reader then clamps to 0.
template <uint32_t (Source::*read)(int32_t, int32_t) const>
void sampleNearestWith(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    sampleRun(fill, x, y, n, out,
        [](const Source& s, int32_t u, int32_t v) { return (s.*read)(u >> 16, v >> 16); });
}

// The filter's weights for the fractions of a position: they always sum
// to 256.
struct BilinearWeights {
    uint32_t w00, w10, w01, w11;

    BilinearWeights(int32_t u, int32_t v)
    {
        // Only the top 8 bits of each fraction count. For u = 0x18000 and v = 0x4000, fx is 128
        // and fy is 64, giving w00 = 96, w10 = 96, w01 = 32 and w11 = 32.
        const uint32_t fx = uint32_t(u >> 8) & 0xFF, fy = uint32_t(v >> 8) & 0xFF;
        w00 = ((256 - fx) * (256 - fy)) >> 8;
        w10 = (fx * (256 - fy)) >> 8;
        w01 = ((256 - fx) * fy) >> 8;
        // The last weight takes whatever the other three lost by truncation. With fx = fy = 1 they
        // are 254, 0 and 0, so w11 is 2; computed like the others it would be 0, and a flat colour
        // would come out darker.
        w11 = 256 - w00 - w10 - w01;
    }
    uint32_t blend(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) const
    {
        // Two channels a product: 256 x 255 fits a 16-bit lane.
        const uint32_t low = (((p00 & 0x00FF00FF) * w00 + (p10 & 0x00FF00FF) * w10 + (p01 & 0x00FF00FF) * w01
                                  + (p11 & 0x00FF00FF) * w11)
                                 >> 8)
            & 0x00FF00FF;
        // These channels were moved down 8 bits before the multiplication, so their products
        // already have the result in the upper byte of each 16-bit lane. Masking is enough, and
        // the shift used for the low pair is not needed.
        const uint32_t high = (((p00 >> 8) & 0x00FF00FF) * w00 + ((p10 >> 8) & 0x00FF00FF) * w10
                                  + ((p01 >> 8) & 0x00FF00FF) * w01 + ((p11 >> 8) & 0x00FF00FF) * w11)
            & 0xFF00FF00;
        return low | high;
    }
};

// The right neighbour of the last column is column 0 and the lower
// neighbour of the last row row 0; the fill keeps clamped runs away from
// both.
int32_t nextColumn(const Source& source, int32_t px)
{
    // In a bitmap one column wide the neighbour is the column itself, so the blend stays inside
    // the row.
    return px + 1 < source.width ? px + 1 : 0;
}

int32_t nextRow(const Source& source, int32_t py)
{
    return py + 1 < source.height ? py + 1 : 0;
}

// The four neighbours of (px, py), blended.
template <uint32_t (Source::*read)(int32_t, int32_t) const>
uint32_t bilinearWord(const Source& source, int32_t u, int32_t v)
{
    // The clamped pixel is found first and the neighbours are taken from it, so all four reads lie
    // inside the bitmap even when the position does not. The weights still come from the position
    // as given.
    const int32_t px = source.column(u >> 16), py = source.row(v >> 16);
    const int32_t nx = nextColumn(source, px), ny = nextRow(source, py);
    const uint32_t p00 = (source.*read)(px, py), p10 = (source.*read)(nx, py);
    const uint32_t p01 = (source.*read)(px, ny), p11 = (source.*read)(nx, ny);
    return BilinearWeights(u, v).blend(p00, p10, p01, p11);
}

// Whether every sample of a run from (u, v) has the fractions of the
// first: a run along one row by whole source pixels. The weights and both
// rows then hold for the whole run.
bool sameFractions(int32_t du, int32_t dv)
{
    // Example: from u = 0x18000 with du = 0x20000 the positions are 1.5, 3.5, 5.5, all with the
    // fraction one half. A du of 0x18000 would alternate between two fractions and needs new
    // weights at each pixel.
    return dv == 0 && (du & 0xFFFF) == 0;
}

// n words of such a run, each as bilinearWord gives it, through emit(i,
// word); u is the first position, the row that of v.
template <uint32_t (Source::*read)(int32_t, int32_t) const, typename Emit>
void bilinearAlongRow(const Source& source, int32_t u, int32_t v, int32_t du, int32_t n, Emit emit)
{
    // Valid only when sameFractions holds for the step: the weights and the two rows are worked
    // out once, and the loop moves only the column. The caller must also have checked that the
    // source is usable.
    const BilinearWeights weights(u, v);
    const int32_t py = source.row(v >> 16), ny = nextRow(source, py);
    for (int32_t i = 0; i < n; ++i, u += du) {
        const int32_t px = source.column(u >> 16), nx = nextColumn(source, px);
        emit(i,
            weights.blend((source.*read)(px, py), (source.*read)(nx, py), (source.*read)(px, ny),
                (source.*read)(nx, ny)));
    }
}

// The same for a 32-bit source, as intermediate pixels. Each channel of
// blend's result is the sum of the four weighted channels over 256, at
// most 255 x 256: the 16-bit lanes give it exactly, a pixel and its right
// neighbour read in one load.
void bilinear32AlongRow(const Source& source, int32_t u, int32_t v, int32_t du, int32_t n, IPixel* out)
{
    const BilinearWeights weights(u, v);
    const int32_t py = source.row(v >> 16), ny = nextRow(source, py);
    const auto* top = reinterpret_cast<const uint32_t*>(source.rowAt(py));
    const auto* bottom = reinterpret_cast<const uint32_t*>(source.rowAt(ny));
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // _mm_set_epi16 lists the highest lane first, so the low four lanes, the left pixel's
    // channels, get w00 and the high four, the right pixel's, get w10. The lower row is laid out
    // the same way with w01 and w11.
    const __m128i upper = _mm_set_epi16(int16_t(weights.w10), int16_t(weights.w10), int16_t(weights.w10),
        int16_t(weights.w10), int16_t(weights.w00), int16_t(weights.w00), int16_t(weights.w00),
        int16_t(weights.w00));
    const __m128i lower = _mm_set_epi16(int16_t(weights.w11), int16_t(weights.w11), int16_t(weights.w11),
        int16_t(weights.w11), int16_t(weights.w01), int16_t(weights.w01), int16_t(weights.w01),
        int16_t(weights.w01));
#endif
    for (int32_t i = 0; i < n; ++i, u += du) {
        const int32_t px = source.column(u >> 16);
#if defined(__SSE2__)
        // The load takes 8 bytes, this pixel and the one to its right. In the last column it would
        // run past the row, and the right neighbour there is column 0, so that column goes through
        // the scalar code after the block.
        if (px + 1 < source.width) {
            const __m128i a
                = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + px)), zero);
            const __m128i b
                = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + px)), zero);
            // A weight of 256 fits a signed lane, and the low 16 bits of each product are the same
            // whether the lanes are read as signed or unsigned. Sums reach at most 65280, which is
            // why the final shift must be the logical one.
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, upper), _mm_mullo_epi16(b, lower));
            // Moving the sum down 8 bytes lays the right pixel's lanes over the left pixel's, so
            // the low four lanes become the full sum of all four neighbours. The upper half is
            // left over and is not stored.
            const __m128i both = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_srli_epi16(both, 8));
            continue;
        }
#endif
        const int32_t nx = nextColumn(source, px);
        out[i] = lanesOf(weights.blend(top[px], top[nx], bottom[px], bottom[nx]));
    }
}

bool boxWanted(const BitmapFillData& fill)
{
    if (!(fill.state & BitmapFillData::kBoxAllowed))
        return false;
    const BitmapSamplerView& v = fill.view;
    // The footprint is the larger of the step along a row and the step between rows, for u and v
    // separately. The widening comes before abs because the magnitude of the lowest int32_t does
    // not fit in 32 bits.
    const int64_t w = std::max(std::abs(int64_t(v.dxPerPixel)), std::abs(int64_t(v.dxPerRow)));
    const int64_t h = std::max(std::abs(int64_t(v.dyPerPixel)), std::abs(int64_t(v.dyPerRow)));
    // The comparison is strict: at exactly one source pixel per destination pixel the bilinear
    // filter stays in use, while a step of 0x18000 in one direction alone is enough for the box.
    return w > 0x10000 || h > 0x10000;
}

// Whether every sample of a run from (u, v) has no fraction: then the
// filter's weights are 256, 0, 0, 0 and it gives exactly the pixel at or
// below the position, clamped as the nearest sampler clamps it.
bool wholePixels(int32_t u, int32_t v, int32_t du, int32_t dv)
{
    return ((u | v | du | dv) & 0xFFFF) == 0;
}

template <uint32_t (Source::*read)(int32_t, int32_t) const>
void sampleBilinearWith(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    // The box has to be tried before the whole-pixel shortcut. A step of 0x20000 from a whole
    // position has no fraction either, and nearest sampling would then drop every other source
    // pixel where the box averages them.
    if (boxWanted(fill) && sampleBox(fill, x, y, n, out))
        return;
    const int32_t du = fill.view.dxPerPixel, dv = fill.view.dyPerPixel;
    if (wholePixels(*x, *y, du, dv)) {
        sampleNearestWith<read>(fill, x, y, n, out);
        return;
    }
    const Source source(fill);
    // usable() is checked here because bilinearAlongRow clamps without checking. When this test
    // fails, sampleRun does its own check and writes zero pixels for an unusable bitmap.
    if (source.usable() && n > 0 && sameFractions(du, dv)) {
        bilinearAlongRow<read>(
            source, *x, *y, du, n, [out](int32_t i, uint32_t word) { out[i] = lanesOf(word); });
        *x += n * du;
        return;
    }
    sampleRun(fill, x, y, n, out,
        [](const Source& s, int32_t u, int32_t v) { return bilinearWord<read>(s, u, v); });
}

uint32_t sourceWord(const Source& source, uint32_t format, int32_t x, int32_t y)
{
    // The format is looked up for each pixel, which lets sampleBox and nearestDirect share one
    // loop for all formats. A format with no case reads as 0.
    switch (format) {
    case SBitmapCore::kFormat8:
        return source.indexed(x, y);
    case SBitmapCore::kFormat16:
        return source.word555(x, y);
    case SBitmapCore::kFormat32:
        return source.word32(x, y);
    default:
        return 0;
    }
}

int32_t wrapInto(int64_t value, int32_t size)
{
    // The remainder in C++ takes the sign of the dividend, so negative positions need the extra
    // size: -1 in a bitmap 10 wide gives -1 and then column 9, and -10 gives 0.
    const int64_t r = value % size;
    return int32_t(r < 0 ? r + size : r);
}

uint16_t to555(uint32_t word)
{
    // Keeps the top five bits of each colour byte and drops the alpha: 0x00FF8040 gives 31, 16 and
    // 8, packed as 0x7E08. The top bit of the result is 0.
    return uint16_t(((word >> 19) & 31) << 10 | ((word >> 11) & 31) << 5 | ((word >> 3) & 31));
}

template <typename Out, typename Convert>
void nearestDirect(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out, uint32_t format,
    Convert convert)
{
    auto* dst = static_cast<Out*>(out);
    const Source source(fill);
    // Unlike sampleRun, this leaves the destination as it was when the bitmap is unusable: no
    // zeros are written, and x and y do not move.
    if (!source.usable())
        return;
    int32_t u = *x, v = *y;
    const int32_t du = fill.view.dxPerPixel, dv = fill.view.dyPerPixel;
    for (int32_t i = 0; i < n; ++i, u += du, v += dv)
        dst[i] = convert(sourceWord(source, format, u >> 16, v >> 16));
    *x = u;
    *y = v;
}

// Whether n pixels from u step onto n consecutive source pixels of one row.
bool consecutive(int32_t u, int32_t du, int32_t dv, int32_t n)
{
    // Comparing the two ends is enough. The step is constant, so the drift from one pixel per step
    // grows evenly, and if it is under a pixel at the end it was so all along. A du of 0x10001
    // from u = 0 passes for n = 4, since 0x40004 >> 16 is 4. The 64-bit product keeps long runs
    // from overflowing.
    return dv == 0 && (u >> 16) + n == int32_t((int64_t(u) + int64_t(n) * du) >> 16);
}

} // namespace

void sampleTransparent(const BitmapFillData&, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    (void)x;
    (void)y;
    std::memset(out, 0, sizeof(IPixel) * size_t(std::max(n, 0)));
}

void sampleNearestIndexed(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    sampleNearestWith<&Source::indexed>(fill, x, y, n, out);
}

void sampleNearest555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    sampleNearestWith<&Source::word555>(fill, x, y, n, out);
}

void sampleNearest32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    const Source source(fill);
    const int32_t du = fill.view.dxPerPixel, dv = fill.view.dyPerPixel;
    // The single pass reads memory straight from the row, without column()'s clamp, so both ends
    // of the run must be shown to lie inside it first. The row itself is still clamped by rowAt.
    // Any other run goes to the clamped loop below.
    if (source.usable() && n > 0 && consecutive(*x, du, dv, n) && *x >= 0 && (*x >> 16) + n <= source.width) {
        // A run onto consecutive pixels converts in one pass.
        const auto* row = reinterpret_cast<const uint32_t*>(source.rowAt(*y >> 16)) + (*x >> 16);
        unpackPixels(row, out, n);
        *x += n * du;
        return;
    }
    sampleNearestWith<&Source::word32>(fill, x, y, n, out);
}

void sampleBilinearIndexed(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    // The palette is applied before the blend: the filter mixes four colours, not four index
    // values.
    sampleBilinearWith<&Source::indexed>(fill, x, y, n, out);
}

void sampleBilinear555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    sampleBilinearWith<&Source::word555>(fill, x, y, n, out);
}

void sampleBilinear32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    const int32_t du = fill.view.dxPerPixel, dv = fill.view.dyPerPixel;
    // The box keeps its precedence here as in sampleBilinearWith, so both shortcuts are tried only
    // when it is not wanted. Going through sampleNearest32 gains its one-pass conversion, which
    // sampleNearestWith lacks.
    if (!boxWanted(fill) && wholePixels(*x, *y, du, dv)) {
        // Consecutive pixels of a row convert in one pass.
        sampleNearest32(fill, x, y, n, out);
        return;
    }
    const Source source(fill);
    if (!boxWanted(fill) && source.usable() && n > 0 && sameFractions(du, dv)) {
        bilinear32AlongRow(source, *x, *y, du, n, out);
        *x += n * du;
        return;
    }
    // Reached by runs that want the box, by steps whose fractions change and by unusable bitmaps;
    // the general sampler sorts these out itself.
    sampleBilinearWith<&Source::word32>(fill, x, y, n, out);
}

bool sampleBox(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    if (!boxWanted(fill))
        return false;
    const Source source(fill);
    // The result is true although nothing was sampled: the zeros are the answer, and the caller
    // must not go on to filter the run again.
    if (!source.usable()) {
        std::memset(out, 0, sizeof(IPixel) * size_t(std::max(n, 0)));
        return true;
    }
    const uint32_t format = fill.bitmap->format();
    const BitmapSamplerView& view = fill.view;
    // 1. The footprint's size, then each pixel of the span.
    const int64_t w = std::max(std::abs(int64_t(view.dxPerPixel)), std::abs(int64_t(view.dxPerRow)));
    const int64_t h = std::max(std::abs(int64_t(view.dyPerPixel)), std::abs(int64_t(view.dyPerRow)));
    const bool countTransparent = view.countTransparent;
    // The position is carried in 64 bits because u + w and v + h, the far edges of the footprint,
    // can pass the 32-bit range near its end.
    int64_t u = *x, v = *y;
    for (int32_t i = 0; i < n; ++i, u += view.dxPerPixel, v += view.dyPerPixel) {
        // 2. The whole pixels the footprint touches.
        const int64_t xFirst = u >> 16, xLast = (u + w) >> 16;
        // Example for the columns, the rows being alike: u = 0x8000 with w = 0x20000 touches
        // columns 0 to 2 with weights 127, 256 and 128. When the far edge falls exactly on a pixel
        // boundary, the last column is still visited but weighs 0.
        const int64_t yFirst = v >> 16, yLast = (v + h) >> 16;
        uint64_t sumL = 0, sums[4] = {};
        for (int64_t row = yFirst; row <= yLast; ++row) {
            // 3. The first-row rule wins when first and last coincide.
            const uint32_t rowWeight = row == yFirst ? 255 - (uint32_t(v >> 8) & 0xFF)
                                                     : (row == yLast ? uint32_t((v + h) >> 8) & 0xFF : 256);
            // 4. The row in the bitmap, clamped or wrapped, then each column's weight.
            const int32_t sy = fill.clamps()
                ? source.row(int32_t(std::clamp<int64_t>(row, 0, source.height - 1)))
                : wrapInto(row, source.height);
            for (int64_t column = xFirst; column <= xLast; ++column) {
                uint32_t weight = column == xFirst ? 255 - (uint32_t(u >> 8) & 0xFF)
                                                   : (column == xLast ? uint32_t((u + w) >> 8) & 0xFF : 256);
                // Rows between the first and the last have a weight of 256, which would leave the
                // column's weight unchanged, so the multiplication is skipped for them.
                if (row == yFirst || row == yLast)
                    weight = (weight * rowWeight) >> 8;
                const int32_t sx = fill.clamps()
                    ? source.column(int32_t(std::clamp<int64_t>(column, 0, source.width - 1)))
                    : wrapInto(column, source.width);
                // 5. Add the pixel in, skipping transparent ones unless they count.
                const uint32_t word = sourceWord(source, format, sx, sy);
                // A skipped pixel adds neither colour nor weight. With half the footprint opaque
                // and half empty, the result keeps full alpha here, whereas counting the empty
                // half would bring it to about half.
                if (!countTransparent && (word >> 24) == 0)
                    continue;
                sumL += weight;
                sums[0] += uint64_t(weight) * (word & 0xFF);
                sums[1] += uint64_t(weight) * ((word >> 8) & 0xFF);
                sums[2] += uint64_t(weight) * ((word >> 16) & 0xFF);
                sums[3] += uint64_t(weight) * (word >> 24);
            }
        }
        // 6. Divide out the sums; with no alpha, transparent or the nearest pixel.
        if (sums[3] != 0) {
            uint32_t c[4];
            // Alpha was added in, so sumL is not 0. Up to 0xFFFF the division is a multiplication
            // by a truncated reciprocal: the sums then stay below 2^24, so the truncation costs
            // less than one level. For 102200 / 511 it gives 199 where the quotient is 200. Larger
            // weights divide directly.
            for (int k = 0; k < 4; ++k)
                c[k] = uint32_t(sumL > 0xFFFF ? sums[k] / sumL : (sums[k] * (0x1000000 / sumL)) >> 24);
            out[i] = makePixel(c[2], c[1], c[0], c[3]);
        } else if (countTransparent && sumL != 0) {
            out[i] = 0;
        } else {
            // Also reached when all weights came out 0, as for a footprint with no width at a
            // column fraction of 0xFF. The pixel under the position then stands in, so the
            // destination does not get a hole.
            const int32_t nx = int32_t(std::clamp<int64_t>(u >> 16, 0, source.width - 1));
            const int32_t ny = int32_t(std::clamp<int64_t>(v >> 16, 0, source.height - 1));
            out[i] = lanesOf(sourceWord(source, format, nx, ny));
        }
    }
    // 7. Hand back the advanced position.
    *x = int32_t(u);
    *y = int32_t(v);
    return true;
}

void sampleNearestIndexedTo555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out)
{
    nearestDirect<uint16_t>(fill, x, y, n, out, SBitmapCore::kFormat8, to555);
}

void sampleNearest555To555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out)
{
    const Source source(fill);
    const int32_t du = fill.view.dxPerPixel, dv = fill.view.dyPerPixel;
    if (source.usable() && n > 0 && consecutive(*x, du, dv, n) && *x >= 0 && (*x >> 16) + n <= source.width) {
        // The words already have the destination's format and are copied as they are. The bounds
        // in the test above matter because memcpy does not clamp.
        std::memcpy(
            out, reinterpret_cast<const uint16_t*>(source.rowAt(*y >> 16)) + (*x >> 16), size_t(n) * 2);
        *x += n * du;
        return;
    }
    auto* dst = static_cast<uint16_t*>(out);
    if (!source.usable())
        return;
    int32_t u = *x, v = *y;
    // Copies the raw 16-bit words instead of going through nearestDirect, which would expand each
    // to 32 bits only to pack it again.
    for (int32_t i = 0; i < n; ++i, u += du, v += dv)
        dst[i] = reinterpret_cast<const uint16_t*>(source.rowAt(v >> 16))[source.column(u >> 16)];
    *x = u;
    *y = v;
}

void sampleNearest32To555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out)
{
    nearestDirect<uint16_t>(fill, x, y, n, out, SBitmapCore::kFormat32, to555);
}

void sampleNearestIndexedTo32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out)
{
    // The palette's own alpha byte is masked off and replaced by this one, 0xFF for an opaque fill
    // and 0 otherwise. In the 32-bit samplers below the same value is only ORed in, so there a
    // translucent fill keeps the alpha of its pixels.
    const uint32_t alpha = fill.opaqueFill ? 0xFF000000u : 0;
    nearestDirect<uint32_t>(
        fill, x, y, n, out, SBitmapCore::kFormat8, [alpha](uint32_t w) { return (w & 0x00FFFFFF) | alpha; });
}

void sampleNearest555To32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out)
{
    // The word is written as expand555Word returns it, alpha included.
    nearestDirect<uint32_t>(fill, x, y, n, out, SBitmapCore::kFormat16, [](uint32_t w) { return w; });
}

void sampleNearest32To32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out)
{
    const uint32_t alpha = fill.opaqueFill ? 0xFF000000u : 0;
    const Source source(fill);
    const int32_t du = fill.view.dxPerPixel, dv = fill.view.dyPerPixel;
    if (source.usable() && n > 0 && consecutive(*x, du, dv, n) && *x >= 0 && (*x >> 16) + n <= source.width) {
        const auto* row = reinterpret_cast<const uint32_t*>(source.rowAt(*y >> 16)) + (*x >> 16);
        auto* dst = static_cast<uint32_t*>(out);
        for (int32_t i = 0; i < n; ++i)
            dst[i] = row[i] | alpha;
        *x += n * du;
        return;
    }
    nearestDirect<uint32_t>(
        fill, x, y, n, out, SBitmapCore::kFormat32, [alpha](uint32_t w) { return w | alpha; });
}

void sampleBilinear32To32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out)
{
    // kBoxAllowed is not consulted in this sampler: a run is either nearest, when it has no
    // fractions, or bilinear, whatever its scale.
    if (wholePixels(*x, *y, fill.view.dxPerPixel, fill.view.dyPerPixel)) {
        sampleNearest32To32(fill, x, y, n, out);
        return;
    }
    const Source source(fill);
    if (!source.usable())
        return;
    const uint32_t alpha = fill.opaqueFill ? 0xFF000000u : 0;
    auto* dst = static_cast<uint32_t*>(out);
    int32_t u = *x, v = *y;
    const int32_t du = fill.view.dxPerPixel, dv = fill.view.dyPerPixel;
    if (n > 0 && sameFractions(du, dv)) {
        // bilinear32AlongRow writes intermediate pixels, so they pass through a stack buffer of
        // kSpanChunk and are packed from there. A longer run is cut into pieces; since du is a
        // whole number of pixels, each piece starts with the same fractions as the first.
        IPixel lanes[kSpanChunk];
        for (int32_t done = 0; done < n;) {
            const int32_t k = std::min(n - done, kSpanChunk);
            bilinear32AlongRow(source, u, v, du, k, lanes);
            for (int32_t i = 0; i < k; ++i)
                dst[done + i] = packPixel(lanes[i]) | alpha;
            u += k * du;
            done += k;
        }
        *x = u;
        return;
    }
    for (int32_t i = 0; i < n; ++i, u += du, v += dv)
        dst[i] = bilinearWord<&Source::word32>(source, u, v) | alpha;
    *x = u;
    *y = v;
}

// --- Frame sources ---------------------------------------------------------------------

namespace {

// What a frame-source run reads: its source and frame size, nothing when
// the core has no source.
struct FrameRun {
    FrameSource* source = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t du = 0;
    int32_t dv = 0;

    explicit FrameRun(const BitmapFillData& fill)
        : du(fill.view.dxPerPixel)
        , dv(fill.view.dyPerPixel)
    {
        // With no bitmap the source stays null and the sizes 0, so usable() fails. As in Source,
        // column() and row() may be called only after that check.
        if (!fill.bitmap)
            return;
        source = fill.bitmap->frameSource();
        width = fill.bitmap->getWidth();
        height = fill.bitmap->getHeight();
    }
    bool usable() const { return source && width > 0 && height > 0; }
    // Takes a 16.16 position and shifts it itself, unlike Source::column, which takes a whole
    // column.
    int32_t column(int32_t u) const { return std::clamp(u >> 16, 0, width - 1); }
    int32_t row(int32_t v) const { return std::clamp(v >> 16, 0, height - 1); }
    // Every pixel on its own: a run that steps down or leftwards.
    bool eachPixel() const { return dv != 0 || du < 0; }
    // The run covers n frame pixels side by side inside the frame.
    bool wholeRow(int32_t u, int32_t n) const
    {
        return consecutive(u, du, dv, n) && u >= 0 && (u >> 16) + n <= width;
    }
};

// The frame pixels from column u >> 16 that a run of n pixels stepping by
// du reaches (at least one, at most what is left of the row), in the slot's
// scratch row, fetched again only when its key or count changed; null when
// the row cannot be had. count and key are what the row holds.
uint32_t* scratchFrameRow(
    const FrameRun& run, int32_t slot, int32_t u, int32_t v, int32_t n, int32_t* count, uint32_t* key)
{
    // The key and the count are worked out before anything is fetched, as they decide whether the
    // cached row still serves. The row is a single stretch going right from first, so callers send
    // runs that step down or leftwards elsewhere.
    const int32_t first = std::clamp(u >> 16, 0, run.width - 1);
    // The end is exclusive and rounded up. From u = 0x8000 with four steps of 0x8000 it is 0x37FFF
    // >> 16 = 3, so columns 0 to 2 are fetched, which covers the positions 0.5, 1, 1.5 and 2.
    const int64_t end = (int64_t(u) + int64_t(n) * run.du + 0xFFFF) >> 16;
    *count = int32_t(std::clamp<int64_t>(end - first, 1, run.width - first));
    *key = uint32_t(first) << 16 | (uint32_t(run.row(v)) & 0xFFFF);
    auto* row = reinterpret_cast<uint32_t*>(run.source->rowCache(slot, size_t(*count) * 4));
    if (!row)
        return nullptr;
    // The stale test stands first, so a row whose key and count still match is used without
    // touching the frame. readRun32 takes 16.16 positions, hence the shifts back up.
    if (run.source->rowCacheStale(slot, *key, *count)
        && !run.source->readRun32(first << 16, run.row(v) << 16, *count, row)) {
        // Nothing was read: the next run fetches again.
        run.source->rowCacheStale(slot, FrameSource::kNoRowKey, 0);
        return nullptr;
    }
    return row;
}

// The nearest pixel of a scratch row starting at column first for the
// position u.
uint32_t nearestOf(const uint32_t* row, int32_t count, int32_t first, int32_t u)
{
    // The row starts at column first of the frame, so that is taken off before the index is
    // clamped to what was fetched.
    return row[std::clamp((u >> 16) - first, 0, count - 1)];
}

uint32_t averageBytes(uint32_t a, uint32_t b)
{
    // Averages four bytes at once, rounding down. The 0x7F masks drop the bit each byte would
    // receive from its neighbour, and the last term restores the half lost twice when both bytes
    // are odd: 3 and 5 give 1 + 2 + 1 = 4, while 3 and 4 give 1 + 2 = 3.
    return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu) + (a & b & 0x01010101u);
}

// f is a 16-bit fraction: 0 gives p0 exactly, and 0x8000 between 0 and 255 gives 127, as the
// result is truncated. Both weights sum to 0x10000, so equal bytes come out unchanged.
uint32_t interpolateBytes(uint32_t p0, uint32_t p1, uint32_t f)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint64_t a = (p0 >> shift) & 0xFF, b = (p1 >> shift) & 0xFF;
        out |= uint32_t(((0x10000 - f) * a + f * b) >> 16) << shift;
    }
    return out;
}

} // namespace

void sampleNearestVideo(
    const BitmapFillData& fill, int32_t slot, int32_t* x, int32_t* y, int32_t n, IPixel* out)
{
    const FrameRun run(fill);
    int32_t u = *x, v = *y;
    // A negative count must become 0 before the lines below use it, or the position would move
    // backwards. x and y are advanced ahead of the returns, so they are right for the next run on
    // each path, even when there is no frame to read.
    n = std::max(n, 0);
    *x = int32_t(int64_t(u) + int64_t(n) * run.du);
    *y = int32_t(int64_t(v) + int64_t(n) * run.dv);
    if (!run.usable()) {
        std::fill(out, out + n, IPixel(0));
        return;
    }
    if (run.eachPixel()) {
        for (int32_t i = 0; i < n; ++i, u += run.du, v += run.dv)
            out[i] = lanesOf(run.source->readPixel32(run.column(u), run.row(v)));
        return;
    }
    // Side-by-side pixels are read in pieces through a stack buffer and bypass the slot's scratch
    // row, leaving what it holds in place.
    if (run.wholeRow(u, n)) {
        uint32_t words[kSpanChunk];
        for (int32_t done = 0; done < n;) {
            // Each piece starts a whole number of pixels on from u, not done * du: the run is
            // known to cover consecutive columns, and the small drift a du near 0x10000 may have
            // must not enter here.
            const int32_t k = std::min(n - done, kSpanChunk);
            // A failed read turns its own piece transparent; the remaining pieces are still tried.
            if (!run.source->readRun32(u + done * 0x10000, v, k, words))
                std::fill(words, words + k, 0u);
            for (int32_t i = 0; i < k; ++i)
                out[done + i] = lanesOf(words[i]);
            done += k;
        }
        return;
    }
    int32_t count = 0;
    uint32_t key = 0;
    const uint32_t* row = scratchFrameRow(run, slot, u, v, n, &count, &key);
    // The upper half of the key is the column the scratch row starts at. It is meaningful even
    // when the row is null, in which case the loop writes transparent pixels.
    const int32_t first = int32_t(key >> 16);
    for (int32_t i = 0; i < n; ++i, u += run.du)
        out[i] = row ? lanesOf(nearestOf(row, count, first, u)) : IPixel(0);
}

void sampleNearestVideoTo555(
    const BitmapFillData& fill, int32_t slot, int32_t* x, int32_t* y, int32_t n, void* out)
{
    const FrameRun run(fill);
    auto* dst = static_cast<uint16_t*>(out);
    int32_t u = *x, v = *y;
    n = std::max(n, 0);
    *x = int32_t(int64_t(u) + int64_t(n) * run.du);
    *y = int32_t(int64_t(v) + int64_t(n) * run.dv);
    // From here on, a frame or scratch row that cannot be had leaves the destination pixels as
    // they are, where sampleNearestVideo writes transparent ones. The position has been advanced
    // already.
    if (!run.usable())
        return;
    if (run.eachPixel()) {
        for (int32_t i = 0; i < n; ++i, u += run.du, v += run.dv)
            dst[i] = run.source->readPixel16(run.column(u), run.row(v));
        return;
    }
    if (run.wholeRow(u, n)) {
        run.source->readRun16(u, v, n, dst);
        return;
    }
    int32_t count = 0;
    uint32_t key = 0;
    // Scaled runs go through the 32-bit scratch row shared with the other samplers of the slot and
    // are narrowed afterwards; only the two paths above read 16-bit pixels from the source.
    const uint32_t* row = scratchFrameRow(run, slot, u, v, n, &count, &key);
    if (!row)
        return;
    const int32_t first = int32_t(key >> 16);
    for (int32_t i = 0; i < n; ++i, u += run.du)
        dst[i] = to555(nearestOf(row, count, first, u));
}

void sampleVideoTo32(const BitmapFillData& fill, int32_t slot, int32_t* x, int32_t* y, int32_t n, void* out)
{
    const FrameRun run(fill);
    const uint32_t alpha = fill.opaqueFill ? 0xFF000000u : 0;
    auto* dst = static_cast<uint32_t*>(out);
    int32_t u = *x, v = *y;
    n = std::max(n, 0);
    *x = int32_t(int64_t(u) + int64_t(n) * run.du);
    *y = int32_t(int64_t(v) + int64_t(n) * run.dv);
    // An empty run stops before a scratch row is fetched, since scratchFrameRow asks for at least
    // one pixel.
    if (!run.usable() || n == 0)
        return;
    if (run.eachPixel()) {
        for (int32_t i = 0; i < n; ++i, u += run.du, v += run.dv)
            dst[i] = run.source->readPixel32(run.column(u), run.row(v)) | alpha;
        return;
    }
    if (run.wholeRow(u, n)) {
        // The alpha is added only after a successful read, so a failed one does not turn old
        // destination pixels opaque.
        if (run.source->readRun32(u, v, n, dst))
            for (int32_t i = 0; alpha && i < n; ++i)
                dst[i] |= alpha;
        return;
    }
    int32_t count = 0;
    uint32_t key = 0;
    // Past this point the run goes along a row and is smoothed without looking at the fill's
    // smoothing state; the paths above copied single pixels.
    uint32_t* row = scratchFrameRow(run, slot, u, v, n, &count, &key);
    if (!row)
        return;
    // Halved while the row holds at least two pixels an output pixel; the
    // halved row is no longer the frame's, so the slot fetches again.
    int64_t position = u - (int64_t(key >> 16) << 16);
    int64_t step = run.du;
    bool halved = false;
    // Example: four pixels stepping by 0x28000 from 0 fetch 10 frame pixels. One halving leaves 5
    // with a step of 0x14000, and the loop ends as 5 is below 8. The halving works in place
    // because the write index k does not pass the read index 2k. An odd last pixel is dropped, and
    // position and step are halved to match.
    while (count >= 2 * n) {
        for (int32_t k = 0; k < count / 2; ++k)
            row[k] = averageBytes(row[2 * k], row[2 * k + 1]);
        count /= 2;
        position >>= 1;
        step >>= 1;
        halved = true;
        if (count == n)
            break;
    }
    if (halved)
        run.source->rowCacheStale(slot, FrameSource::kNoRowKey, 0);
    // The row now has one pixel per output pixel and is copied without interpolation. Only a
    // halved row qualifies: an untouched one of the same length may still be read at fractions, so
    // it goes through the loop below.
    if (count == n && halved) {
        for (int32_t i = 0; i < n; ++i)
            dst[i] = row[i] | alpha;
        return;
    }
    for (int32_t i = 0; i < n; ++i, position += step) {
        const int64_t at = std::clamp<int64_t>(position >> 16, 0, count - 1);
        const uint32_t f = uint32_t(position & 0xFFFF);
        // The last pixel of the row is its own right neighbour, so a position in it blends to that
        // pixel and does not read past the row.
        dst[i] = interpolateBytes(row[at], row[std::min<int64_t>(at + 1, count - 1)], f) | alpha;
    }
}

BitmapSampler nearestSamplerFor(uint32_t format)
{
    // The format value is the index, so the order of entries has to follow SBitmapCore's
    // numbering, here and in the smoothing table. Values past the end also get sampleTransparent,
    // so the result is not null.
    static constexpr BitmapSampler kNearest[] = { sampleTransparent, sampleTransparent, sampleTransparent,
        sampleNearestIndexed, sampleNearest555, sampleNearest32, sampleTransparent };
    return format < std::size(kNearest) ? kNearest[format] : sampleTransparent;
}

BitmapSampler smoothingSamplerFor(uint32_t format)
{
    static constexpr BitmapSampler kSmoothing[] = { sampleTransparent, sampleTransparent, sampleTransparent,
        sampleBilinearIndexed, sampleBilinear555, sampleBilinear32, sampleTransparent };
    return format < std::size(kSmoothing) ? kSmoothing[format] : sampleTransparent;
}

BitmapDirectSampler nearestDirectSamplerFor(uint32_t destinationFormat, uint32_t format)
{
    static constexpr BitmapDirectSampler kTo555[]
        = { sampleNearestIndexedTo555, sampleNearest555To555, sampleNearest32To555 };
    static constexpr BitmapDirectSampler kTo32[]
        = { sampleNearestIndexedTo32, sampleNearest555To32, sampleNearest32To32 };
    // A null result means there is no direct sampler and the caller needs another way to draw. The
    // lower bound also protects the subtraction below, which is unsigned and would wrap for a
    // smaller format.
    if (format < SBitmapCore::kFormat8 || format > SBitmapCore::kFormat32 || destinationFormat > 2)
        return nullptr;
    // Destination 0 takes the 16-bit table, 1 and 2 the 32-bit one. Both tables list 8-, 16- and
    // 32-bit sources in that order, which the format's distance from kFormat8 relies on.
    return (destinationFormat == 0 ? kTo555 : kTo32)[format - SBitmapCore::kFormat8];
}
