// media/video/VideoCodecContext.cpp: conversion and reads of a codec
// handle's picture.
#include "media/video/VideoCodecContext.h"

#include "media/video/YuvToRgbConverter.h"

#include <algorithm>

namespace {

// Both 32-bit reads give this when there is nothing to read; the 16-bit reads give 0, which is
// also what argbTo16 makes of it.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// One picture's planes with their strides: the one place that knows the
// three chroma layouts and the alpha plane.
struct PictureView {
    // Held by reference, so a view is good only while the converter and the planes it was built
    // from live; every caller here builds one for a single call.
    const YuvToRgbConverter& converter;
    const PicturePlanes& planes;
    int32_t lumaStride;
    int32_t chromaStride;
    int32_t alphaStride;

    // Chroma sample (k, j) as Cb and Cr.
    void chroma(int32_t k, int32_t j, uint8_t* cb, uint8_t* cr) const
    {
        if (planes.interleaved()) {
            // Interleaved samples lie as Cr, Cb byte pairs from planes.v, and planes.u is not
            // read. The stride counts bytes: sample (3, 1) is at chromaStride + 6 and the byte
            // after it.
            const uint8_t* pair = planes.v + intptr_t(j) * chromaStride + 2 * intptr_t(k);
            *cr = pair[0];
            *cb = pair[1];
            return;
        }
        *cb = planes.u[intptr_t(j) * chromaStride + k];
        *cr = planes.v[intptr_t(j) * chromaStride + k];
    }

    uint32_t pixel(int32_t x, int32_t row) const
    {
        uint8_t cb, cr;
        // Each chroma sample covers a 2 x 2 block: pixel (5, 3) takes sample (2, 1). The
        // coordinates must already be inside the picture; nothing is checked here.
        chroma(x / 2, row / 2, &cb, &cr);
        const uint8_t luma = planes.y[intptr_t(row) * lumaStride + x];
        if (planes.alpha)
            return converter.toArgb(luma, cb, cr, planes.alpha[intptr_t(row) * alphaStride + x]);
        return converter.toArgb(luma, cb, cr);
    }
};

// The planar form, two rows and two pixels per chroma sample.
void convertPlanar(const PictureView& p, int32_t width, int32_t rows, uint8_t* out, intptr_t outStride)
{
    const YuvToRgbConverter& c = p.converter;
    for (int32_t row = 0; row < rows; row += 2) {
        // With an odd row count the last row stands alone: of 5 rows, row 4 has no partner. y1 and
        // o1 are still computed then, but must not be read or written through.
        const bool pairRow = row + 1 < rows;
        const uint8_t* y0 = p.planes.y + intptr_t(row) * p.lumaStride;
        const uint8_t* y1 = y0 + p.lumaStride;
        const uint8_t* cbRow = p.planes.u + intptr_t(row / 2) * p.chromaStride;
        const uint8_t* crRow = p.planes.v + intptr_t(row / 2) * p.chromaStride;
        auto* o0 = reinterpret_cast<uint32_t*>(out + intptr_t(row) * outStride);
        auto* o1 = reinterpret_cast<uint32_t*>(out + intptr_t(row + 1) * outStride);
        // Answers how many columns it finished, 0 when the table path does not run. Its steps are
        // 16 or 8 columns, so x is even and the loop below starts on a whole chroma sample.
        int32_t x = c.convertRowPairByTables(
            y0, pairRow ? y1 : nullptr, cbRow, crRow, width, o0, pairRow ? o1 : nullptr);
        for (; x + 1 < width; x += 2) {
            const uint32_t chroma = c.chromaOf(cbRow[x / 2], crRow[x / 2]);
            o0[x] = c.toArgb(y0[x], chroma);
            o0[x + 1] = c.toArgb(y0[x + 1], chroma);
            if (pairRow) {
                o1[x] = c.toArgb(y1[x], chroma);
                o1[x + 1] = c.toArgb(y1[x + 1], chroma);
            }
        }
        // An odd width leaves one column with a chroma sample to itself: at width 5, column 4 uses
        // sample 2.
        if (x < width) {
            const uint32_t chroma = c.chromaOf(cbRow[x / 2], crRow[x / 2]);
            o0[x] = c.toArgb(y0[x], chroma);
            if (pairRow)
                o1[x] = c.toArgb(y1[x], chroma);
        }
    }
}

// The alpha and interleaved forms share the general pixel read.
void convertGeneral(const PictureView& p, int32_t width, int32_t rows, uint8_t* out, intptr_t outStride)
{
    // Rows need no pairing here, since pixel() looks up the chroma again for every pixel; an odd
    // width or row count needs no special case.
    for (int32_t row = 0; row < rows; ++row) {
        auto* o = reinterpret_cast<uint32_t*>(out + intptr_t(row) * outStride);
        for (int32_t x = 0; x < width; ++x)
            o[x] = p.pixel(x, row);
    }
}

// The handle itself must not be null; callers test it first. All three plane pointers are
// required, even for the interleaved form.
bool hasPicture(const VideoCodecContext* handle)
{
    return handle->planes && handle->planes->y && handle->planes->u && handle->planes->v && handle->converter;
}

PictureView viewOf(const VideoCodecContext* handle)
{
    return { *handle->converter, *handle->planes, handle->lumaStride, handle->chromaStride,
        handle->alphaStride };
}

bool inside(const VideoCodecContext* handle, int32_t x, int32_t y, int32_t count)
{
    // The sum is taken in 64 bits, so a huge count cannot wrap past the width test. A run lies in
    // one row, so a single y is enough.
    return x >= 0 && count >= 0 && int64_t(x) + count <= handle->width && y >= 0 && y < handle->height;
}

int32_t convertWhole(VideoCodecContext* handle, const PixelTarget* target)
{
    // Tested before the format, so a bad format without a luma plane still answers 0. The format
    // is tested here because codecConvertRows answers 0 for a bad one.
    if (!handle || !target || !handle->planes || !handle->planes->y)
        return 0;
    if (target->format != PixelTarget::kFormat32)
        return kCodecBadTargetFormat;
    codecConvertRows(handle, handle->width, handle->height, *handle->planes, handle->lumaStride,
        handle->chromaStride, handle->alphaStride, *target);
    return 0;
}

} // namespace

int32_t codecConvertPicture(VideoCodecContext* handle, const PixelTarget* target)
{
    return convertWhole(handle, target);
}

int32_t codecConvertCurrent(VideoCodecContext* handle, const PixelTarget* target)
{
    return convertWhole(handle, target);
}

int32_t codecConvertRows(VideoCodecContext* handle, int32_t width, int32_t rows, const PicturePlanes& planes,
    int32_t lumaStride, int32_t chromaStride, int32_t alphaStride, const PixelTarget& target)
{
    // Refusals answer 0 just as success does, so the code does not tell whether pixels were
    // written. Positive width and rows are settled first, which keeps the unsigned casts below
    // exact.
    if (!handle || !handle->converter || !planes.y || !planes.u || !planes.v || !target.pixels || width <= 0
        || rows <= 0)
        return 0;
    if (target.format != PixelTarget::kFormat32 || target.rows < uint32_t(rows)
        || target.width < uint32_t(width))
        return 0;
    const PictureView view { *handle->converter, planes, lumaStride, chromaStride, alphaStride };
    uint8_t* out = target.pixels;
    intptr_t outStride = target.rowBytes;
    if (target.bottomUp) {
        // Picture row 0 goes to the target's last row in memory and the stride runs backwards.
        // With 4 target rows of 64 bytes and a 3-row picture, rows land at bytes 192, 128 and 64,
        // and the first 64 bytes stay untouched.
        out += intptr_t(target.rows - 1) * target.rowBytes;
        outStride = -outStride;
    }
    // The planar path reads u and v as separate planes and never looks at alpha, so either feature
    // needs the general one.
    if (planes.alpha || planes.interleaved())
        convertGeneral(view, width, rows, out, outStride);
    else
        convertPlanar(view, width, rows, out, outStride);
    return 0;
}

int32_t codecReadRun32(VideoCodecContext* handle, int32_t x, int32_t y, int32_t count, uint32_t* output)
{
    if (!handle || !output || count <= 0)
        return 0;
    // The shift drops the fraction and rounds down: 2.5 gives column 2, while -0.5 gives -1, which
    // inside() then refuses instead of reading column 0.
    const int32_t column = x >> 16, row = y >> 16;
    if (!hasPicture(handle) || !inside(handle, column, row, count)) {
        std::fill(output, output + count, kOpaqueBlack);
        return 0;
    }
    const PictureView view = viewOf(handle);
    for (int32_t i = 0; i < count; ++i)
        output[i] = view.pixel(column + i, row);
    return 0;
}

int32_t codecReadRun16(
    VideoCodecContext* handle, int32_t x, int32_t y, int32_t count, uint16_t* output, int32_t format)
{
    if (!handle || !output || count <= 0)
        return 0;
    const int32_t column = x >> 16, row = y >> 16;
    if (!hasPicture(handle) || !inside(handle, column, row, count)) {
        std::fill(output, output + count, uint16_t(0));
        return 0;
    }
    const PictureView view = viewOf(handle);
    // Goes through the 32-bit pixel, so 16-bit reads share its colour steps; argbTo16 then drops
    // the alpha.
    for (int32_t i = 0; i < count; ++i)
        output[i] = argbTo16(view.pixel(column + i, row), format);
    return 0;
}

int32_t codecReadPixel32(VideoCodecContext* handle, int32_t x, int32_t y, uint32_t* output)
{
    if (!handle || !output)
        return 0;
    *output = hasPicture(handle) && inside(handle, x, y, 1) ? viewOf(handle).pixel(x, y) : kOpaqueBlack;
    return 0;
}

int32_t codecReadPixel16(VideoCodecContext* handle, int32_t x, int32_t y, uint16_t* output, int32_t format)
{
    if (!handle || !output)
        return 0;
    *output
        = hasPicture(handle) && inside(handle, x, y, 1) ? argbTo16(viewOf(handle).pixel(x, y), format) : 0;
    return 0;
}

int32_t codecGetPlanes(VideoCodecContext* handle, PicturePlanes* planes, int32_t* lumaStride,
    int32_t* chromaStride, int32_t* alphaStride)
{
    if (!handle)
        return 0;
    // Each output is optional. A handle without planes gives an empty set, but the strides are
    // still copied as they stand.
    if (planes)
        *planes = handle->planes ? *handle->planes : PicturePlanes {};
    if (lumaStride)
        *lumaStride = handle->lumaStride;
    if (chromaStride)
        *chromaStride = handle->chromaStride;
    if (alphaStride)
        *alphaStride = handle->alphaStride;
    return 0;
}

uint16_t argbTo16(uint32_t argb, int32_t format)
{
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Any format other than 5 is packed as 5-5-5. For 0xFFFF8040 the channels reduce to 31, 16 and
    // 8, giving 0xFC08 in format 5 and 0x7E08 otherwise.
    if (format == 5)
        return uint16_t(((r >> 3) << 11) | ((g >> 3) << 6) | (b >> 3));
    return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}
