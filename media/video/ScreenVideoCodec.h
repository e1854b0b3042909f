// media/video/ScreenVideoCodec.h
//
// ScreenVideoCodec: the block grid of screen video (versions 1 and 2) and
// the decoding of its frames. A picture is a grid of rectangular blocks,
// grid row 0 the bottom band; a frame carries, block by block, nothing (the
// block keeps its pixels) or the block's new pixels, deflated. Version 2
// adds a palette, colour-coded pixels, a decompressor primed with the
// block's previous pixels, and difference rows.
//
// Blocks store their pixels bottom row first, 3 bytes a pixel (blue, green,
// red). The decompress operation is the holder's: the frame source's is
// zlib's uncompress, the stream player brings its own.
#pragma once

#include "media/video/PixelTarget.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ScreenVideoBlock {
    // Decoded pixels; its size is the block's decompressed capacity once
    // it has been decoded into.
    std::vector<uint8_t> pixels;
    int32_t pixelBytes = 0;
    // The pixels of the block's last plainly decoded frame (version 2),
    // which priming and difference rows start from.
    std::vector<uint8_t> previous;
    int32_t previousBytes = 0;
    // The colour codes of the last colour-coded frame.
    std::vector<uint8_t> colourCodes;
    int32_t colourCodeBytes = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    // Where the block sits in a whole-image buffer (the stream player's).
    int32_t imageOffset = 0;
    int32_t imageStride = 0;
    uint8_t flags = 0;
    uint8_t differenceStart = 0;
    uint8_t differenceHeight = 0;
    bool decodedThisPass = false;
};

// a / b rounded up, with a % b in remainder (b > 0).
int32_t ceilDiv(int32_t a, int32_t b, int32_t* remainder);

class ScreenVideoCodec {
public:
    static constexpr int32_t kVersion1 = 3;
    static constexpr int32_t kVersion2 = 6;
    static constexpr int32_t kPaletteColours = 128;

    ScreenVideoCodec() = default;
    virtual ~ScreenVideoCodec();
    ScreenVideoCodec(const ScreenVideoCodec&) = delete;
    ScreenVideoCodec& operator=(const ScreenVideoCodec&) = delete;

    // Source into destination (at most *destinationLength bytes; the bytes
    // written on success). The base decompresses nothing.
    virtual bool decompress(
        uint8_t* destination, int32_t* destinationLength, const uint8_t* source, int32_t sourceLength);

    // Sets the grid up for the image and block sizes; unchanged sizes keep
    // the grid and its pixels. False when no grid could be made.
    bool configure(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight);
    // One frame from its first (video) byte: the bytes consumed, or -1 for
    // a damaged frame. Blocks decoded before the damage keep their pixels.
    int32_t decodeFrame(const uint8_t* bytes, int32_t length, int32_t version);
    ScreenVideoBlock* blockAt(int32_t row, int32_t column) const;
    // Every block into a 32-bit target (B, G, R, 255), top row first; a
    // block that never got pixels paints opaque black.
    void paintInto(const PixelTarget& target) const;

    int32_t imageWidth() const { return m_imageWidth; }
    int32_t imageHeight() const { return m_imageHeight; }
    int32_t blocksPerRow() const { return m_blocksPerRow; }
    int32_t blockRows() const { return m_blockRows; }
    int32_t blockWidth() const { return m_blockWidth; }
    int32_t blockHeight() const { return m_blockHeight; }
    // 0x00RRGGBB.
    uint32_t paletteEntry(int32_t index) const;
    static uint32_t defaultPaletteEntry(int32_t index);

private:
    int32_t blockPass(const uint8_t* data, int32_t length, int32_t version);
    bool decodeBlockVersion2(ScreenVideoBlock& block, const uint8_t* data, int32_t length);
    bool decodePrimedOrDifference(ScreenVideoBlock& block, const uint8_t* data, int32_t length);
    // Colour codes into buffer (capacity bytes); the bytes written, or -1
    // when the block's colour depth does not take codes.
    int32_t expandColourCodes(const ScreenVideoBlock& block, const uint8_t* codes, int32_t count,
        uint8_t* buffer, int32_t capacity) const;
    int32_t blockCapacity() const;
    void ensureVersion2State();
    void clearPassMarks();
    void freeGrid();

    // 15-bit colours as 0x00RRGGBB, made on first version-2 frame.
    std::unique_ptr<uint32_t[]> m_colourTable;
    std::unique_ptr<uint32_t[]> m_palette;
    std::vector<uint8_t> m_scratch;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
    int32_t m_blocksPerRow = 0;
    int32_t m_blockRows = 0;
    int32_t m_blockWidth = 64;
    int32_t m_blockHeight = 64;
    // Row-major from grid row 0.
    std::vector<std::unique_ptr<ScreenVideoBlock>> m_grid;
};

// The header of a screen-video frame (bytes 1 to 4).
struct ScreenVideoHeader {
    int32_t blockWidth = 0;
    int32_t imageWidth = 0;
    int32_t blockHeight = 0;
    int32_t imageHeight = 0;
};
// False for a frame shorter than 5 bytes.
bool readScreenVideoHeader(const uint8_t* bytes, int32_t length, ScreenVideoHeader* out);
