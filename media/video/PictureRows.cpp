// media/video/PictureRows.cpp: bands of a picture, and the shared
// converters.
#include "media/video/PictureRows.h"

#include "media/video/VideoCodecContext.h"
#include "media/video/YuvToRgbConverter.h"

#include <array>
#include <cstdlib>

namespace {

// firstRow must be even unless rows is 1, because two luma rows share a chroma row: a band from
// row 6 starts at chroma row 3.
void convertEvenBand(const YuvToRgbConverter& converter, const PicturePlanes& picture, int32_t lumaStride,
    int32_t chromaStride, int32_t alphaStride, int32_t width, int32_t firstRow, int32_t rows, uint8_t* dest,
    int32_t rowBytes)
{
    // Only the plane pointers are copied, so moving them leaves the caller's picture as it was.
    PicturePlanes band = picture;
    band.y += intptr_t(firstRow) * lumaStride;
    band.u += intptr_t(firstRow / 2) * chromaStride;
    band.v += intptr_t(firstRow / 2) * chromaStride;
    // A picture without alpha keeps its null pointer, not an offset from null.
    if (band.alpha)
        band.alpha += intptr_t(firstRow) * alphaStride;
    VideoCodecContext handle;
    handle.converter = const_cast<YuvToRgbConverter*>(&converter);
    PixelTarget target;
    target.width = uint32_t(width);
    target.rows = uint32_t(rows);
    target.rowBytes = rowBytes;
    target.pixels = dest;
    codecConvertRows(&handle, width, rows, band, lumaStride, chromaStride, alphaStride, target);
}

} // namespace

// Converts rows firstRow up to but not including endRow. dest is where firstRow goes, not the
// start of the whole output picture.
void convertPictureRows(const YuvToRgbConverter& converter, const PicturePlanes& picture, int32_t lumaStride,
    int32_t chromaStride, int32_t alphaStride, int32_t width, int32_t firstRow, int32_t endRow, uint8_t* dest,
    int32_t rowBytes)
{
    if (!picture.y || !picture.u || !picture.v || !dest || width <= 0 || firstRow < 0 || endRow <= firstRow)
        return;
    // An odd first row is the second half of a chroma pair and goes alone. For rows 5 to 8, row 5
    // uses chroma row 2, then 6 to 8 start cleanly at chroma row 3.
    if (firstRow % 2) {
        convertEvenBand(
            converter, picture, lumaStride, chromaStride, alphaStride, width, firstRow, 1, dest, rowBytes);
        ++firstRow;
        dest += rowBytes;
    }
    if (endRow > firstRow)
        convertEvenBand(converter, picture, lumaStride, chromaStride, alphaStride, width, firstRow,
            endRow - firstRow, dest, rowBytes);
}

const YuvToRgbConverter& sharedYuvToRgbConverter(int32_t matrix, bool fullRange)
{
    // The first call makes all eight; they are never freed, so returned references stay valid and
    // callers must not delete them.
    static const std::array<YuvToRgbConverter*, 8> converters = [] {
        std::array<YuvToRgbConverter*, 8> made {};
        for (int32_t i = 0; i < 8; ++i) {
            made[size_t(i)] = YuvToRgbConverter::create(i / 2, i % 2 != 0);
            if (!made[size_t(i)])
                std::abort();
        }
        return made;
    }();
    // Mirrors the creation order above: matrix 2 with full range is entry 5. An unknown matrix
    // uses 0.
    const int32_t index = (matrix >= 0 && matrix <= 3 ? matrix : 0) * 2 + (fullRange ? 1 : 0);
    return *converters[size_t(index)];
}
