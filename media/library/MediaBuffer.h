// media/library/MediaBuffer.h
//
// MediaBuffer: a picked picture until it is encoded, then its encoded
// bytes. The first load encodes it once (JPEG at quality 0.9 for a picture
// without alpha, PNG for one with alpha) and lets the picture go; later
// loads answer at once. The buffer has no lock of its own: it is loaded on
// one thread, and its readers take the loaded flag, set after the bytes,
// as the sign that the bytes stand.
//
// MediaBufferSource: what an input media stream loads and reads through;
// it owns at most one buffer, and answers false or 0 without one.
#pragma once

#include "media/library/PickedImage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace medialibrary {

// The picture's pixels encoded; empty when the codec produced nothing.
std::vector<uint8_t> encodePictureJpeg(const PickedImage& image, int32_t quality);
std::vector<uint8_t> encodePicturePng(const PickedImage& image);
// A JPEG file's pixels as an opaque picture shown Up; null for bytes that
// do not decode or a picture above kMaxDecodedPixels.
constexpr uint64_t kMaxDecodedPixels = uint64_t(1) << 26;
std::shared_ptr<PickedImage> decodePictureJpeg(const uint8_t* bytes, size_t length);

class MediaBuffer {
public:
    explicit MediaBuffer(std::shared_ptr<const PickedImage> image = nullptr);

    // True once the bytes stand (also when encoding produced none); false
    // without a picture.
    bool loadDataBuffer();
    uint32_t availableSize() const;
    bool isBufferLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    // size bytes from offset into dst when they lie inside the data;
    // otherwise false and nothing copied.
    bool readBufferTo(void* dst, uint32_t size, uint32_t offset) const;
    // The picture is held until it has been encoded.
    bool holdsImage() const { return m_image != nullptr; }
    const std::vector<uint8_t>& data() const { return m_data; }

private:
    std::shared_ptr<const PickedImage> m_image;
    std::vector<uint8_t> m_data;
    std::atomic<bool> m_loaded { false };
};

class MediaBufferSource {
public:
    MediaBufferSource() = default;
    virtual ~MediaBufferSource() = default;
    MediaBufferSource(const MediaBufferSource&) = delete;
    MediaBufferSource& operator=(const MediaBufferSource&) = delete;

    virtual bool read(void* dst, uint32_t offset, uint32_t size);
    virtual bool isLoaded();
    virtual uint32_t availableSize();
    virtual bool load();
    // Replaces the buffer by a new one over image.
    void setImage(std::shared_ptr<const PickedImage> image);
    MediaBuffer* buffer() const { return m_buffer.get(); }

private:
    std::unique_ptr<MediaBuffer> m_buffer;
};

} // namespace medialibrary
