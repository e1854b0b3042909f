// media/jpegxr/JxrDelivery.cpp
#include "media/jpegxr/JxrDelivery.h"

#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrOutputConversion.h"
#include "media/jpegxr/JxrReconstruction.h"
#include "media/jpegxr/JxrTransforms.h"

namespace jpegxr {

namespace {

struct Plane {
    int32_t* values; // raster, `width` a row
    int64_t width;
    int height;
};

// The sample at (x, y) of a reconstructed macroblock of the given width.
int32_t sampleOf(const int32_t* mb, int mbWidth, int x, int y)
{
    int block = (y / 4) * (mbWidth / 4) + x / 4;
    return mb[16 * block + (y % 4) * 4 + x % 4];
}

bool isConverted(int color)
{
    return color == kYOnly || color == kCmyk || color == kNComponent || color == kRgb || color == kRgbe;
}

JxrConversion conversionOf(const JxrCodecContext* c)
{
    return { (c->planeFlags & JxrCodecContext::kScaledArithmetic) ? 3 : 0, c->shiftBits,
        c->outputFormat & 0x0F };
}

// One component of row R0 in raster order at its own resolution, into the
// first half of its delivery row.
Plane rasterOf(JxrCodecContext* c, int k)
{
    bool sub = k > 0 && (c->internalFormat == kInternalYuv420 || c->internalFormat == kInternalYuv422);
    int mbWidth = sub ? 8 : 16;
    int mbHeight = k > 0 && c->internalFormat == kInternalYuv420 ? 8 : 16;
    uint32_t columns = c->paddedWidth / 16;
    Plane p = { c->rowCoefficients[k][kJxrDeliveryRow], int64_t(columns) * mbWidth, mbHeight };
    const int32_t* ring = c->rowCoefficients[k][kJxrR0];
    // Block by block: each 4 x 4 block's rows of four land side by side.
    const int blocksAcross = mbWidth / 4;
    for (uint32_t col = 0; col < columns; ++col) {
        const int32_t* mb = ring + 256 * col;
        for (int b = 0; b < blocksAcross * (mbHeight / 4); ++b) {
            int32_t* out = p.values + int64_t(b / blocksAcross) * 4 * p.width + int64_t(col) * mbWidth
                + (b % blocksAcross) * 4;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    out[y * p.width + x] = mb[16 * b + y * 4 + x];
        }
    }
    return p;
}

// Doubles 4:2:0 chroma vertically, column by column, into the second half
// of the delivery row; the row above comes from what the previous row
// saved, the row below from the next ring row.
Plane doubleVertically(JxrCodecContext* c, int k, const Plane& p, uint32_t row, uint32_t first, uint32_t end)
{
    Plane out = { p.values + 256 * (c->paddedWidth / 16), p.width, 16 };
    int32_t* saved = c->chromaBelow[k];
    const int32_t* next = c->rowCoefficients[k][kJxrR1];
    // A macroblock column (eight samples across) at a time.
    for (int64_t x0 = 0; x0 < p.width; x0 += 8) {
        int32_t rows[10][8];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                rows[y + 1][x] = p.values[y * p.width + x0 + x];
        for (int x = 0; x < 8; ++x) {
            rows[0][x] = row > first ? saved[x0 + x] : rows[1][x];
            rows[9][x] = row + 1 < end ? sampleOf(next + 256 * (x0 / 8), 8, x, 0) : rows[8][x];
            saved[x0 + x] = rows[8][x];
        }
        jxrChromaInterpolateRows(rows, out.values + x0, out.width, c->chromaCenterY);
    }
    return out;
}

// Doubles chroma horizontally, row by row, in place of a plane of half the
// width; the result goes to the end of the delivery row.
Plane doubleHorizontally(JxrCodecContext* c, int k, const Plane& p, int32_t* target)
{
    Plane out = { target, p.width * 2, p.height };
    for (int y = 0; y < p.height; ++y)
        jxrChromaInterpolateLine(
            p.values + y * p.width, p.width, out.values + y * out.width, c->chromaCenterX);
    (void)k;
    return out;
}

} // namespace

void jxrDeliverRow(JxrCodecContext* c, JxrCodecContext* alpha, uint32_t row)
{
    int color = c->outputFormat >> 4;
    int depth = c->outputFormat & 0x0F;
    int components = c->componentCount;
    bool converted = isConverted(color);
    if ((depth == kBd565 || color == kRgbe) && components != 3) {
        c->fail(-5);
        return;
    }
    uint32_t first = 0, end = c->paddedHeight / 16;
    if (c->tileRowToDecode >= 0) {
        first = c->tileHeights[c->tileRows + c->tileRowToDecode];
        end = first + c->tileHeights[c->tileRowToDecode];
    }
    // A colour image at full resolution without alpha, the common case, is
    // read from the ring where it lies, without the raster copy.
    bool general = depth != kBd565 && depth != kBd16F && depth != kBd32F && color != kRgbe;
    bool subsampled = c->internalFormat == kInternalYuv420 || c->internalFormat == kInternalYuv422;
    bool colour = converted && general && components == 3 && !alpha;
    bool direct = colour && !subsampled;
    Plane planes[16];
    for (int k = 0; k < components && !direct; ++k) {
        if (k == 0 && colour)
            continue; // the luma too is read where it lies
        planes[k] = rasterOf(c, k);
        if (!converted || k == 0)
            continue;
        if (c->internalFormat == kInternalYuv420) {
            Plane tall = doubleVertically(c, k, planes[k], row, first, end);
            // The doubled plane overwrites the half-height raster it came from.
            planes[k] = doubleHorizontally(c, k, tall, planes[k].values);
        } else if (c->internalFormat == kInternalYuv422) {
            // Through the second half so that the result can land in the first.
            int32_t* half = planes[k].values + 256 * (c->paddedWidth / 16);
            for (int64_t i = 0; i < planes[k].width * 16; ++i)
                half[i] = planes[k].values[i];
            Plane copy = { half, planes[k].width, 16 };
            planes[k] = doubleHorizontally(c, k, copy, planes[k].values);
        }
    }
    Plane alphaPlane = {};
    if (alpha)
        alphaPlane = rasterOf(alpha, 0);
    JxrConversion conversion = conversionOf(c);
    JxrConversion alphaConversion = alpha ? conversionOf(alpha) : conversion;
    // An 8-bit alpha plane inside the image's codestream rounds with 4
    // before the shift of scaled arithmetic, not the 3 of an 8-bit image, as
    // the files of the reference encoder decode.
    const int32_t alphaRounding = alphaConversion.sampleShift && alphaConversion.bitDepth == kBd8 ? 1 : 0;
    bool yuv = c->internalFormat == kInternalYuv420 || c->internalFormat == kInternalYuv422
        || c->internalFormat == kInternalYuv444;
    bool yuvk = c->internalFormat == kInternalYuvK;
    // The general rule's constants, per component, worked out once a row.
    JxrSampleRule rules[16];
    for (int k = 0; k < components; ++k)
        rules[k] = jxrSampleRule(conversion, yuvk ? (k < 3 ? 1 : -1) : 0);
    JxrSampleRule plainRule = jxrSampleRule(conversion);
    JxrSampleRule alphaRule = jxrSampleRule(alphaConversion);
    int32_t buffer[256 * 10];
    uint32_t columns = c->paddedWidth / 16;
    for (uint32_t col = 0; col < columns && !c->status; ++col) {
        // One colour pixel of the plain paths: to red, green and blue, then
        // each through its rule.
        // The three components share the plain rule here (never YUVK),
        // held by value so that it stays in registers.
        const JxrSampleRule rule = plainRule;
        auto putColour = [&buffer, rule, yuv](int y, int x, int32_t a, int32_t b, int32_t d) {
            if (yuv)
                jxrYuvToRgb(a, b, d);
            int32_t* px = buffer + (y * 16 + x) * 3;
            px[0] = rule(a);
            px[1] = rule(b);
            px[2] = rule(d);
        };
        const int32_t* luma = colour ? c->rowCoefficients[0][kJxrR0] + 256 * int64_t(col) : nullptr;
        if (direct) {
            // Sixteen 4 x 4 blocks of sixteen samples, one after another.
            const int32_t* q1 = c->rowCoefficients[1][kJxrR0] + 256 * int64_t(col);
            const int32_t* q2 = c->rowCoefficients[2][kJxrR0] + 256 * int64_t(col);
            for (int i = 0; i < 256; ++i) {
                int b = i >> 4;
                putColour(((b >> 2) << 2) | ((i >> 2) & 3), ((b & 3) << 2) | (i & 3), luma[i], q1[i], q2[i]);
            }
        } else if (colour) {
            // Subsampled colour: the luma from its blocks, the chroma from
            // the doubled rasters.
            const int32_t* p1 = planes[1].values + int64_t(col) * 16;
            const int32_t* p2 = planes[2].values + int64_t(col) * 16;
            for (int y = 0; y < 16; ++y) {
                const int32_t* c1 = p1 + y * planes[1].width;
                const int32_t* c2 = p2 + y * planes[2].width;
                // Row y of the four luma blocks across.
                const int32_t* l = luma + 16 * ((y >> 2) * 4) + (y & 3) * 4;
                for (int bx = 0; bx < 4; ++bx)
                    for (int xx = 0; xx < 4; ++xx)
                        putColour(y, bx * 4 + xx, l[16 * bx + xx], c1[bx * 4 + xx], c2[bx * 4 + xx]);
            }
        } else if (converted) {
            int stride = components + (alpha ? 1 : 0);
            if (color == kRgbe)
                stride = 4;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    int64_t at = y * planes[0].width + int64_t(col) * 16 + x;
                    int32_t v[16];
                    for (int k = 0; k < components; ++k)
                        v[k] = planes[k].values[at];
                    if (yuv && components >= 3)
                        jxrYuvToRgb(v[0], v[1], v[2]);
                    if (yuvk && components >= 4) {
                        int32_t k2 = v[3] + (v[0] >> 1);
                        int32_t y2 = k2 - v[0] - (v[1] >> 1);
                        int32_t u2 = v[1] + y2 + (v[2] >> 1);
                        v[0] = u2;
                        v[1] = y2;
                        v[2] = u2 - v[2];
                        v[3] = k2;
                    }
                    int32_t* px = buffer + (y * 16 + x) * stride;
                    if (color == kRgbe) {
                        jxrConvertRgbe(conversion, v, px);
                        continue;
                    }
                    if (general) {
                        for (int k = 0; k < components; ++k)
                            px[k] = rules[k](v[k]);
                        if (alpha)
                            px[components] = alphaRule(alphaPlane.values[at] + alphaRounding);
                        continue;
                    }
                    for (int k = 0; k < components; ++k) {
                        if (depth == kBd565)
                            px[k] = jxrConvert565(conversion, v[k], k);
                        else if (depth == kBd16F)
                            px[k] = jxrConvertHalf(conversion, v[k]);
                        else if (depth == kBd32F)
                            px[k] = jxrConvertFloat(conversion, v[k], c->mantissaLength, c->exponentBias);
                        else
                            px[k] = jxrConvertSample(conversion, v[k], yuvk ? (k < 3 ? 1 : -1) : 0);
                    }
                    if (alpha)
                        px[components]
                            = jxrConvertSample(alphaConversion, alphaPlane.values[at] + alphaRounding);
                }
            }
        } else {
            for (int k = 0; k < components; ++k) {
                const Plane& p = planes[k];
                int mbWidth = int(p.width / columns);
                for (int y = 0; y < p.height; ++y)
                    for (int x = 0; x < mbWidth; ++x)
                        buffer[256 * k + y * mbWidth + x]
                            = plainRule(p.values[y * p.width + int64_t(col) * mbWidth + x]);
            }
            if (alpha)
                for (int i = 0; i < 256; ++i)
                    buffer[256 * components + i] = alphaRule(
                        alphaPlane.values[(i / 16) * alphaPlane.width + int64_t(col) * 16 + i % 16]
                        + alphaRounding);
        }
        c->deliverMacroblock(int32_t(col), int32_t(row), buffer);
    }
}

} // namespace jpegxr
