// render/bitmap/codecs/GifDecoder.h
//
// GifDecoder: decodes the first image of a GIF file (87a or 89a) into an
// 8-bit palettised core (format 3) the size of the logical screen. The
// rest of the screen holds the background index; a graphic control
// extension before the image may name a transparent index, whose palette
// entry becomes transparent black. Animation is not supported: decoding
// stops after the first image.
//
// All LZW work happens in one buffer allocated with the decoder (prefix
// codes, suffix bytes, the output stack, the current sub-block); nothing
// is allocated per pixel or per string. Every truncation or table
// inconsistency is a false result; pixels written so far stay.
#pragma once

#include <cstdint>

class SBitmapCore;

class GifDecoder {
public:
    static constexpr int32_t kMaxCodes = 4096;

    // data stays owned by the caller and alive while the decoder is used.
    GifDecoder(const uint8_t* data, uint32_t size, SBitmapCore* core);
    virtual ~GifDecoder();
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;

    // Signature, logical screen descriptor and the global colour table.
    bool readHeader();
    // Walks the blocks to the first image and decodes it.
    bool decodeFirstImage();
    // A length byte and that many bytes into dest (255 at most); -1 when
    // the data ends first.
    int32_t readSubBlock(uint8_t* dest);

    uint16_t screenWidth() const { return m_screenWidth; }
    uint16_t screenHeight() const { return m_screenHeight; }
    int16_t transparentIndex() const { return m_transparentIndex; }

private:
    struct Work;
    // count words then 256 entries: the palette form of bitmap cores.
    bool readColourTable(uint32_t count, uint32_t* table);
    bool decodeImage(
        uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t* palette, bool interlaced);
    bool skipSubBlocks();
    // The next code of size bits: 1, 0 at a zero-length sub-block (the
    // data's end), -1 when the data ends inside a sub-block.
    int readCode(uint32_t size, uint32_t* code);

    uint32_t m_position = 0;
    uint32_t m_size;
    const uint8_t* m_data;
    SBitmapCore* m_core;
    Work* m_work;
    uint16_t m_screenWidth = 0;
    uint16_t m_screenHeight = 0;
    uint8_t m_background = 0;
    uint16_t m_globalCount = 0;
    int16_t m_transparentIndex = -1;
    uint32_t m_globalTable[1 + 256] = {};
};
