// render/bitmap/codecs/JxrBitmapDecoder.h
//
// JxrBitmapDecoder: JPEG XR files (movie bitmaps whose data starts with
// the container's signature, loaded "image/jpegxr" files) decoded into
// premultiplied 32-bit bitmaps through the JPEG XR codec, one macroblock
// callback for the image plane and one for a separate alpha plane. It is
// the image decoders' external decoder of kind 4, registered at start-up
// (installJxrBitmapDecoder).
#pragma once

#include <cstdint>

class CorePlayer;
class SBitmapCore;

namespace jpegxr {
class JxrContainer;
class JxrCodecContext;
}

class JxrBitmapDecoder {
public:
    JxrBitmapDecoder(const uint8_t* bytes, uint32_t count, SBitmapCore* core, CorePlayer* player);
    ~JxrBitmapDecoder();
    JxrBitmapDecoder(const JxrBitmapDecoder&) = delete;
    JxrBitmapDecoder& operator=(const JxrBitmapDecoder&) = delete;

    // Parses the container: false unless it holds an image of a size a
    // bitmap may have. Records the size and the transparency.
    bool readHeader(bool* complete = nullptr);
    // Decodes into the bitmap; the pixels are unlocked on return.
    bool decode();

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    bool transparent() const { return m_transparent; }

private:
    static void onImageMacroblock(
        jpegxr::JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples);
    static void onAlphaMacroblock(
        jpegxr::JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples);
    template <typename Write> void forEachVisible(int32_t column, int32_t row, Write write);
    // The plane's bytes inside the file, or null.
    const uint8_t* planeAt(uint32_t offset, uint32_t count) const;
    uint32_t alphaPlaneByteCount(uint32_t offset) const;
    int32_t decodePlane(uint32_t offset, uint32_t count, bool alphaPlane);
    bool setUpPixels(jpegxr::JxrCodecContext* context);
    void unlock();

    const uint8_t* m_bytes;
    uint32_t m_count;
    SBitmapCore* m_core;
    CorePlayer* m_player;
    jpegxr::JxrContainer* m_container = nullptr;
    uint32_t m_width = 0, m_height = 0;
    int m_pixelFormat = 0;
    bool m_transparent = false;
    bool m_locked = false;
    // The plane being decoded: its margins, cut from the padded macroblocks.
    uint32_t m_marginTop = 0, m_marginLeft = 0;
    int m_channels = 0;
    bool m_codestreamAlpha = false;
};

// Registers the decoder for kind 4 with the image decoders.
void installJxrBitmapDecoder();
