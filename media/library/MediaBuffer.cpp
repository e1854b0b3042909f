// media/library/MediaBuffer.cpp
#include "media/library/MediaBuffer.h"

#include "render/bitmap/bitmapdata/BitmapEncoders.h"
#include "render/bitmap/codecs/PngEncoder.h"
#include "render/bitmap/core/PixelSurface.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace medialibrary {

namespace {

class VectorSink final : public EncodedByteSink, public PngSink {
public:
    explicit VectorSink(std::vector<uint8_t>* out)
        : m_out(out)
    {
    }
    bool begin(PixelSurface*) override { return true; }
    bool write(const uint8_t* bytes, uint32_t length) override
    {
        if (m_at + length > m_out->size())
            m_out->resize(m_at + length);
        std::memcpy(m_out->data() + m_at, bytes, length);
        m_at += length;
        return true;
    }
    uint32_t tell() override { return uint32_t(m_at); }
    void seek(uint32_t position) override { m_at = position; }
    bool finish() override { return true; }

private:
    std::vector<uint8_t>* m_out;
    size_t m_at = 0;
};

// The picture's words in a memory surface of the codecs (null when it has
// no pixels or the surface cannot be had).
std::unique_ptr<MemoryPixelSurface> surfaceOf(const PickedImage& image, uint32_t format)
{
    if (!image.hasPixels())
        return nullptr;
    auto surface = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, image.width, image.height, format);
    if (!surface->hasPixels() || !surface->lock(nullptr))
        return nullptr;
    uint8_t* rows = surface->getPixels();
    const int32_t stride = surface->getRowBytes();
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(rows + ptrdiff_t(y) * stride, image.pixels.data() + size_t(y) * size_t(image.width),
            size_t(image.width) * 4);
    surface->unlock();
    return surface;
}

} // namespace

std::vector<uint8_t> encodePictureJpeg(const PickedImage& image, int32_t quality)
{
    std::vector<uint8_t> out;
    std::unique_ptr<MemoryPixelSurface> surface = surfaceOf(image, kSurface32Opaque);
    VectorSink sink(&out);
    if (!surface || !encodeJpeg(&sink, surface.get(), { 0, image.width, 0, image.height }, quality))
        out.clear();
    return out;
}

std::vector<uint8_t> encodePicturePng(const PickedImage& image)
{
    std::vector<uint8_t> out;
    std::unique_ptr<MemoryPixelSurface> surface = surfaceOf(image, kSurface32Premultiplied);
    VectorSink sink(&out);
    if (!surface || !encodePng(surface.get(), { 0, image.width, 0, image.height }, &sink, false))
        out.clear();
    return out;
}

namespace {

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveDecode(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

void ignoreMessage(j_common_ptr)
{
}

} // namespace

std::shared_ptr<PickedImage> decodePictureJpeg(const uint8_t* bytes, size_t length)
{
    if (!bytes || length < 4 || length > ULONG_MAX)
        return nullptr;
    auto image = std::make_shared<PickedImage>();
    jpeg_decompress_struct info {};
    JpegFailure failure {};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = leaveDecode;
    failure.manager.output_message = ignoreMessage;
    // Nothing below that setjmp returns to has a destructor to run: the
    // picture is filled only through its vector, owned outside.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (uint64_t(info.output_width) * info.output_height > kMaxDecodedPixels || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    image->width = int32_t(info.output_width);
    image->height = int32_t(info.output_height);
    image->alphaInfo = kAlphaNoneSkipFirst;
    image->pixels.resize(size_t(image->width) * size_t(image->height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            image->pixels.data() + size_t(info.output_scanline) * info.output_width);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    for (uint32_t& word : image->pixels)
        word |= 0xFF000000u;
    return image;
}

MediaBuffer::MediaBuffer(std::shared_ptr<const PickedImage> image)
    : m_image(std::move(image))
{
}

bool MediaBuffer::loadDataBuffer()
{
    if (isBufferLoaded())
        return true;
    if (!m_image)
        return false;
    // A picture that carries alpha keeps it as PNG; an opaque one (or one
    // without a bitmap) goes as JPEG at 0.9.
    const uint32_t alpha = m_image->alphaInfo;
    const bool opaque = !m_image->hasPixels() || alpha == kAlphaNone || alpha == kAlphaNoneSkipLast
        || alpha == kAlphaNoneSkipFirst;
    m_data = opaque ? encodePictureJpeg(*m_image, 90) : encodePicturePng(*m_image);
    m_loaded.store(true, std::memory_order_release);
    m_image.reset();
    return true;
}

uint32_t MediaBuffer::availableSize() const
{
    return isBufferLoaded() ? uint32_t(m_data.size()) : 0;
}

bool MediaBuffer::readBufferTo(void* dst, uint32_t size, uint32_t offset) const
{
    const uint64_t length = availableSize();
    if (offset > length || size > length - offset)
        return false;
    if (size > 0)
        std::memcpy(dst, m_data.data() + offset, size);
    return true;
}

bool MediaBufferSource::read(void* dst, uint32_t offset, uint32_t size)
{
    return m_buffer && m_buffer->readBufferTo(dst, size, offset);
}

bool MediaBufferSource::isLoaded()
{
    return m_buffer && m_buffer->isBufferLoaded();
}

uint32_t MediaBufferSource::availableSize()
{
    return m_buffer ? m_buffer->availableSize() : 0;
}

bool MediaBufferSource::load()
{
    return m_buffer && m_buffer->loadDataBuffer();
}

void MediaBufferSource::setImage(std::shared_ptr<const PickedImage> image)
{
    m_buffer = std::make_unique<MediaBuffer>(std::move(image));
}

} // namespace medialibrary
