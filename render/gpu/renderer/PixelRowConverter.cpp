// render/gpu/renderer/PixelRowConverter.cpp
#include "render/gpu/renderer/PixelRowConverter.h"

#include "render/gpu/renderer/TextureFormats.h"

#include <algorithm>
#include <cstring>

namespace {

// Converts spans of pixels between sixteen packed layouts and plain 4-byte R, G, B, A. A format
// number picks a row of a table holding one read function, one write function and the palette bit
// depth, and the converter object keeps that pair with the caller's pixel pointer. readRow and
// writeRow find the start of row y and hand over to the stored function, which applies x itself
// because a pixel may be smaller than a byte. Palette reads call back into the converter to look
// up colours. Nothing here checks x, y or count.
uint16_t load16(const uint8_t* p)
{
    uint16_t v;
    // Copied bytewise because a row may start at an odd address, where a direct 16-bit load is not
    // allowed. The value is in the machine's own byte order.
    std::memcpy(&v, p, 2);
    return v;
}

void store16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

// Each channel is cut to its low 8 bits, so callers must pass values of at most 255.
void put(uint8_t* out, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    out[0] = uint8_t(r);
    out[1] = uint8_t(g);
    out[2] = uint8_t(b);
    out[3] = uint8_t(a);
}

// 5 and 6 bits widen by repeating their top bits below them, so 0 and the
// largest value reach 0 and 255 and the steps between stay even (the
// driver widens texels of these types the same way).
uint32_t expand5(uint32_t v)
{
    // For example 16 becomes 128 | 4 = 132 and 31 becomes 248 | 7 = 255. Shifting the result right
    // by 3 gives the 5-bit value back, which is what the write functions do.
    return (v << 3) | (v >> 2);
}

uint32_t expand6(uint32_t v)
{
    return (v << 2) | (v >> 4);
}

// --- Reads ----------------------------------------------------------------------------------

void readPalette(const PixelRowConverter& self, const uint8_t* row, uint32_t x, uint8_t* out, uint32_t count)
{
    const uint32_t n = self.paletteBits();
    // Needs a depth of 1, 2, 4 or 8. The zero depth of the other formats would divide by zero
    // here, so only table rows with a depth may use this function.
    const uint32_t perByte = 8 / n;
    const uint32_t mask = (1u << n) - 1;
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        const uint32_t at = x + i;
        // The leftmost pixel sits in the highest bits of its byte. With 2 bits per pixel, pixel 5
        // lies in byte 5 * 2 / 8 = 1 at shift 2 * (4 - 1 - 1) = 4.
        const uint32_t shift = n * (perByte - 1 - at % perByte);
        self.paletteColour((row[size_t(at) * n / 8] >> shift) & mask, out);
    }
}

void read4444(const PixelRowConverter&, const uint8_t* row, uint32_t x, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        const uint32_t c = load16(row + size_t(x + i) * 2);
        // Multiplying by 17 repeats the four bits in both halves of the byte: 0xA becomes 170,
        // which is 0xAA, and 0xF becomes 255.
        put(out, (c >> 12) * 17, ((c >> 8) & 0xf) * 17, ((c >> 4) & 0xf) * 17, (c & 0xf) * 17);
    }
}

// R in bits 11-15, G 6-10, B 1-5, A bit 0: the layout GL gives the type
// these formats upload with.
void read5551(const PixelRowConverter&, const uint8_t* row, uint32_t x, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        const uint32_t c = load16(row + size_t(x + i) * 2);
        // The one alpha bit reads as opaque or clear.
        put(out, expand5(c >> 11), expand5((c >> 6) & 0x1f), expand5((c >> 1) & 0x1f), (c & 1) ? 255 : 0);
    }
}

// 0RRRRRGGGGGBBBBB.
void read555(const PixelRowConverter&, const uint8_t* row, uint32_t x, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        const uint32_t c = load16(row + size_t(x + i) * 2);
        put(out, expand5((c >> 10) & 0x1f), expand5((c >> 5) & 0x1f), expand5(c & 0x1f), 255);
    }
}

void read565(const PixelRowConverter&, const uint8_t* row, uint32_t x, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        const uint32_t c = load16(row + size_t(x + i) * 2);
        put(out, expand5(c >> 11), expand6((c >> 5) & 0x3f), expand5(c & 0x1f), 255);
    }
}

void read888(const PixelRowConverter&, const uint8_t* row, uint32_t x, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        const uint8_t* p = row + size_t(x + i) * 3;
        put(out, p[0], p[1], p[2], 255);
    }
}

template <bool kSwapped, bool kAlpha>
void read32(const PixelRowConverter&, const uint8_t* row, uint32_t x, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        const uint8_t* p = row + size_t(x + i) * 4;
        // kSwapped is for rows that hold blue first. Without kAlpha the fourth byte is ignored and
        // the pixel reads as opaque, whatever that byte contains.
        if (kSwapped)
            put(out, p[2], p[1], p[0], kAlpha ? p[3] : 255);
        else
            put(out, p[0], p[1], p[2], kAlpha ? p[3] : 255);
    }
}

void readAlpha(const PixelRowConverter&, const uint8_t* row, uint32_t x, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        const uint8_t a = row[x + i];
        // The value goes into all four channels, so the pixel reads as premultiplied white of that
        // alpha, and writeAlpha can take it back from the first channel.
        put(out, a, a, a, a);
    }
}

// --- Writes ---------------------------------------------------------------------------------

void writeNothing(uint8_t*, uint32_t, uint32_t, const uint8_t*, uint32_t)
{
}

void write4444(uint8_t* row, uint32_t x, uint32_t y, const uint8_t* in, uint32_t count)
{
    // Dithered in pieces on a copy: the caller's pixels stay as they were.
    uint8_t piece[kResampleChunkPixels * 4];
    // The piece buffer has a fixed size, so longer spans go through it in several rounds. A count
    // of 0 writes nothing.
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kResampleChunkPixels, count - done);
        std::memcpy(piece, in + size_t(done) * 4, size_t(n) * 4);
        // The position passed on is the pixel's place in the row, not in the piece, so that a
        // dither pattern that depends on position does not restart at each piece boundary.
        ditherRow(piece, x + done, y, n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = piece + size_t(i) * 4;
            // Only the top four bits of each channel are kept, so the dither must come before this
            // step.
            store16(row + size_t(x + done + i) * 2,
                uint16_t(((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) | ((p[2] >> 4) << 4) | (p[3] >> 4)));
        }
        done += n;
    }
}

void write5551(uint8_t* row, uint32_t x, uint32_t, const uint8_t* in, uint32_t count)
{
    // Alpha keeps only its top bit: 128 and above is stored as 1, 127 and below as 0. The colour
    // channels drop their low three bits.
    for (uint32_t i = 0; i < count; ++i, in += 4)
        store16(row + size_t(x + i) * 2,
            uint16_t(((in[0] >> 3) << 11) | ((in[1] >> 3) << 6) | ((in[2] >> 3) << 1) | (in[3] >> 7)));
}

void write555(uint8_t* row, uint32_t x, uint32_t, const uint8_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, in += 4)
        store16(row + size_t(x + i) * 2, uint16_t(((in[0] >> 3) << 10) | ((in[1] >> 3) << 5) | (in[2] >> 3)));
}

void write565(uint8_t* row, uint32_t x, uint32_t, const uint8_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, in += 4)
        store16(row + size_t(x + i) * 2, uint16_t(((in[0] >> 3) << 11) | ((in[1] >> 2) << 5) | (in[2] >> 3)));
}

void write888(uint8_t* row, uint32_t x, uint32_t, const uint8_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, in += 4)
        std::memcpy(row + size_t(x + i) * 3, in, 3);
}

// kAlpha false leaves the fourth byte untouched.
// (32-bit formats.)
template <bool kSwapped, bool kAlpha>
void write32(uint8_t* row, uint32_t x, uint32_t, const uint8_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, in += 4) {
        uint8_t* p = row + size_t(x + i) * 4;
        p[0] = kSwapped ? in[2] : in[0];
        p[1] = in[1];
        p[2] = kSwapped ? in[0] : in[2];
        if (kAlpha)
            p[3] = in[3];
    }
}

void writeAlpha(uint8_t* row, uint32_t x, uint32_t, const uint8_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, in += 4)
        row[x + i] = in[0];
}

// One table row: the two functions for a layout, and the bits per palette index, which is 0 for
// formats without a palette.
struct ConverterEntry {
    PixelRowConverter::ReadFn read;
    PixelRowConverter::WriteFn write;
    uint32_t paletteBits;
};

// Indexed directly by format number, so the order of the rows is part of the contract and a new
// format must go in at its own number. Formats that differ only in name share functions.
const ConverterEntry kConverters[kTextureFormatCount] = {
    { readPalette, writeNothing, 1 },
    { readPalette, writeNothing, 2 },
    { readPalette, writeNothing, 4 },
    { readPalette, writeNothing, 8 },
    { read4444, write4444, 0 },
    { read5551, write5551, 0 },
    { read5551, write5551, 0 },
    { read555, write555, 0 },
    { read565, write565, 0 },
    { read888, write888, 0 },
    { read32<true, false>, write32<true, false>, 0 },
    { read32<true, true>, write32<true, true>, 0 },
    { read32<true, true>, write32<true, true>, 0 },
    { read32<false, false>, write32<false, false>, 0 },
    { readAlpha, writeAlpha, 0 },
    { read32<false, true>, write32<false, true>, 0 },
};

} // namespace

// Keeps the pixel and palette pointers without copying, so both must outlive the converter. A null
// palette forces the entry count to 0, which makes each lookup take the out-of-range path instead
// of reading through null.
PixelRowConverter::PixelRowConverter(ReadFn read, WriteFn write, uint8_t* pixels, uint32_t rowBytes,
    uint32_t width, uint32_t height, const uint32_t* palette, uint32_t paletteCount, uint32_t paletteBits)
    : m_read(read)
    , m_write(write)
    , m_pixels(pixels)
    , m_rowBytes(rowBytes)
    , m_width(width)
    , m_height(height)
    , m_palette(palette)
    , m_paletteCount(palette ? paletteCount : 0)
    , m_paletteBits(paletteBits)
{
}

void PixelRowConverter::readRow(uint32_t x, uint32_t y, uint8_t* out, uint32_t count)
{
    // The row offset is computed in size_t so that large images do not overflow 32 bits.
    m_read(*this, m_pixels + size_t(y) * m_rowBytes, x, out, count);
}

void PixelRowConverter::writeRow(uint32_t x, uint32_t y, const uint8_t* in, uint32_t count)
{
    m_write(m_pixels + size_t(y) * m_rowBytes, x, y, in, count);
}

void PixelRowConverter::paletteColour(uint32_t index, uint8_t* out) const
{
    // Pixel data can hold indices beyond a short palette, so this check guards the array read for
    // each pixel.
    if (index >= m_paletteCount) {
        put(out, 0, 0, 0, 0);
        return;
    }
    const uint32_t c = m_palette[index];
    // The word 0x80FF4020 gives R 0xFF, G 0x40, B 0x20 and A 0x80.
    put(out, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, c >> 24);
}

std::unique_ptr<PixelRowConverter> makePixelRowConverter(int32_t format, uint8_t* pixels, uint32_t rowBytes,
    uint32_t width, uint32_t height, const uint32_t* palette, uint32_t paletteCount)
{
    // Negative numbers are refused too, as the format is used as a table index right after.
    if (format < 0 || format >= kTextureFormatCount)
        return nullptr;
    const ConverterEntry& e = kConverters[format];
    return std::make_unique<PixelRowConverter>(
        e.read, e.write, pixels, rowBytes, width, height, palette, paletteCount, e.paletteBits);
}
