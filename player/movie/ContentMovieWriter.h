// player/movie/ContentMovieWriter.h
//
// ContentMovieWriter: the growable byte buffer in which the intake writes
// the small movies it makes of content that is no movie (an image, an MP3
// file or stream). Values are little-endian; bit fields go most significant
// bit first into a pending byte that flush writes out.
//
// Invariants:
//  1. bitPosition is 8 exactly when no partial byte is pending; every byte
//     write first needs the bits flushed (the writer does it itself).
//  2. Between beginTag and endTag the tag's header space (2 or 6 bytes) is
//     reserved at tagStart; endTag writes the header for the bytes after it.
//  3. Growth is checked in 64 bits: a buffer that would pass INT32_MAX bytes
//     sets failed() and drops the write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ContentMovieWriter {
public:
    void write8(uint8_t value);
    void write16(uint16_t value);
    void write32(uint32_t value);
    void writeBytes(const uint8_t* bytes, size_t count);
    void writeZeros(size_t count);
    void writeBits(uint32_t value, int width);
    void flushBits();

    // Field width max(15, 1 + bit length of the largest |coordinate|), as a
    // 5-bit count, then the four coordinates; flushed.
    void writeRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
    // A straight edge record, split in steps of at most 0x7FFF.
    void writeStraightEdge(int32_t delta, bool vertical);

    void beginTag(uint16_t code, bool longForm);
    void endTag();

    // The count of significant bits of value (0 for 0).
    static int bitLength(uint32_t value);
    // The buffer's growth for n more bytes (twice below 65537 bytes, else
    // 65536 more; at least 256; else exactly enough and 1024 more).
    static size_t grownCapacity(size_t capacity, size_t length, size_t n);

    const uint8_t* data() const { return m_bytes.data(); }
    size_t length() const { return m_length; }
    size_t capacity() const { return m_bytes.size(); }
    uint8_t* mutableData() { return m_bytes.data(); }
    bool failed() const { return m_failed; }
    // Patches a little-endian 32-bit value at offset (the file length).
    void patch32(size_t offset, uint32_t value);
    void patch16(size_t offset, uint16_t value);
    // Drops what was written (the capacity stays).
    void clear();

private:
    bool reserve(size_t n);

    std::vector<uint8_t> m_bytes;
    size_t m_length = 0;
    uint8_t m_pending = 0;
    int m_bitPosition = 8;
    uint16_t m_tagCode = 0;
    size_t m_tagStart = 0;
    bool m_tagLong = false;
    bool m_failed = false;
};

// The 7 bytes of a bitmap fill's matrix: scale 20 on both axes, one pixel
// per 20 twips.
extern const uint8_t kContentBitmapFillMatrix[7];
