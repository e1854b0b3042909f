// render/bitmap/codecs/JpegDecoder.cpp
//
// Functions that call libjpeg set the error manager's jump point first and
// hold no object with a destructor, so the error exit's longjmp skips no
// cleanup; whatever they own is freed by their caller after they return.
#include "render/bitmap/codecs/JpegDecoder.h"

#include "player/movie/StreamReader.h"
#include "render/bitmap/codecs/JpegDeblock.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kColourTransformId[5] = { 'A', 'd', 'o', 'b', 'e' };
constexpr uint32_t kApp14DataKept = 14;

// --- Error manager: silent, and the exit jumps back --------------------------------------

void silentEmit(j_common_ptr, int)
{
}
void silentOutput(j_common_ptr)
{
}
void silentFormat(j_common_ptr, char* buffer)
{
    buffer[0] = 0;
}
void silentReset(j_common_ptr)
{
}

[[noreturn]] void jumpOut(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(error->jump, 1);
}

} // namespace

jpeg_error_mgr* silentJumpingErrors(JpegErrorManager* manager)
{
    jpeg_error_mgr* base = jpeg_std_error(&manager->base);
    base->error_exit = jumpOut;
    base->emit_message = silentEmit;
    base->output_message = silentOutput;
    base->format_message = silentFormat;
    base->reset_error_mgr = silentReset;
    return base;
}

namespace {

// --- Source manager over the StreamReader ------------------------------------------------

JpegDecoder* decoderOf(j_decompress_ptr info)
{
    return reinterpret_cast<JpegDecoder*>(info);
}

void initSource(j_decompress_ptr)
{
}

// Reads up to 512 bytes; at the reader's end, an end-of-image marker, so
// a truncated stream ends as libjpeg ends any image.
boolean fillInput(j_decompress_ptr info)
{
    JpegDecoder* d = decoderOf(info);
    int32_t n = d->reader->readBytes(d->buffer, int32_t(sizeof d->buffer));
    d->suppliedEnd = n <= 0;
    if (n <= 0) {
        d->buffer[0] = 0xFF;
        d->buffer[1] = JPEG_EOI;
        n = 2;
    }
    d->source.next_input_byte = d->buffer;
    d->source.bytes_in_buffer = size_t(n);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    JpegDecoder* d = decoderOf(info);
    if (count <= 0)
        return;
    while (size_t(count) > d->source.bytes_in_buffer) {
        count -= long(d->source.bytes_in_buffer);
        fillInput(info);
    }
    d->source.next_input_byte += count;
    d->source.bytes_in_buffer -= size_t(count);
}

// Gives the unread bytes back to the reader, then skips the APPn segments
// that follow the image, so the reader stands at whatever comes next.
void termSource(j_decompress_ptr info)
{
    JpegDecoder* d = decoderOf(info);
    StreamReader* r = d->reader;
    if (!d->suppliedEnd)
        r->setPosition(r->position() - int32_t(d->source.bytes_in_buffer));
    d->source.bytes_in_buffer = 0;
    d->suppliedEnd = false;
    while (int64_t(r->end()) - r->position() >= 4) {
        const int32_t start = r->position();
        uint8_t head[4];
        if (r->readBytes(head, 4) != 4) {
            r->setPosition(start);
            r->clearError();
            return;
        }
        const uint32_t length = uint32_t(head[2]) << 8 | head[3];
        // A segment that runs past the data is left where it starts.
        if (head[0] != 0xFF || head[1] < 0xE0 || head[1] > 0xEF || length < 3
            || int64_t(start) + 2 + length > r->end()) {
            r->setPosition(start);
            return;
        }
        r->setPosition(start + 2 + int32_t(length));
    }
}

uint8_t nextByte(j_decompress_ptr info)
{
    JpegDecoder* d = decoderOf(info);
    if (d->source.bytes_in_buffer == 0)
        fillInput(info);
    --d->source.bytes_in_buffer;
    return *d->source.next_input_byte++;
}

// APP14: the standard colour-transform segment as libjpeg records it, or
// our deblocking segment; any other is skipped.
boolean processApp14(j_decompress_ptr info)
{
    JpegDecoder* d = decoderOf(info);
    int32_t length = int32_t(nextByte(info)) << 8;
    length += nextByte(info);
    length -= 2;
    if (length < 0)
        length = 0;
    uint8_t data[kApp14DataKept];
    const uint32_t kept = std::min<uint32_t>(uint32_t(length), kApp14DataKept);
    for (uint32_t i = 0; i < kept; ++i)
        data[i] = nextByte(info);
    if (uint32_t(length) > kept)
        skipInput(info, long(uint32_t(length) - kept));
    if (kept >= 12 && std::memcmp(data, kColourTransformId, 5) == 0) {
        info->saw_Adobe_marker = TRUE;
        info->Adobe_transform = data[11];
    } else if (kept >= 9 && std::memcmp(data, kDeblockingProductId, 5) == 0 && data[5] == 0 && data[6] == 0) {
        d->deblockStrength = uint16_t(data[7] << 8 | data[8]);
        d->hasDeblockSegment = true;
    }
    return TRUE;
}

// --- The libjpeg calls, each its own jump point --------------------------------------------

bool callCreate(JpegDecoder* d)
{
    if (setjmp(d->error.jump))
        return false;
    jpeg_CreateDecompress(&d->decompress, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    d->created = true;
    jpeg_set_marker_processor(&d->decompress, JPEG_APP0 + 14, processApp14);
    return true;
}

bool callReadHeader(JpegDecoder* d, bool requireImage)
{
    if (setjmp(d->error.jump))
        return false;
    // The deblocking segment belongs to the image this read may start.
    if (!d->headerRead) {
        d->hasDeblockSegment = false;
        d->deblockStrength = 0;
    }
    const int result = jpeg_read_header(&d->decompress, requireImage ? TRUE : FALSE);
    d->headerRead = result == JPEG_HEADER_OK;
    return result == JPEG_HEADER_OK || (!requireImage && result == JPEG_HEADER_TABLES_ONLY);
}

bool callStart(JpegDecoder* d)
{
    if (setjmp(d->error.jump))
        return false;
    jpeg_start_decompress(&d->decompress);
    return true;
}

bool callReadScanline(JpegDecoder* d, uint8_t* row)
{
    if (setjmp(d->error.jump))
        return false;
    JSAMPROW rows[1] = { row };
    return jpeg_read_scanlines(&d->decompress, rows, 1) == 1;
}

bool callFinish(JpegDecoder* d)
{
    if (setjmp(d->error.jump))
        return false;
    jpeg_finish_decompress(&d->decompress);
    return true;
}

// Back to the state between images (tables kept), after a failure left the
// decompressor mid-image.
void callAbort(JpegDecoder* d)
{
    if (setjmp(d->error.jump))
        return;
    jpeg_abort_decompress(&d->decompress);
}

// --- Pixel conversions ---------------------------------------------------------------------

uint32_t greyPixel(uint32_t g)
{
    return 0xFF000000u + g * 0x010101u;
}

uint32_t cmykChannel(uint32_t k, uint32_t c)
{
    const uint32_t kc = k * c;
    return (kc + (kc >> 8) + 1) >> 8;
}

int32_t clampSample(int32_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

uint32_t yccPixel(int32_t y, int32_t cb, int32_t cr)
{
    cb -= 128;
    cr -= 128;
    const int32_t red = clampSample(y + ((cr * 91881) >> 16));
    const int32_t green = clampSample(y - ((cb * 22554 + cr * 46802) >> 16));
    const int32_t blue = clampSample(y + ((cb * 116130) >> 16));
    return 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

void convertRow(const uint8_t* in, uint32_t* out, uint32_t width, J_COLOR_SPACE space, int components)
{
    if (space == JCS_GRAYSCALE && components == 1) {
        for (uint32_t x = 0; x < width; ++x)
            out[x] = greyPixel(in[x]);
    } else if (space == JCS_RGB && components == 3) {
        for (uint32_t x = 0; x < width; ++x, in += 3)
            out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    } else if (space == JCS_CMYK && components == 4) {
        // Inverted CMYK as libjpeg delivers it: 255 is no ink.
        for (uint32_t x = 0; x < width; ++x, in += 4) {
            const uint32_t k = in[3];
            out[x] = 0xFF000000u | cmykChannel(k, in[0]) << 16 | cmykChannel(k, in[1]) << 8
                | cmykChannel(k, in[2]);
        }
    } else {
        std::memset(out, 0, size_t(width) * 4);
    }
}

void sumTable(const JQUANT_TBL* table, uint16_t* out)
{
    for (int i = 0; i < 64; ++i)
        out[i] = table->quantval[i];
}

// Reads every scanline into the core or the planes. False on a read error.
bool readAllRows(JpegDecoder* d, uint8_t* pixels, int32_t rowBytes, uint8_t* row, uint8_t* planes,
    uint32_t planeStride, uint32_t planeHeight)
{
    jpeg_decompress_struct& info = d->decompress;
    const uint32_t width = info.output_width;
    while (info.output_scanline < info.output_height) {
        const uint32_t y = info.output_scanline;
#if defined(JCS_EXTENSIONS)
        if (!planes && info.out_color_space == JCS_EXT_BGRA) {
            if (!callReadScanline(d, pixels + int64_t(y) * rowBytes))
                return false;
            continue;
        }
#endif
        if (!callReadScanline(d, row))
            return false;
        if (planes) {
            placeRowInPlanes(
                row, width, uint32_t(info.output_components), y, planes, planeStride, planeHeight);
        } else {
            convertRow(row, reinterpret_cast<uint32_t*>(pixels + int64_t(y) * rowBytes), width,
                info.out_color_space, info.output_components);
        }
    }
    return true;
}

// Filters the planes and writes them into the core.
void writeDeblocked(JpegDecoder* d, uint8_t* planes, uint8_t* scratch, uint32_t stride, uint32_t height,
    uint32_t s, uint8_t* pixels, int32_t rowBytes)
{
    jpeg_decompress_struct& info = d->decompress;
    const uint32_t components = uint32_t(info.output_components);
    const uint64_t planeBytes = uint64_t(stride) * height;
    for (uint32_t k = 0; k < components; ++k)
        padPlaneRows(planes + k * planeBytes, stride, height, info.output_height);
    uint16_t table0[64], table1[64];
    const bool has0 = info.quant_tbl_ptrs[0] != nullptr;
    const bool has1 = info.quant_tbl_ptrs[1] != nullptr;
    if (has0)
        sumTable(info.quant_tbl_ptrs[0], table0);
    if (has1)
        sumTable(info.quant_tbl_ptrs[1], table1);
    uint32_t luma, chroma;
    deblockStrengths(has0 ? table0 : nullptr, has1 ? table1 : nullptr, s, &luma, &chroma);
    deblockPlane(int32_t(stride), stride / 8, height / 8, planes, scratch, luma);
    const bool ycc = info.out_color_space == JCS_YCbCr && components == 3;
    if (ycc) {
        deblockPlane(int32_t(stride), stride / 8, height / 8, planes + planeBytes, scratch, chroma);
        deblockPlane(int32_t(stride), stride / 8, height / 8, planes + 2 * planeBytes, scratch, chroma);
    }
    for (uint32_t y = 0; y < info.output_height; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(pixels + int64_t(y) * rowBytes);
        const uint64_t at = uint64_t(y + 8) * stride + 8;
        for (uint32_t x = 0; x < info.output_width; ++x) {
            out[x] = ycc
                ? yccPixel(planes[at + x], planes[planeBytes + at + x], planes[2 * planeBytes + at + x])
                : greyPixel(planes[at + x]);
        }
    }
}

} // namespace

void JpegDecoder::clear(JpegDecoder* decoder)
{
    std::memset(static_cast<void*>(decoder), 0, sizeof(JpegDecoder));
}

namespace {

// Image data in a movie's bitmap records, and the movie made for an image a
// Loader loads, may begin with an end-of-image marker and a second start
// of image (0xFF 0xD9 0xFF 0xD8) ahead of the stream's own start: the
// library refuses a stream that does not open with its start marker, so
// the pair is stepped over.
void skipLeadingEndOfImage(StreamReader* reader)
{
    static constexpr uint8_t kLeadingPair[4] = { 0xFF, 0xD9, 0xFF, 0xD8 };
    const int32_t start = reader->position();
    const bool hadError = reader->error();
    uint8_t head[4];
    if (reader->readBytes(head, 4) != 4 || std::memcmp(head, kLeadingPair, 4) != 0)
        reader->setPosition(start);
    if (!hadError)
        reader->clearError();
}

} // namespace

bool jpegOpen(JpegDecoder* d, StreamReader* reader, bool* badHuffman)
{
    skipLeadingEndOfImage(reader);
    jpeg_decompress_struct& info = d->decompress;
    info.err = silentJumpingErrors(&d->error);
    if (!callCreate(d))
        return false;
    d->source.init_source = initSource;
    d->source.fill_input_buffer = fillInput;
    d->source.skip_input_data = skipInput;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = termSource;
    info.src = &d->source;
    d->reader = reader;
    if (!callReadHeader(d, false)) {
        if (d->error.base.msg_code == JERR_BAD_HUFF_TABLE)
            *badHuffman = true;
        return false;
    }
    return true;
}

void jpegSetSource(JpegDecoder* d, StreamReader* reader)
{
    skipLeadingEndOfImage(reader);
    d->reader = reader;
    d->source.bytes_in_buffer = 0;
    d->source.next_input_byte = nullptr;
    d->suppliedEnd = false;
}

bool jpegReadHeaderInto(JpegDecoder* d, SBitmapCore* core)
{
    if (!d->created)
        return false;
    if (!d->headerRead) {
        if (!callReadHeader(d, true)) {
            callAbort(d);
            return false;
        }
    }
    const uint32_t width = d->decompress.image_width;
    const uint32_t height = d->decompress.image_height;
    if (width == 0 || height == 0 || width > kJpegMaxSide || height > kJpegMaxSide)
        return false;
    core->setupWithoutPixels(SBitmapCore::kFormat32, int32_t(width), int32_t(height));
    return true;
}

uint32_t jpegImageWidth(const JpegDecoder* d)
{
    return d->decompress.image_width;
}

uint32_t jpegImageHeight(const JpegDecoder* d)
{
    return d->decompress.image_height;
}

bool jpegDecodeInto(
    JpegDecoder* d, SBitmapCore* core, bool* badHuffman, uint32_t recordDeblocking, uint32_t scaleDivisor)
{
    *badHuffman = false;
    if (!d->created)
        return false;
    jpeg_decompress_struct& info = d->decompress;
    // 1. An image header jpegOpen read already stands; libjpeg reads
    // headers only between images.
    if (!d->headerRead && !callReadHeader(d, true)) {
        d->headerRead = false;
        if (d->error.base.msg_code == JERR_BAD_HUFF_TABLE)
            *badHuffman = true;
        callAbort(d);
        return false;
    }
    info.scale_num = 8;
    info.scale_denom = 8 * scaleDivisor;
    // Deblocking only where the record or the file asks for it, on grey or YCbCr images.
    const DeblockChoice choice = chooseDeblocking(recordDeblocking, d->hasDeblockSegment, d->deblockStrength);
    const bool deblock
        = choice.wanted && (info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr);
    if (deblock)
        info.out_color_space = info.jpeg_color_space;
#if defined(JCS_EXTENSIONS)
    // Colour rows come from the library as the core's own words (blue,
    // green, red, 255 in memory), straight into its rows: the same bytes
    // the conversion from red, green, blue would write.
    else if (info.out_color_space == JCS_RGB)
        info.out_color_space = JCS_EXT_BGRA;
#endif
    d->headerRead = false;
    // 4. Start the decompression and check the output size.
    if (!callStart(d)) {
        if (d->error.base.msg_code == JERR_BAD_HUFF_TABLE)
            *badHuffman = true;
        callAbort(d);
        return false;
    }
    const uint32_t width = info.output_width;
    const uint32_t height = info.output_height;
    if (width > kJpegMaxSide || height > kJpegMaxSide || width == 0 || height == 0) {
        callAbort(d);
        return false;
    }
    // 5. Bits already there must hold the whole output: rows are written
    // at the output's size.
    if (!core->isSurfaceBacked() && !core->hasBits())
        core->setup(SBitmapCore::kFormat32, int32_t(width), int32_t(height), nullptr, false, false);
    if ((!core->isSurfaceBacked() && !core->hasBits()) || core->format() != SBitmapCore::kFormat32
        || uint32_t(core->getWidth()) < width || uint32_t(core->getHeight()) < height) {
        callAbort(d);
        return false;
    }
    // 6. Sizes in 64 bits: at most 65500 + 31 a side and 4 components.
    const uint32_t components = uint32_t(info.output_components);
    const uint32_t planeStride = (width + 31) & ~7u;
    const uint32_t planeHeight = (height + 31) & ~7u;
    const uint64_t planeBytes = uint64_t(planeStride) * planeHeight;
    uint8_t* planes = nullptr;
    uint8_t* scratch = nullptr;
    uint8_t* row = static_cast<uint8_t*>(std::malloc(size_t(width) * components));
    if (deblock) {
        planes = static_cast<uint8_t*>(std::calloc(size_t(planeBytes) * components, 1));
        scratch = static_cast<uint8_t*>(std::calloc(size_t(planeBytes), 1));
    }
    if (!row || (deblock && (!planes || !scratch))) {
        std::free(row);
        std::free(planes);
        std::free(scratch);
        core->releasePixels(false);
        callAbort(d);
        return false;
    }
    // 7. Read every row into the core's bits.
    core->lockBits(true);
    uint8_t* pixels = core->getPixelBuffer();
    bool ok = pixels != nullptr;
    if (ok)
        ok = readAllRows(d, pixels, core->rowBytes(), row, planes, planeStride, planeHeight);
    // 8. Smooth the block edges when deblocking is on.
    if (ok && deblock)
        writeDeblocked(
            d, planes, scratch, planeStride, planeHeight, choice.strength, pixels, core->rowBytes());
    // 9. Free the buffers and finish; a failure drops the pixels.
    std::free(row);
    std::free(planes);
    std::free(scratch);
    core->unlockBits();
    if (!ok) {
        core->releasePixels(false);
        if (!callFinish(d))
            callAbort(d);
        return false;
    }
    if (!callFinish(d)) {
        callAbort(d);
        return false;
    }
    return true;
}

void jpegClose(JpegDecoder* d)
{
    if (d->created) {
        jpeg_destroy_decompress(&d->decompress);
        d->created = false;
    }
}
