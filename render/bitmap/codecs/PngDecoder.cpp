// render/bitmap/codecs/PngDecoder.cpp
#include "render/bitmap/codecs/PngDecoder.h"

#include "player/core/CorePlayer.h"
#include "render/bitmap/codecs/CoreWriteLock.h"
#include "render/bitmap/codecs/PngFormat.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kPLTE = pngChunkType("PLTE");
constexpr uint32_t kGAMA = pngChunkType("gAMA");
constexpr uint32_t kTRNS = pngChunkType("tRNS");

enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// Adam7, indexed by pass; pass 0 is a non-interlaced image.
constexpr uint32_t kColumnStep[PngDecoder::kPasses] = { 1, 8, 8, 4, 4, 2, 2, 1 };
constexpr uint32_t kColumnStart[PngDecoder::kPasses] = { 0, 0, 4, 0, 2, 0, 1, 0 };
constexpr uint32_t kRowStep[PngDecoder::kPasses] = { 1, 8, 8, 8, 4, 4, 2, 2 };
constexpr uint32_t kRowStart[PngDecoder::kPasses] = { 0, 0, 0, 4, 0, 2, 0, 1 };

// The largest data buffer: offsets into it stay int32.
constexpr int64_t kMaxDataSize = 0x7FFFFFFF;

uint32_t readBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t readBE16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

// Samples per byte factor: bytes of one pixel per sample byte.
uint32_t samplesPerPixel(uint8_t colourType)
{
    switch (colourType) {
    case kRgba:
        return 4;
    case kGreyAlpha:
        return 2;
    case kRgb:
        return 3;
    default:
        return 1;
    }
}

bool depthAllowed(uint8_t colourType, uint8_t depth)
{
    switch (colourType) {
    case kGrey:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgba:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// The 8-bit level of a sub-byte grey sample.
uint32_t scaleGrey(uint32_t sample, uint8_t depth)
{
    switch (depth) {
    case 1:
        return sample * 255;
    case 2:
        return sample * 0x55;
    case 4:
        return sample * 17;
    default:
        return sample;
    }
}

// Undoes one row's filter in place; previous is the unfiltered row above
// in the same pass, or null for its first row.
void unfilterRow(
    uint8_t filter, uint8_t* row, const uint8_t* previous, uint32_t length, uint32_t bytesPerPixel)
{
    switch (filter) {
    case 1:
        for (uint32_t i = bytesPerPixel; i < length; ++i)
            row[i] = uint8_t(row[i] + row[i - bytesPerPixel]);
        break;
    case 2:
        if (previous)
            for (uint32_t i = 0; i < length; ++i)
                row[i] = uint8_t(row[i] + previous[i]);
        break;
    case 3:
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
            const uint32_t above = previous ? previous[i] : 0;
            row[i] = uint8_t(row[i] + ((left + above) >> 1));
        }
        break;
    case 4:
        for (uint32_t i = 0; i < length; ++i) {
            const int left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
            const int above = previous ? previous[i] : 0;
            const int upperLeft = previous && i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
            row[i] = uint8_t(row[i] + pngPaeth(left, above, upperLeft));
        }
        break;
    default:
        // None, and unknown filter types, leave the bytes as they are.
        break;
    }
}

// The inflate stream and the data buffer of one decode, released on every
// way out.
struct InflateState {
    z_stream stream {};
    bool started = false;
    uint8_t* buffer = nullptr;

    ~InflateState()
    {
        if (started)
            inflateEnd(&stream);
        std::free(buffer);
    }
};

} // namespace

PngDecoder::PngDecoder(const uint8_t* data, uint32_t size, SBitmapCore* core, CorePlayer* player)
    : m_core(core)
    , m_player(player)
    , m_size(data ? size : 0)
    , m_data(data)
{
    buildCrcTable(m_crcTable);
}

PngDecoder::~PngDecoder() = default;

int32_t PngDecoder::readChunk(uint32_t* type)
{
    if (m_size - m_position < 9)
        return -1;
    const uint8_t* chunk = m_data + m_position;
    const uint32_t length = readBE32(chunk);
    // Data and CRC end strictly before the end of the buffer; 64 bits so a
    // huge length cannot wrap.
    if (length > 0x7FFFFFFF || uint64_t(m_position) + 12 + length >= m_size)
        return -1;
    *type = readBE32(chunk + 4);
    const uint32_t crc = crcUpdate(m_crcTable, 0xFFFFFFFFu, chunk + 4, 4 + size_t(length)) ^ 0xFFFFFFFFu;
    if (crc != readBE32(chunk + 8 + length) || *type == kPngIEND)
        return -1;
    m_position += 8;
    return int32_t(length);
}

bool PngDecoder::readHeader()
{
    // 1. Check the signature.
    if (m_size < 9 || std::memcmp(m_data, kPngSignature, sizeof kPngSignature) != 0)
        return false;
    m_position = sizeof kPngSignature;
    // 2. The header chunk must come first.
    uint32_t type = 0;
    if (readChunk(&type) != 13 || type != kPngIHDR)
        return false;
    m_header = m_data + m_position;
    // 3. Sizes are signed 32-bit values of at least 1.
    const int32_t width = int32_t(readBE32(m_header));
    const int32_t height = int32_t(readBE32(m_header + 4));
    if (width < 1 || height < 1)
        return false;
    if (!CorePlayer::isBitmapSizeAllowed(width, height, m_player->currentQMVVersion())) {
        m_refusedWidth = width;
        m_refusedHeight = height;
        return false;
    }
    m_width = width;
    m_height = height;
    // 4. Bit depth and colour type must go together.
    m_bitDepth = m_header[8];
    m_colourType = m_header[9];
    if (!depthAllowed(m_colourType, m_bitDepth))
        return false;
    m_hasAlpha = m_colourType == kGreyAlpha || m_colourType == kRgba;
    // 5. Only the one compression and filter method; interlace is none or one.
    if (m_header[10] != 0 || m_header[11] != 0 || m_header[12] > 1)
        return false;
    m_pass = m_header[12];
    // 6. A tRNS chunk anywhere gives the image alpha.
    m_position += 13 + 4;
    const uint32_t afterHeader = m_position;
    int32_t length;
    while ((length = readChunk(&type)) >= 0) {
        if (type == kTRNS)
            m_hasAlpha = true;
        m_position += uint32_t(length) + 4;
    }
    m_position = afterHeader;
    return true;
}

bool PngDecoder::setUpPass()
{
    const uint32_t bytesPerSample = (m_bitDepth + 7u) / 8u;
    const uint32_t factor = samplesPerPixel(m_colourType);
    const int64_t columns = int64_t(m_width) - kColumnStart[m_pass];
    const int64_t lines = int64_t(m_height) - kRowStart[m_pass];
    const int64_t samples = columns > 0 ? (columns + kColumnStep[m_pass] - 1) / kColumnStep[m_pass] : 0;
    const int64_t rows = lines > 0 ? (lines + kRowStep[m_pass] - 1) / kRowStep[m_pass] : 0;
    const int64_t rowBytes = (int64_t(m_bitDepth) * samples + 7) / 8 * factor;
    m_bytesPerPixel = bytesPerSample * factor;
    if (rows == 0 || rowBytes == 0) {
        m_rowBytes = 0;
        m_rows = 0;
        return true;
    }
    // With the filter byte; a row beyond 31 bits cannot be buffered.
    if (rowBytes + 1 > kMaxDataSize)
        return false;
    m_rowBytes = uint32_t(rowBytes + 1);
    m_rows = uint32_t(rows);
    return true;
}

int64_t PngDecoder::passDataSize()
{
    if (!setUpPass())
        return -1;
    const int64_t size = int64_t(m_rowBytes) * m_rows;
    return size <= kMaxDataSize ? size : -1;
}

bool PngDecoder::readPalette(const uint8_t* chunk, int32_t length)
{
    if (length > 768 || length % 3 != 0)
        return false;
    const int32_t count = length / 3;
    for (int32_t j = 0; j < 256; ++j) {
        const uint8_t* rgb = chunk + 3 * j;
        m_palette[j] = j < count ? 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2] : 0;
    }
    return true;
}

bool PngDecoder::readGamma(const uint8_t* chunk, int32_t length)
{
    if (length != 4)
        return false;
    const double g = readBE32(chunk) / 100000.0;
    const double p = 1.0 / (g * 2.2);
    // Every entry is 255 x a power of a base in [0, 1] with a positive
    // (possibly infinite) exponent, so it lies in 0..255 and the cast is
    // exact truncation.
    if (m_player->currentQMVVersion() > 12) {
        const double exponent = std::fabs(p - 1.0) < 0.05 ? 1.0 : p;
        for (int j = 0; j < 256; ++j)
            m_gamma[j] = uint32_t(255.0 * std::pow(j / 255.0, exponent));
    } else {
        for (int j = 0; j < 256; ++j)
            m_gamma[j] = uint32_t(255.0 * std::pow(j / 256.0, p));
    }
    return true;
}

bool PngDecoder::readTransparency(const uint8_t* chunk, int32_t length)
{
    switch (m_colourType) {
    case kPalette:
        if (length > 256)
            return false;
        for (int32_t j = 0; j < length; ++j)
            m_palette[j] = (m_palette[j] & 0x00FFFFFFu) | uint32_t(chunk[j]) << 24;
        return true;
    case kRgb: {
        if (length != 6)
            return false;
        // High bytes of 16-bit samples, low bytes of 8-bit ones.
        const int byte = m_bitDepth == 16 ? 0 : 1;
        m_colourKey
            = 0xFF000000u | uint32_t(chunk[byte]) << 16 | uint32_t(chunk[2 + byte]) << 8 | chunk[4 + byte];
        return true;
    }
    case kGrey: {
        if (length != 2)
            return false;
        const uint32_t v = readBE16(chunk);
        // A key beyond the depth's range matches no sample: no key.
        const uint32_t level = m_bitDepth == 16 ? v >> 8 : scaleGrey(v, m_bitDepth);
        if (m_bitDepth != 16 && v >= (1u << m_bitDepth))
            return true;
        m_colourKey = 0xFF000000u | level * 0x010101u;
        return true;
    }
    default:
        return true;
    }
}

bool PngDecoder::decodeAll()
{
    // 1. The data of every pass, in 64 bits: a size beyond 31 bits fails
    // the decode (it cannot be one buffer).
    const uint32_t firstPass = m_pass == 0 ? 0 : 1;
    const uint32_t lastPass = m_pass == 0 ? 0 : 7;
    int64_t total = 0;
    for (m_pass = firstPass; m_pass <= lastPass; ++m_pass) {
        const int64_t size = passDataSize();
        if (size < 0)
            return false;
        total += size;
        if (total > kMaxDataSize)
            return false;
    }
    m_pass = firstPass;
    if (total == 0)
        return false;
    InflateState state;
    state.buffer = static_cast<uint8_t*>(std::calloc(size_t(total), 1));
    if (!state.buffer)
        return false;
    // 2. Walk the chunks, inflating the image data and reading the palette.
    bool sawData = false;
    bool sawPalette = false;
    uint32_t type = 0;
    int32_t length;
    while ((length = readChunk(&type)) >= 0) {
        const uint8_t* chunk = m_data + m_position;
        switch (type) {
        case kPngIDAT: {
            if (!state.started) {
                if (inflateInit_(&state.stream, ZLIB_VERSION, int(sizeof(z_stream))) != Z_OK)
                    return false;
                state.started = true;
            }
            sawData = true;
            const uint32_t produced = uint32_t(state.stream.total_out);
            state.stream.next_in = const_cast<Bytef*>(chunk);
            state.stream.avail_in = uInt(length);
            state.stream.next_out = state.buffer + produced;
            state.stream.avail_out = uInt(total - produced);
            const int result = inflate(&state.stream, Z_SYNC_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                return false;
            break;
        }
        case kPLTE:
            if (!readPalette(chunk, length))
                return false;
            sawPalette = true;
            break;
        case kGAMA:
            if (!readGamma(chunk, length))
                return false;
            break;
        case kTRNS:
            if (!readTransparency(chunk, length))
                return false;
            break;
        default:
            break;
        }
        m_position += uint32_t(length) + 4;
    }
    // 3. No data is an empty image; a palette image needs its palette.
    if (!sawData)
        return true;
    if (m_colourType == kPalette && !sawPalette)
        return false;
    // 4. Set up 32-bit bits, unless the core already has pixels.
    if (m_core->isSurfaceBacked() || m_core->hasBits())
        return true;
    m_core->setup(SBitmapCore::kFormat32, m_width, m_height, nullptr, false, false);
    m_core->setTransparent(m_hasAlpha);
    if (!m_core->hasBits())
        return true;
    // 5. to 7. Convert the decoded passes into the pixels.
    CoreWriteLock lock(m_core);
    if (uint8_t* pixels = m_core->getPixelBuffer())
        convertPasses(state.buffer, pixels, m_core->rowBytes());
    return true;
}

void PngDecoder::convertPasses(uint8_t* buffer, uint8_t* pixels, int32_t rowStride)
{
    const uint32_t firstPass = m_pass;
    const uint32_t lastPass = m_pass == 0 ? 0 : 7;
    uint8_t* row = buffer;
    for (m_pass = firstPass; m_pass <= lastPass; ++m_pass) {
        setUpPass();
        const uint32_t length = m_rowBytes ? m_rowBytes - 1 : 0;
        for (uint32_t y = 0; y < m_rows; ++y, row += m_rowBytes) {
            const uint8_t* previous = y > 0 ? row - m_rowBytes + 1 : nullptr;
            unfilterRow(row[0], row + 1, previous, length, m_bytesPerPixel);
            convertRow(row + 1, y, pixels, rowStride);
        }
    }
    m_pass = firstPass;
}

void PngDecoder::convertRow(const uint8_t* row, uint32_t y, uint8_t* pixels, int32_t rowStride)
{
    // Pass geometry keeps every sample's position inside the image; the
    // checks guard the invariant.
    const uint64_t line = kRowStart[m_pass] + uint64_t(y) * kRowStep[m_pass];
    if (line >= uint64_t(m_height))
        return;
    const int64_t columns = int64_t(m_width) - kColumnStart[m_pass];
    const uint32_t samples = uint32_t((columns + kColumnStep[m_pass] - 1) / kColumnStep[m_pass]);
    uint8_t* out = pixels + int64_t(line) * rowStride + uint64_t(kColumnStart[m_pass]) * 4;
    const uint64_t outStep = uint64_t(kColumnStep[m_pass]) * 4;
    const uint32_t depth = m_bitDepth;
    // Byte step between samples of 8 and 16 bits; 16-bit samples keep
    // their high (first) byte.
    const uint32_t step = depth == 16 ? 2 : 1;
    // Colour rows of 8 bits without a colour key or gamma, the common
    // case: finishPixel's premultiplication written out in the loop.
    if (depth == 8 && m_colourKey == 0 && m_gamma[255] == 0
        && (m_colourType == kRgb || m_colourType == kRgba)) {
        if (m_colourType == kRgb) {
            for (uint32_t x = 0; x < samples; ++x, row += 3) {
                const uint32_t value = 0xFF000000u | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
                std::memcpy(out + x * outStep, &value, 4);
            }
            return;
        }
        for (uint32_t x = 0; x < samples; ++x, row += 4) {
            const uint32_t alpha = row[3];
            uint32_t value = alpha << 24 | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
            if (alpha == 0)
                value = 0;
            else if (alpha != 255)
                value = alpha << 24 | ((row[0] * alpha) >> 8) << 16 | ((row[1] * alpha) >> 8) << 8
                    | ((row[2] * alpha) >> 8);
            std::memcpy(out + x * outStep, &value, 4);
        }
        return;
    }
    // One loop per colour type: fetch(x) is sample x's ARGB word.
    auto storeAll = [&](auto fetch) {
        for (uint32_t x = 0; x < samples; ++x) {
            const uint32_t value = finishPixel(fetch(x));
            std::memcpy(out + x * outStep, &value, 4);
        }
    };
    switch (m_colourType) {
    case kGrey:
    case kPalette: {
        const bool palette = m_colourType == kPalette;
        auto fromSample = [this, palette, depth](uint32_t sample) {
            return palette ? m_palette[sample] : 0xFF000000u | scaleGrey(sample, uint8_t(depth)) * 0x010101u;
        };
        if (depth < 8) {
            // Packed samples, most significant first.
            storeAll([&](uint32_t x) {
                const uint64_t bit = uint64_t(x) * depth;
                return fromSample((row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1));
            });
        } else {
            storeAll([&](uint32_t x) { return fromSample(row[uint64_t(x) * step]); });
        }
        break;
    }
    case kRgb:
        storeAll([&](uint32_t x) {
            const uint8_t* p = row + uint64_t(x) * 3 * step;
            return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[step]) << 8 | p[2 * step];
        });
        break;
    case kGreyAlpha:
        storeAll([&](uint32_t x) {
            const uint8_t* p = row + uint64_t(x) * 2 * step;
            return uint32_t(p[step]) << 24 | p[0] * 0x010101u;
        });
        break;
    default:
        storeAll([&](uint32_t x) {
            const uint8_t* p = row + uint64_t(x) * 4 * step;
            return uint32_t(p[3 * step]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[step]) << 8 | p[2 * step];
        });
        break;
    }
}

uint32_t PngDecoder::finishPixel(uint32_t argb) const
{
    // The colour key matches on red, green and blue alone.
    if (m_colourKey != 0 && (argb & 0x00FFFFFFu) == (m_colourKey & 0x00FFFFFFu))
        return 0;
    const uint32_t alpha = argb >> 24;
    if (alpha == 0)
        return 0;
    uint32_t red = (argb >> 16) & 0xFF;
    uint32_t green = (argb >> 8) & 0xFF;
    uint32_t blue = argb & 0xFF;
    if (m_gamma[255] != 0) {
        red = m_gamma[red];
        green = m_gamma[green];
        blue = m_gamma[blue];
    }
    if (alpha != 255) {
        red = (red * alpha) >> 8;
        green = (green * alpha) >> 8;
        blue = (blue * alpha) >> 8;
    }
    return alpha << 24 | red << 16 | green << 8 | blue;
}
