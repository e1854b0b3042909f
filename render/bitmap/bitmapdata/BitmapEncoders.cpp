// render/bitmap/bitmapdata/BitmapEncoders.cpp
//
// encodeJpeg calls libjpeg from one function that holds nothing with a
// destructor between its setjmp and the library calls, so the error
// exit's longjmp skips no cleanup. A codec error does not return into the
// library: it jumps back, the compression object is destroyed and the
// encode fails.
#include "render/bitmap/bitmapdata/BitmapEncoders.h"

#include "render/bitmap/codecs/JpegBlockDestination.h"
#include "render/bitmap/codecs/JpegDecoder.h"
#include "render/software/raster/SurfacePixelOps.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <iterator>
#include <vector>

#include <jpeglib.h>

namespace {

std::atomic<JpegXrEncodeFunction> g_jpegXrEncoder { nullptr };

// Everything the libjpeg calls touch, so that nothing changes in the
// calling frame between setjmp and longjmp.
struct JpegJob {
    jpeg_compress_struct codec;
    JpegErrorManager errors;
    EncodedByteSink* output;
    bool writeFailed;
};

// Runs inside the codec's frames: a refused write leaves through the
// error exit's jump, like any codec error.
void sinkBlock(void* context, const uint8_t* bytes, size_t length)
{
    auto* job = static_cast<JpegJob*>(context);
    if (!job->output->write(bytes, uint32_t(length))) {
        job->writeFailed = true;
        std::longjmp(job->errors.jump, 1);
    }
}

// The stock three-byte layout: one row of words as red, green, blue.
[[maybe_unused]] void rowToRgb(const uint8_t* words, int32_t width, uint8_t* rgb)
{
    for (int32_t x = 0; x < width; ++x) {
        uint32_t w;
        std::memcpy(&w, words + 4 * x, 4);
        rgb[3 * x] = uint8_t(w >> 16);
        rgb[3 * x + 1] = uint8_t(w >> 8);
        rgb[3 * x + 2] = uint8_t(w);
    }
}

// true when compression ran to its end.
bool compressRows(JpegJob* job, JpegBlockDestination* destination, const uint8_t* first, int32_t stride,
    int32_t width, int32_t height, int32_t quality, uint8_t* rgbRow)
{
    jpeg_compress_struct* codec = &job->codec;
    codec->err = silentJumpingErrors(&job->errors);
    if (setjmp(job->errors.jump)) {
        jpeg_destroy_compress(codec);
        return false;
    }
    jpeg_CreateCompress(codec, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    destination->attachTo(codec);
    codec->image_width = JDIMENSION(width);
    codec->image_height = JDIMENSION(height);
#ifdef JCS_EXTENSIONS
    // A 0xAARRGGBB word is blue, green, red, alpha in memory: rows go in
    // as stored, the alpha byte ignored.
    codec->in_color_space = JCS_EXT_BGRX;
    codec->input_components = 4;
#else
    codec->in_color_space = JCS_RGB;
    codec->input_components = 3;
#endif
    jpeg_set_defaults(codec);
    jpeg_set_quality(codec, quality, FALSE);
    jpeg_start_compress(codec, TRUE);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* words = first + int64_t(y) * stride;
        JSAMPROW row;
#ifdef JCS_EXTENSIONS
        (void)rgbRow;
        row = const_cast<JSAMPLE*>(words);
#else
        rowToRgb(words, width, rgbRow);
        row = rgbRow;
#endif
        jpeg_write_scanlines(codec, &row, 1);
    }
    jpeg_finish_compress(codec);
    jpeg_destroy_compress(codec);
    return true;
}

} // namespace

bool encodeJpeg(EncodedByteSink* output, PixelSurface* surface, const SurfaceRect& rect, int32_t quality)
{
    // 1. Refuse sizes beyond the encoder's limit, empty areas and 16-bit surfaces.
    if (!surface || uint32_t(surface->width()) > kJpegMaxSide || uint32_t(surface->height()) > kJpegMaxSide
        || rect.isEmpty())
        return false;
    if (surface->format() == kSurface16Opaque)
        return false;
    // 2. Lock the area and find its first pixel and row stride.
    ScopedSurfaceLock lock(surface, rect);
    if (!lock.ok())
        return false;
    int32_t stride = 0;
    const uint8_t* first = surface->pixelAddress(rect, &stride);
    if (!first)
        return false;
    const int32_t width = rect.xmax - rect.xmin, height = rect.ymax - rect.ymin;
    // 3-5. Compress the rows into blocks for the output.
    JpegJob job {};
    job.output = output;
    JpegBlockDestination destination(sinkBlock, &job);
#ifdef JCS_EXTENSIONS
    std::vector<uint8_t> rgbRow;
#else
    std::vector<uint8_t> rgbRow(size_t(width) * 3);
#endif
    return compressRows(&job, &destination, first, stride, width, height, quality, rgbRow.data());
}

void registerJpegXrEncoder(JpegXrEncodeFunction encoder)
{
    g_jpegXrEncoder.store(encoder);
}

JpegXrEncodeFunction registeredJpegXrEncoder()
{
    return g_jpegXrEncoder.load();
}

uint32_t jpegXrQuality(uint32_t quantization)
{
    if (quantization < 16)
        return (2 * quantization) & 0xFF;
    if (quantization > 48)
        return (quantization + 20) & 0xFF;
    return (quantization + 18) & 0xFF;
}

void readJpegXrBlock(
    const JpegXrEncodeRequest& request, int32_t blockColumn, int32_t blockRow, JpegXrInputBlock* out)
{
    constexpr int kSide = JpegXrInputBlock::kSide;
    std::fill(std::begin(out->colour), std::end(out->colour), 0);
    std::fill(std::begin(out->alpha), std::end(out->alpha), uint8_t(0));
    if (!request.pixels)
        return;
    // In 64 bits: block numbers come from the codec.
    const int64_t left = int64_t(blockColumn) * kSide;
    const int64_t top = int64_t(blockRow) * kSide;
    for (int row = 0; row < kSide; ++row) {
        const int64_t y = top + row;
        if (y < 0 || y >= request.height)
            continue;
        const uint8_t* line = request.pixels + y * request.rowStep;
        for (int column = 0; column < kSide; ++column) {
            const int64_t x = left + column;
            if (x < 0 || x >= request.width)
                continue;
            const uint8_t* pixel = line + x * 4;
            const int at = row * kSide + column;
            out->colour[at * 3] = pixel[2];
            out->colour[at * 3 + 1] = pixel[1];
            out->colour[at * 3 + 2] = pixel[0];
            if (request.hasAlpha)
                out->alpha[at] = pixel[3];
        }
    }
}

bool encodeJpegXR(EncodedByteSink* output, PixelSurface* surface, const SurfaceRect& rect, bool transparent,
    uint32_t quantization, uint32_t colourFormat, uint32_t trimFlexBits)
{
    const JpegXrEncodeFunction encoder = registeredJpegXrEncoder();
    if (!encoder || !surface || rect.isEmpty())
        return false;
    // 1. Lock the area and point the request at its pixels.
    ScopedSurfaceLock lock(surface, rect);
    if (!lock.ok())
        return false;
    JpegXrEncodeRequest request;
    request.pixels = surface->pixelAddress(rect, &request.rowStep);
    if (!request.pixels)
        return false;
    // 3. Fill in the size, formats and quality settings.
    request.width = rect.xmax - rect.xmin;
    request.height = rect.ymax - rect.ymin;
    request.pixelFormat = transparent ? 17 : 1;
    request.colourFormat = colourFormat;
    request.qualityFromStream = quantization == 0;
    request.quality = quantization == 0 ? 0 : jpegXrQuality(quantization);
    request.trimFlexBits = transparent ? 0 : trimFlexBits;
    request.hasAlpha = transparent;
    // 4. Encode, then write the result out.
    std::vector<uint8_t> encoded;
    if (!encoder(request, &encoded))
        return false;
    return encoded.empty() || output->write(encoded.data(), uint32_t(encoded.size()));
}
