// render/gpu/renderer/PixelRowConverter.h
//
// PixelRowConverter: a row accessor over pixels of one of the sixteen
// texture pixel formats, reading and writing 4-byte R, G, B, A pixels.
// The palette formats only read; the 16-bit expansions repeat a channel's
// top bits below it, so a value read and written back is unchanged.
//
// The caller keeps (x, y, count) inside width x height, and the pixel
// memory at least rowBytes x height bytes.
#pragma once

#include "render/gpu/renderer/RowServices.h"

#include <cstdint>
#include <memory>

class PixelRowConverter : public RowAccessor {
public:
    using ReadFn
        = void (*)(const PixelRowConverter&, const uint8_t* row, uint32_t x, uint8_t* out, uint32_t count);
    using WriteFn = void (*)(uint8_t* row, uint32_t x, uint32_t y, const uint8_t* in, uint32_t count);

    PixelRowConverter(ReadFn read, WriteFn write, uint8_t* pixels, uint32_t rowBytes, uint32_t width,
        uint32_t height, const uint32_t* palette, uint32_t paletteCount, uint32_t paletteBits);

    uint32_t width() const override { return m_width; }
    uint32_t height() const override { return m_height; }
    void readRow(uint32_t x, uint32_t y, uint8_t* out, uint32_t count) override;
    void writeRow(uint32_t x, uint32_t y, const uint8_t* in, uint32_t count) override;

    // Palette entry of index as R, G, B, A; an index past the palette (or
    // without one) is transparent black.
    void paletteColour(uint32_t index, uint8_t* out) const;
    uint32_t paletteBits() const { return m_paletteBits; }

private:
    ReadFn m_read;
    WriteFn m_write;
    uint8_t* m_pixels;
    uint32_t m_rowBytes;
    uint32_t m_width;
    uint32_t m_height;
    // Words 0xAARRGGBB (bytes B, G, R, A in memory).
    const uint32_t* m_palette;
    uint32_t m_paletteCount;
    uint32_t m_paletteBits;
};

// A converter of format index 0 to 15 over pixels (a source is only read,
// so its pixels may be the caller's constant memory); null above 15.
std::unique_ptr<PixelRowConverter> makePixelRowConverter(int32_t format, uint8_t* pixels, uint32_t rowBytes,
    uint32_t width, uint32_t height, const uint32_t* palette = nullptr, uint32_t paletteCount = 0);
