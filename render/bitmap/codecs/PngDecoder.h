// render/bitmap/codecs/PngDecoder.h
//
// PngDecoder: decodes a PNG image (a movie bitmap record's or a Loader's)
// into a premultiplied 32-bit core (format 5). Every chunk's CRC is
// checked; all colour types and depths of the format are accepted, with
// tRNS transparency (palette alpha or a colour key), a gAMA lookup table
// whose formula depends on the movie version, the five row filters and
// Adam7 interlacing. The IDAT data of all passes is inflated into one
// buffer sized exactly for the filtered rows, then converted in one sweep
// straight into the core's rows.
//
// Failures are false results: a malformed header fails readHeader; chunk
// errors, a palette image without PLTE and a data size beyond 31 bits fail
// decodeAll. A bad CRC or truncation after some IDAT data only ends the
// chunk walk: what was inflated is converted and the rest of the buffer
// converts as zero samples.
#pragma once

#include "render/bitmap/codecs/PngCrc.h"

#include <cstdint>

class CorePlayer;
class SBitmapCore;

class PngDecoder {
public:
    // data stays owned by the caller and alive while the decoder is used.
    PngDecoder(const uint8_t* data, uint32_t size, SBitmapCore* core, CorePlayer* player);
    virtual ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // The chunk at the position: its data length with the position at the
    // data and type set, or -1 for IEND, a CRC mismatch or truncation (the
    // data and its CRC must end before the end of the buffer).
    int32_t readChunk(uint32_t* type);
    bool readHeader();
    bool decodeAll();

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    // The size a header declared and readHeader refused as beyond the
    // player's bitmaps (0 otherwise).
    int32_t refusedWidth() const { return m_refusedWidth; }
    int32_t refusedHeight() const { return m_refusedHeight; }
    uint8_t colourType() const { return m_colourType; }
    uint8_t bitDepth() const { return m_bitDepth; }
    bool hasAlpha() const { return m_hasAlpha; }
    const uint32_t* gammaTable() const { return m_gamma; }

    static constexpr int kPasses = 8;

private:
    // Sets rowBytes, rows and bytesPerPixel of the current pass: false when
    // its data size does not fit 64-bit arithmetic's 31-bit limit.
    bool setUpPass();
    // The data size of the current pass (0 for an empty pass), or -1 when
    // it does not fit 31 bits.
    int64_t passDataSize();
    bool readPalette(const uint8_t* chunk, int32_t length);
    bool readGamma(const uint8_t* chunk, int32_t length);
    bool readTransparency(const uint8_t* chunk, int32_t length);
    // Unfilters and stores every row of every pass from buffer.
    void convertPasses(uint8_t* buffer, uint8_t* pixels, int32_t rowStride);
    void convertRow(const uint8_t* row, uint32_t y, uint8_t* pixels, int32_t rowStride);
    // The stored word of a decoded pixel: colour key, gamma, then
    // premultiplication.
    uint32_t finishPixel(uint32_t argb) const;

    SBitmapCore* m_core;
    CorePlayer* m_player;
    uint32_t m_position = 0;
    uint32_t m_size;
    const uint8_t* m_data;
    uint32_t m_colourKey = 0;
    uint32_t m_pass = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_refusedWidth = 0;
    int32_t m_refusedHeight = 0;
    uint8_t m_colourType = 0;
    uint8_t m_bitDepth = 0;
    uint32_t m_rowBytes = 0;
    uint32_t m_rows = 0;
    uint32_t m_bytesPerPixel = 1;
    uint32_t m_palette[256] = {};
    uint32_t m_gamma[256] = {};
    uint32_t m_crcTable[kCrcTableEntries];
    bool m_hasAlpha = false;
    const uint8_t* m_header = nullptr;
};
