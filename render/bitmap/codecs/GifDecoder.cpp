// render/bitmap/codecs/GifDecoder.cpp
#include "render/bitmap/codecs/GifDecoder.h"

#include "render/bitmap/codecs/CoreWriteLock.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cstdlib>
#include <cstring>

struct GifDecoder::Work {
    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t stack[kMaxCodes];
    uint8_t block[255];
    uint16_t blockPosition;
    uint16_t blockLength;
    // Bits taken from the sub-blocks and not yet used, least significant
    // first.
    uint32_t bits;
    uint32_t bitCount;
};

namespace {

uint32_t readLE16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Interlaced rows: passes 1 to 4 start at rows 0, 4, 2, 1 and step 8, 8,
// 4, 2. Rows after the last pass step by 1 (and fall outside the image).
constexpr uint32_t kPassStart[] = { 0, 0, 4, 2, 1 };
constexpr uint32_t kPassStep[] = { 1, 8, 8, 4, 2 };

} // namespace

GifDecoder::GifDecoder(const uint8_t* data, uint32_t size, SBitmapCore* core)
    : m_size(data ? size : 0)
    , m_data(data)
    , m_core(core)
    , m_work(static_cast<Work*>(std::calloc(1, sizeof(Work))))
{
}

GifDecoder::~GifDecoder()
{
    std::free(m_work);
}

bool GifDecoder::readColourTable(uint32_t count, uint32_t* table)
{
    if (uint64_t(m_position) + 3 * uint64_t(count) > m_size)
        return false;
    table[0] = count;
    for (uint32_t j = 0; j < 256; ++j) {
        const uint8_t* rgb = m_data + m_position + 3 * j;
        table[1 + j] = j < count ? 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2] : 0;
    }
    m_position += 3 * count;
    return true;
}

bool GifDecoder::readHeader()
{
    if (m_size < 13 || (std::memcmp(m_data, "GIF87a", 6) != 0 && std::memcmp(m_data, "GIF89a", 6) != 0))
        return false;
    m_screenWidth = uint16_t(readLE16(m_data + 6));
    m_screenHeight = uint16_t(readLE16(m_data + 8));
    const uint8_t flags = m_data[10];
    m_background = m_data[11];
    m_position = 13;
    m_globalCount = uint16_t(2u << (flags & 7));
    // Without a global table the entries stay transparent black; the count
    // still limits the indices stored.
    m_globalTable[0] = m_globalCount;
    if (flags & 0x80)
        return readColourTable(m_globalCount, m_globalTable);
    return true;
}

int32_t GifDecoder::readSubBlock(uint8_t* dest)
{
    if (m_position >= m_size)
        return -1;
    const uint32_t length = m_data[m_position];
    if (m_size - m_position - 1 < length)
        return -1;
    std::memcpy(dest, m_data + m_position + 1, length);
    m_position += 1 + length;
    return int32_t(length);
}

bool GifDecoder::skipSubBlocks()
{
    for (;;) {
        const int32_t length = readSubBlock(m_work->block);
        if (length < 0)
            return false;
        if (length == 0)
            return true;
    }
}

bool GifDecoder::decodeFirstImage()
{
    if (!m_work)
        return false;
    for (;;) {
        // 1. Read the next block's introducer.
        if (m_position >= m_size)
            return false;
        const uint8_t introducer = m_data[m_position++];
        if (introducer == 0x21) {
            // 2. An extension: take the transparent index from a control block, skip the rest.
            if (m_position >= m_size)
                return false;
            const uint8_t label = m_data[m_position++];
            if (label == 0xF9) {
                if (readSubBlock(m_work->block) != 4)
                    return false;
                if (m_work->block[0] & 1)
                    m_transparentIndex = m_work->block[3];
            }
            if (!skipSubBlocks())
                return false;
            continue;
        }
        if (introducer != 0x2C || m_size - m_position < 9)
            return false;
        // 3. An image: read its descriptor and any local colour table.
        const uint8_t* descriptor = m_data + m_position;
        const uint32_t left = readLE16(descriptor);
        const uint32_t top = readLE16(descriptor + 2);
        const uint32_t width = readLE16(descriptor + 4);
        const uint32_t height = readLE16(descriptor + 6);
        const uint8_t flags = descriptor[8];
        m_position += 9;
        uint32_t localTable[1 + 256];
        uint32_t* palette = m_globalTable;
        if (flags & 0x80) {
            if (!readColourTable(2u << (flags & 7), localTable))
                return false;
            palette = localTable;
        }
        return decodeImage(left, top, width, height, palette, (flags & 0x40) != 0);
    }
}

int GifDecoder::readCode(uint32_t size, uint32_t* code)
{
    Work& w = *m_work;
    while (w.bitCount < size) {
        if (w.blockPosition == w.blockLength) {
            const int32_t length = readSubBlock(w.block);
            if (length < 0)
                return -1;
            if (length == 0)
                return 0;
            w.blockLength = uint16_t(length);
            w.blockPosition = 0;
        }
        w.bits |= uint32_t(w.block[w.blockPosition++]) << w.bitCount;
        w.bitCount += 8;
    }
    *code = w.bits & ((1u << size) - 1);
    w.bits >>= size;
    w.bitCount -= size;
    return 1;
}

bool GifDecoder::decodeImage(
    uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t* palette, bool interlaced)
{
    // 1. Bits made here belong to this screen; bits already there are
    // reused only when they are an 8-bit image of the screen's size, so no
    // row is written past them.
    if (!m_core->hasBits()) {
        if (m_transparentIndex >= 0)
            palette[1 + m_transparentIndex] = 0;
        m_core->setup(SBitmapCore::kFormat8, m_screenWidth, m_screenHeight, palette, false, false);
        m_core->setTransparent(m_transparentIndex >= 0);
        if (!m_core->hasBits())
            return false;
    } else if (m_core->format() != SBitmapCore::kFormat8 || m_core->getWidth() != m_screenWidth
        || m_core->getHeight() != m_screenHeight) {
        return false;
    }
    // 2. The core unlocks whenever the decode ends.
    CoreWriteLock lock(m_core);
    uint8_t* pixels = m_core->getPixelBuffer();
    if (!pixels)
        return false;
    const int32_t rowBytes = m_core->rowBytes();
    for (uint32_t y = 0; y < m_screenHeight; ++y)
        std::memset(pixels + int64_t(y) * rowBytes, m_background, m_screenWidth);
    // 3. Code sizes stay within 12 bits only for a minimum size of at most
    // 11; a larger one would index past the tables.
    if (m_position >= m_size)
        return false;
    const uint32_t minimum = m_data[m_position++];
    if (minimum > 11)
        return false;
    Work& w = *m_work;
    w.blockPosition = w.blockLength = 0;
    w.bits = w.bitCount = 0;
    const uint32_t clear = 1u << minimum;
    const uint32_t end = clear + 1;
    uint32_t next = clear + 2;
    uint32_t codeSize = minimum + 1;
    uint32_t previous = clear;
    const uint8_t mask = uint8_t(palette[0] - 1);
    uint32_t column = 0, row = 0, pass = interlaced ? 1 : 0;
    for (;;) {
        // 4. Read the next code; the data's end stops the image.
        uint32_t code;
        const int got = readCode(codeSize, &code);
        if (got <= 0)
            return got == 0;
        // 5. A clear code resets the table and code size.
        if (code == clear) {
            next = clear + 2;
            codeSize = minimum + 1;
            previous = clear;
            continue;
        }
        // 6. The end code finishes the image.
        if (code == end)
            return skipSubBlocks();
        // 7. The string goes onto the stack last byte first.
        uint32_t depth = 0;
        uint32_t unwind = code;
        if (code >= next) {
            // The code being defined: the previous string and its first
            // byte, which is set once the previous string is unwound.
            w.stack[depth++] = 0;
            unwind = previous;
        }
        while (unwind >= clear) {
            if (unwind >= uint32_t(kMaxCodes) || depth >= uint32_t(kMaxCodes))
                return false;
            w.stack[depth++] = w.suffix[unwind];
            unwind = w.prefix[unwind];
        }
        if (depth >= uint32_t(kMaxCodes))
            return false;
        w.stack[depth++] = uint8_t(unwind);
        const uint8_t first = uint8_t(unwind);
        if (code >= next)
            w.stack[0] = first;
        // 8. Add the new table entry, widening the codes when the table fills.
        if (previous != clear) {
            if (next > uint32_t(kMaxCodes - 1))
                return false;
            w.prefix[next] = uint16_t(previous);
            w.suffix[next] = first;
            ++next;
            if (next >= (1u << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
        // 9. Positions are 16-bit sums, as the descriptor's fields are.
        while (depth > 0) {
            const uint8_t value = w.stack[--depth];
            const uint16_t x = uint16_t(left + column);
            const uint16_t y = uint16_t(top + row);
            if (x < m_screenWidth && y < m_screenHeight)
                pixels[int64_t(y) * rowBytes + x] = uint8_t(value & mask);
            if (++column >= width) {
                column = 0;
                row += kPassStep[pass];
                // A pass whose start lies below a short image is empty.
                while (pass >= 1 && row >= height) {
                    if (++pass > 4) {
                        pass = 0;
                        row = height;
                        break;
                    }
                    row = kPassStart[pass];
                }
            }
        }
    }
}
