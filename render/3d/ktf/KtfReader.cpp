// render/3d/ktf/KtfReader.cpp
#include "render/3d/ktf/KtfReader.h"

#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrCodestreamReader.h"
#include "media/jpegxr/JxrContainer.h"
#include "media/jpegxr/JxrPixelFormats.h"
#include "player/core/CorePlayer.h"
#include "render/3d/ktf/TextureBlockDecoders.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The values are used as numbers. They give the order of the parts within a block level, they are
// compared directly with the block targets, and for the decoding targets they are the distance
// from kTargetDxtPixels. Renumbering them would read the wrong part. The last one is present only
// from version 3.
enum Family { kDxt = 0, kPvrtc = 1, kEtc1 = 2, kEtc2 = 3 };

// The JPEG XR pixel formats the planes use, by the last byte of their
// identifier.
enum PlaneFormat : uint8_t {
    kGray8 = 0x08,
    kBgr555 = 0x09,
    kBgr24 = 0x0C,
    kBgra32 = 0x0F,
    kBgr565 = 0x12,
};

// The formats share the first 15 bytes of their identifier, so the enum's value only has to
// replace the last one.
int formatIndex(PlaneFormat format)
{
    uint8_t guid[16];
    std::memcpy(guid, jpegxr::kJxrPixelFormatGuidPrefix, 15);
    guid[15] = format;
    return jpegxr::jxrPixelFormatIndexOf(guid);
}

// Where a plane's values go in each block.
enum class Place : uint8_t {
    SetBytes, // LZMA: bytesPerBlock bytes at offset
    OrByte, // LZMA: one byte or-ed in at offset
    PvrtcFlags, // LZMA: mode and the two opaque flags
    Mode, // LZMA: 2 bits a block, the ETC2 mode into the byte at offset
    Endpoints565, // JPEG XR: two 5-6-5 endpoints at offset
    GreyPair, // JPEG XR: two grey endpoints at offset
    Pvrtc555, // JPEG XR: colours A and B
    Etc1Base, // JPEG XR: ETC1 base colours
    EacBase, // JPEG XR: the EAC base value
    Etc2Colours, // JPEG XR: ETC2 colours in the block at offset
};

// One section of a part and how its values spread over the blocks. The order of planes in a table
// is the order of sections in the file, and it also matters for decoding, since some planes read
// bits that an earlier plane has set.
struct Plane {
    bool jpegXr;
    uint8_t bytesPerBlock; // LZMA; 0 for a 2-bit plane
    Place place;
    uint8_t offset;
    PlaneFormat format; // JPEG XR
    bool stacked; // JPEG XR: first values above, second below
    bool late; // LZMA: applied after the part's JPEG XR colour plane
};

constexpr Plane lzma(uint8_t bytes, Place place, uint8_t offset, bool late = false)
{
    return { false, bytes, place, offset, kGray8, false, late };
}

constexpr Plane jxr(PlaneFormat format, Place place, uint8_t offset, bool stacked = true)
{
    return { true, 0, place, offset, format, stacked, false };
}

struct PartLayout {
    const Plane* planes;
    int count;
};

// A DXT1 block is 4 bytes of endpoints followed by 4 bytes of selectors. The selectors come first
// in the file but land at offset 4.
constexpr Plane kDxtOpaque[] = { lzma(4, Place::SetBytes, 4), jxr(kBgr565, Place::Endpoints565, 0) };
// The 16 bytes of a DXT5 block are covered without overlap: grey endpoints at 0 to 1, alpha
// indexes at 2 to 7, colour endpoints at 8 to 11 and colour selectors at 12 to 15.
constexpr Plane kDxtAlpha[] = { lzma(6, Place::SetBytes, 2), jxr(kGray8, Place::GreyPair, 0),
    lzma(4, Place::SetBytes, 12), jxr(kBgr565, Place::Endpoints565, 8) };
// Bytes 0 to 3 take the modulation data. The flags and the colours share bytes 4 to 7, so both are
// or-ed in.
constexpr Plane kPvrtcPlanes[]
    = { lzma(1, Place::PvrtcFlags, 0), lzma(4, Place::SetBytes, 0), jxr(kBgr555, Place::Pvrtc555, 0) };
// Byte 3 must come before the colours, because its bit 1 tells blockValue whether the block is
// differential or individual.
constexpr Plane kEtc1Planes[]
    = { lzma(1, Place::OrByte, 3), lzma(4, Place::SetBytes, 4), jxr(kBgr555, Place::Etc1Base, 0) };
constexpr Plane kEtc2Code2[]
    = { lzma(1, Place::OrByte, 3), lzma(4, Place::SetBytes, 4), jxr(kBgr24, Place::Etc2Colours, 0) };
// The mode sits in byte 7 only for a while: etc2Value reads it there, and then the late selectors
// overwrite bytes 4 to 7. Without the late mark the selectors would destroy the mode before the
// colours are placed.
constexpr Plane kEtc2Code12[] = { lzma(1, Place::OrByte, 3), lzma(0, Place::Mode, 7),
    lzma(4, Place::SetBytes, 4, true), jxr(kBgr24, Place::Etc2Colours, 0) };
// An EAC alpha block at 0 to 7 is followed by a colour block at 8 to 15, so the colour block's
// bytes 3 and 4 appear as offsets 11 and 12. The EAC base is a single value per block and
// therefore isn't stacked.
constexpr Plane kEtc2Alpha[]
    = { lzma(1, Place::OrByte, 1), lzma(6, Place::SetBytes, 2), jxr(kGray8, Place::EacBase, 0, false),
          lzma(1, Place::OrByte, 11), lzma(4, Place::SetBytes, 12), jxr(kBgr24, Place::Etc2Colours, 8) };
// As kEtc2Alpha with a mode plane added. Offset 15 is byte 7 of the colour block that starts at 8.
constexpr Plane kEtc2Code13[] = { lzma(1, Place::OrByte, 1), lzma(6, Place::SetBytes, 2),
    jxr(kGray8, Place::EacBase, 0, false), lzma(1, Place::OrByte, 11), lzma(0, Place::Mode, 15),
    lzma(4, Place::SetBytes, 12, true), jxr(kBgr24, Place::Etc2Colours, 8) };

// The count is deduced from the array, so adding a plane to a table can't leave it out of step.
// sectionCount relies on that count to skip parts.
template <size_t N> constexpr PartLayout layout(const Plane (&planes)[N])
{
    return { planes, int(N) };
}

// For these codes a family's part is one section holding its finished blocks, with no planes to
// assemble.
bool isRawCode(uint32_t code)
{
    return code == 3 || code == 5 || code == 11;
}

// Call this only for codes that are not raw. That is why 5 and 11, which also carry alpha, are
// absent from the alpha test here.
PartLayout lossyLayout(int family, uint32_t code)
{
    const bool alpha = code == 4 || code == 10 || code == 13;
    switch (family) {
    case kDxt:
        return alpha ? layout(kDxtAlpha) : layout(kDxtOpaque);
    case kPvrtc:
        return layout(kPvrtcPlanes);
    case kEtc1:
        return layout(kEtc1Planes);
    default:
        if (code == 12)
            return layout(kEtc2Code12);
        if (code == 13)
            return layout(kEtc2Code13);
        return alpha ? layout(kEtc2Alpha) : layout(kEtc2Code2);
    }
}

// Block counts for a level, never zero. bw and bh allow a single block, while pw and ph keep the
// PVRTC minimum of 8 by 8 pixels: a 2x2 level has bw = bh = 1 but pw = ph = 2. Dividing by 4
// without rounding up is enough because sides are powers of two.
struct Grid {
    uint32_t bw, bh, pw, ph;
    Grid(uint32_t w, uint32_t h)
        : bw(std::max(1u, w / 4))
        , bh(std::max(1u, h / 4))
        , pw(std::max(8u, w) / 4)
        , ph(std::max(8u, h) / 4)
    {
    }
};

// A family's blocks in a level: count, bytes each, grid width and height.
struct FamilyBlocks {
    size_t count;
    uint32_t blockBytes;
    uint32_t gridWidth, gridHeight;
};

FamilyBlocks familyBlocks(int family, bool alpha, const Grid& g)
{
    switch (family) {
    case kDxt:
        return { size_t(g.bw) * g.bh, alpha ? 16u : 8u, g.bw, g.bh };
    case kPvrtc:
        return { size_t(g.pw) * g.ph, 8u, g.pw, g.ph };
    case kEtc1:
        // Alpha is a second set of colour blocks placed below the first, so the grid doubles in
        // height. A 16x16 level with alpha has 4 x 8 = 32 blocks of 8 bytes, and decodeFamily
        // finds the alpha half after the first 16.
        return { size_t(g.bw) * g.bh * (alpha ? 2 : 1), 8u, g.bw, g.bh * (alpha ? 2 : 1) };
    default:
        return { size_t(g.bw) * g.bh, alpha ? 16u : 8u, g.bw, g.bh };
    }
}

// One-call LZMA decoding of a plane: 5 properties bytes, then a raw stream
// that must yield at least expected bytes; decoding stops there.
bool decodeLzma(const uint8_t* data, size_t length, uint8_t* out, size_t expected)
{
    if (length < 5)
        return false;
    lzma_options_lzma options;
    // The filter list must end with LZMA_VLI_UNKNOWN. The decoder is a raw one, so no container
    // header or checksum is expected.
    lzma_filter filters[2] = { { LZMA_FILTER_LZMA1, nullptr }, { LZMA_VLI_UNKNOWN, nullptr } };
    if (lzma_properties_decode(&filters[0], nullptr, data, 5) != LZMA_OK)
        return false;
    // The stream never looks back further than its output, so a larger
    // dictionary than that only costs memory a file could make huge.
    auto* decoded = static_cast<lzma_options_lzma*>(filters[0].options);
    // liblzma allocated these options with malloc, as no allocator was given. Copying them to the
    // stack and freeing them at once leaves nothing to release on the later returns.
    options = *decoded;
    free(decoded);
    // The minimum keeps the size within what liblzma accepts: a plane of 64 bytes still gets 4096.
    // The cast below can't truncate, since it happens only when enough is less than a 32-bit
    // value.
    const size_t enough = std::max<size_t>(expected, LZMA_DICT_SIZE_MIN);
    if (options.dict_size > enough)
        options.dict_size = uint32_t(enough);
    filters[0].options = &options;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
        return false;
    stream.next_in = data + 5;
    stream.avail_in = length - 5;
    stream.next_out = out;
    stream.avail_out = expected;
    lzma_ret result = LZMA_OK;
    // Ends when the output is full, when liblzma reports the end or an error, or when a call moves
    // neither input nor output. The last case stops a section that runs out of data early from
    // looping.
    while (stream.avail_out > 0 && result == LZMA_OK) {
        const size_t before = stream.avail_in + stream.avail_out;
        result = lzma_code(&stream, LZMA_FINISH);
        if (result == LZMA_OK && stream.avail_in + stream.avail_out == before)
            break;
    }
    // Success is judged by the filled output alone. A stream with no end marker, or with more data
    // after the plane, is accepted.
    const bool full = stream.avail_out == 0;
    lzma_end(&stream);
    return full;
}

// Needs the 5-bit base already in the top bits and the low three bits clear. It stores the
// difference to value as a signed 3-bit number: with byte 0x50 the base is 10, and a value of 15
// gives 5, clamped to 3, so the byte becomes 0x53. A difference of -2 is stored as 6.
void clampDelta(uint8_t& byte, int value)
{
    const int base = byte >> 3;
    const int d = std::clamp(value - base, -4, 3);
    byte |= uint8_t(d & 7);
}

// Ors value into bits lo to hi, both included, lowest bit first. For example 0xA into bits 55 to
// 52 makes byte 1 0xA0, since 7 - 55 / 8 is 1. Bits already set are never cleared.
inline void orBits(uint8_t* block, int hi, int lo, uint32_t value)
{
    // Bits named as in the 64-bit ETC2 block: bit 63 is byte 0's top bit.
    for (int bit = lo, k = 0; bit <= hi; ++bit, ++k)
        if (value >> k & 1)
            block[7 - bit / 8] |= uint8_t(1u << (bit % 8));
}

// T, H and planar blocks are recognised by a base plus delta that leaves 0 to 31, and this picks
// the spare bits that force it. The sum is of the two 2-bit fields in bits 4-3 and 1-0. With 2 and
// 3, 0xE0 gives 28 + 2 + 3 = 33, too large. With 1 and 2, bit 2 turns the delta into 2 - 4 and the
// total is -1, too small.
inline uint8_t overflowPattern(int sum)
{
    return sum >= 4 ? 0xE0 : 0x04;
}

// The state of one JPEG XR plane's decode.
struct JxrPlaneSink {
    const Plane* plane;
    uint32_t code;
    bool modePlane;
    // The values are or-ed in, so the buffer has to start zeroed apart from what earlier planes
    // put there. For pixel codes it points at the level's pixels instead of blocks.
    uint8_t* blocks;
    FamilyBlocks fb {};
    bool twiddled;
    // The pixel levels of codes 0, 1, 6, 8.
    uint32_t levelWidth = 0, levelHeight = 0;
    uint32_t imageWidth = 0, imageHeight = 0;
    // How far the image lies inside the first macroblock. Both must be known before the first
    // macroblock arrives.
    uint32_t marginTop = 0, marginLeft = 0;
    // Samples per pixel in the decoder's buffer, replaced by the format's channel count before
    // decoding.
    int stride = 3;
    // Set by the callback, which has no way to return a failure, and checked once the decode has
    // ended.
    bool unusable = false;

    // Returns null for a position outside the grid, and callers then drop the value. PVRTC blocks
    // lie in twiddled order, the others row by row.
    uint8_t* blockOf(uint32_t x, uint32_t y) const
    {
        if (x >= fb.gridWidth || y >= fb.gridHeight)
            return nullptr;
        const size_t at
            = twiddled ? pvrtcTwiddleIndex(x, y, fb.gridWidth, fb.gridHeight) : size_t(y) * fb.gridWidth + x;
        return at < fb.count ? blocks + at * fb.blockBytes : nullptr;
    }

    // Writes one decoded pixel. The channel order is reversed on the way: the first sample goes to
    // byte 2 and the third to byte 0. Code 0 has no fourth sample, so it stores 255.
    void pixelLevel(uint32_t x, uint32_t y, const int32_t* s)
    {
        if (x >= levelWidth || y >= levelHeight)
            return;
        const int c0 = s[0], c1 = s[1], c2 = s[2];
        if (code == 0 || code == 1) {
            uint8_t* p = blocks + (size_t(y) * levelWidth + x) * 4;
            p[0] |= uint8_t(c2);
            p[1] |= uint8_t(c1);
            p[2] |= uint8_t(c0);
            p[3] |= uint8_t(code == 0 ? 255 : s[3]);
            return;
        }
        uint32_t value;
        // Keeps the top 4 bits of each sample. Samples c0 = 0x10, c1 = 0x80, c2 = 0xF0 and a
        // fourth of 0xFF pack to 0xF81F, stored low byte first.
        if (code == 6)
            value = uint32_t((c2 & 0xF0) << 8 | (c1 & 0xF0) << 4 | (c0 & 0xF0) | (s[3] & 0xFF) >> 4);
        else
            value = uint32_t((c2 & 31) << 11 | (c1 & 63) << 5 | (c0 & 31));
        // These levels are stored bottom row first.
        uint8_t* p = blocks + (size_t(levelHeight - 1 - y) * levelWidth + x) * 2;
        p[0] |= uint8_t(value);
        p[1] |= uint8_t(value >> 8);
    }

    // Places one of a block's two colours; b already points at the colour block, past any alpha
    // block. Byte 3 must be filled beforehand, and with a mode plane byte 7 too. In the clamped
    // differential case the first colour must also arrive before the second.
    void etc2Value(uint8_t* b, bool second, int c0, int c1, int c2)
    {
        // A clear differential bit means individual mode with two 4-bit colours. The first takes
        // the high nibbles and the second the low ones: 0xAB as the first c2 gives 0xA0 in byte 0.
        if (!(b[3] & 2)) {
            const int shift = second ? 0 : 4;
            b[0] |= uint8_t((c2 >> 4) << shift);
            b[1] |= uint8_t((c1 >> 4) << shift);
            b[2] |= uint8_t((c0 >> 4) << shift);
            return;
        }
        int mode; // 0 T, 1 H, 2 differential, 3 planar
        // Without a mode plane the mode is hidden in the lowest two bits of the samples, which the
        // 4-bit and 5-bit fields don't use. c2 is tested first, and c0 only separates planar from
        // H when c2 ends in neither 0 nor 2.
        if (modePlane)
            mode = b[7] & 3;
        else
            mode = (c2 & 3) == 2 ? 2 : (c2 & 3) == 0 ? 0 : (c0 & 3) == 3 ? 3 : 1;
        switch (mode) {
        case 2:
            if (!second) {
                b[0] |= uint8_t(c2 & 0xF8);
                b[1] |= uint8_t(c1 & 0xF8);
                b[2] |= uint8_t(c0 & 0xF8);
            } else if (!modePlane) {
                b[0] |= uint8_t(c2 >> 5);
                b[1] |= uint8_t(c1 >> 5);
                b[2] |= uint8_t(c0 >> 5);
            } else {
                clampDelta(b[0], c2 >> 3);
                clampDelta(b[1], c1 >> 3);
                clampDelta(b[2], c0 >> 3);
            }
            break;
        case 0:
            if (!second) {
                // The first red is split into two pairs of bits around bit 58, which the overflow
                // pattern may need. For c2 = 0xB0 the pairs are 2 and 3, their sum is 5, and 0xE0
                // goes into byte 0.
                const uint32_t r1 = uint32_t(c2 >> 4);
                orBits(b, 60, 59, r1 >> 2);
                orBits(b, 57, 56, r1 & 3);
                orBits(b, 55, 52, uint32_t(c1 >> 4));
                orBits(b, 51, 48, uint32_t(c0 >> 4));
                b[0] |= overflowPattern((c2 >> 6 & 3) + (c2 >> 4 & 3));
            } else {
                orBits(b, 47, 44, uint32_t(c2 >> 4));
                orBits(b, 43, 40, uint32_t(c1 >> 4));
                orBits(b, 39, 36, uint32_t(c0 >> 4));
            }
            break;
        case 1:
            if (!second) {
                const uint32_t g1 = uint32_t(c1 >> 4), b1 = uint32_t(c0 >> 4);
                orBits(b, 62, 59, uint32_t(c2 >> 4));
                orBits(b, 58, 56, g1 >> 1);
                orBits(b, 52, 52, g1 & 1);
                // H mode must overflow in green and not in red, or it would be read as T. Bit 58
                // is the sign of the red delta, so copying it to bit 63 makes the base at least 16
                // when the delta is negative and below 16 when it isn't. The sum then stays within
                // 0 to 31.
                orBits(b, 63, 63, uint32_t(c1 >> 7 & 1));
                orBits(b, 51, 51, b1 >> 3);
                orBits(b, 49, 48, b1 >> 1 & 3);
                orBits(b, 47, 47, b1 & 1);
                // The fields summed are the ones just placed in bits 52-51 and 49-48, which a
                // decoder sees as green's base and delta.
                b[1] |= overflowPattern(2 * (c1 >> 4 & 1) + (c0 >> 7 & 1) + (c0 >> 5 & 3));
            } else {
                const uint32_t g2 = uint32_t(c1 >> 4);
                orBits(b, 46, 43, uint32_t(c2 >> 4));
                orBits(b, 42, 40, g2 >> 1);
                orBits(b, 39, 39, g2 & 1);
                orBits(b, 38, 35, uint32_t(c0 >> 4));
            }
            break;
        default:
            // With a mode plane the lower value is dropped, as the upper one already fills these
            // same bits.
            if (second && modePlane)
                break;
            {
                // The planar colour has 6 bits of red, 7 of green and 6 of blue, scattered around
                // the bits that steer the mode.
                const uint32_t go = uint32_t(c1 >> 1), bo = uint32_t(c0 >> 2);
                orBits(b, 62, 57, uint32_t(c2 >> 2));
                // Bits 63 and 55 copy the sign bits of the red and green deltas, bits 58 and 50,
                // so that neither channel overflows. Only blue may do so, and the pattern in byte
                // 2 makes sure it does.
                orBits(b, 63, 63, uint32_t(c2 >> 3 & 1));
                orBits(b, 56, 56, go >> 6 & 1);
                orBits(b, 54, 49, go & 63);
                orBits(b, 55, 55, uint32_t(c1 >> 2 & 1));
                orBits(b, 48, 48, bo >> 5 & 1);
                orBits(b, 44, 43, bo >> 3 & 3);
                orBits(b, 41, 40, bo >> 1 & 3);
                orBits(b, 39, 39, bo & 1);
                b[2] |= overflowPattern((c0 >> 5 & 3) + (c0 >> 3 & 3));
            }
            break;
        }
    }

    void blockValue(uint32_t x, uint32_t row, const int32_t* s)
    {
        bool second = false;
        uint32_t y = row;
        if (plane->stacked) {
            // The split is at half of the image's own height. In an image 8 rows high, row 5 is
            // the second value for block row 1.
            const uint32_t half = imageHeight / 2;
            if (row >= half) {
                second = true;
                y = row - half;
            }
        }
        uint8_t* b = blockOf(x, y);
        if (!b)
            return;
        // Single-channel planes deliver one sample per pixel, so reading s[1] there would take the
        // neighbouring pixel's value.
        const int c0 = s[0], c1 = stride > 1 ? s[1] : 0, c2 = stride > 2 ? s[2] : 0;
        const uint8_t o = plane->offset;
        switch (plane->place) {
        case Place::Endpoints565: {
            // The endpoint is stored low byte first, the second one two bytes after the first.
            const uint32_t v = uint32_t((c2 & 31) << 11 | (c1 & 63) << 5 | (c0 & 31));
            b[o + (second ? 2 : 0)] |= uint8_t(v);
            b[o + (second ? 3 : 1)] |= uint8_t(v >> 8);
            break;
        }
        case Place::GreyPair:
            b[o + (second ? 1 : 0)] |= uint8_t(c0);
            break;
        case Place::Pvrtc555: {
            // The first colour's lowest blue bit is masked off with 0x1E because bit 0 of the word
            // is the block's mode flag, which comes from the flags plane.
            uint32_t word = second ? uint32_t((c2 & 31) << 26 | (c1 & 31) << 21 | (c0 & 31) << 16)
                                   : uint32_t((c2 & 31) << 10 | (c1 & 31) << 5 | (c0 & 0x1E));
            // Bits 15 and 31 mark colours A and B as opaque. For these codes they are forced on,
            // and for the others they come only from the flags plane.
            if (code == 2 || code == 12)
                word |= second ? 0x80000000u : 0x8000u;
            for (int i = 0; i < 4; ++i)
                b[4 + i] |= uint8_t(word >> (8 * i));
            break;
        }
        case Place::Etc1Base: {
            // Byte 3 was filled by the OrByte plane that precedes the colours. If that section was
            // empty the bit is 0 and the block counts as individual.
            const bool differential = (b[3] & 2) != 0;
            const int values[3] = { c2 & 31, c1 & 31, c0 & 31 };
            for (int i = 0; i < 3; ++i) {
                if (differential && !second)
                    b[i] |= uint8_t(values[i] << 3);
                else if (differential)
                    clampDelta(b[i], values[i]);
                else
                    b[i] |= uint8_t(second ? values[i] >> 1 : (values[i] >> 1) << 4);
            }
            break;
        }
        case Place::EacBase:
            b[o] |= uint8_t(c0);
            break;
        case Place::Etc2Colours:
            etc2Value(b + o, second, c0 & 255, c1 & 255, c2 & 255);
            break;
        default:
            break;
        }
    }

    static void onMacroblock(jpegxr::JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
    {
        // The callback is a plain function, so the sink travels as the context's user data.
        auto* self = static_cast<JxrPlaneSink*>(context->userData());
        const int delivered = context->outputFormat >> 4;
        // The code below expects the samples of a pixel side by side in the plane's own channels.
        // These output layouts don't fit that, so the whole plane is refused.
        if (delivered == jpegxr::kYuv420 || delivered == jpegxr::kYuv422 || delivered == jpegxr::kYuv444
            || delivered == jpegxr::kCmykDirect) {
            self->unusable = true;
            return;
        }
        for (int y = 0; y < 16; ++y) {
            // Signed 64-bit arithmetic lets positions in the margin come out negative and be
            // skipped. With a top margin of 4, row 0 gives -4 for y = 0, and row 1 starts at 12.
            // The upper bound drops the padding of the last macroblocks.
            const int64_t iy = int64_t(row) * 16 + y - self->marginTop;
            if (iy < 0 || iy >= int64_t(self->imageHeight))
                continue;
            for (int x = 0; x < 16; ++x) {
                const int64_t ix = int64_t(column) * 16 + x - self->marginLeft;
                if (ix < 0 || ix >= int64_t(self->imageWidth))
                    continue;
                const int32_t* s = samples + (y * 16 + x) * self->stride;
                if (self->levelWidth)
                    self->pixelLevel(uint32_t(ix), uint32_t(iy), s);
                else
                    self->blockValue(uint32_t(ix), uint32_t(iy), s);
            }
        }
    }
};

// Decodes a JPEG XR plane into sink: the container's first image must be of
// the expected format and no larger than the grid; its data inside the
// section; the decode free of errors. Tiled planes are decoded on the
// calling thread.
bool decodeJxrPlane(const uint8_t* data, size_t length, PlaneFormat format, uint32_t maxWidth,
    uint32_t maxHeight, JxrPlaneSink& sink)
{
    using namespace jpegxr;
    // The container and decoder calls take signed 32-bit lengths.
    if (length > uint32_t(INT32_MAX))
        return false;
    JxrContainer* container = JxrContainer::create();
    if (!container)
        return false;
    bool ok = false;
    // The loop runs once. Every failure breaks out of it, so the container is destroyed in a
    // single place.
    do {
        if (container->readFromMemory(data, int32_t(length)) != 0 || container->directoryCount() < 1)
            break;
        const int index = container->pixelFormatOf(0);
        // The exact format is required because it fixes the channel count, and the sink indexes
        // samples by it.
        if (index != formatIndex(format))
            break;
        const uint32_t width = container->widthOf(0), height = container->heightOf(0);
        if (width >= 65536 || height >= 65536 || width > maxWidth || height > maxHeight || width == 0
            || height == 0)
            break;
        const uint32_t offset = container->imageOffsetOf(0), count = container->imageByteCountOf(0);
        // The sum is formed in 64 bits, so a large offset can't wrap around and seem to lie inside
        // the section.
        if (count == 0 || uint64_t(offset) + count > length || container->error())
            break;
        sink.imageWidth = width;
        sink.imageHeight = height;
        const JxrPixelFormat& pf = jxrPixelFormat(index);
        sink.stride = pf.channels;
        auto info = [&](JxrCodecContext* c) {
            c->setContainerInfo(index, width, height, container->alphaOffsetOf(0),
                container->imageBandPresenceOf(0), container->alphaBandPresenceOf(0), 0);
        };
        // The image is opened twice. The first call, with 1 as its last argument, is there for the
        // margins, which the callback already needs at the first macroblock. They must be copied
        // before this context is destroyed.
        JxrCodecContext* header = JxrCodecContext::create();
        if (!header)
            break;
        info(header);
        const int32_t headerResult = jxrDecodeImage(header, data + offset, int32_t(count), 1);
        sink.marginTop = header->marginTopOf();
        sink.marginLeft = header->marginLeftOf();
        JxrCodecContext::destroy(header);
        if (headerResult != 0)
            break;
        JxrCodecContext* context = JxrCodecContext::create();
        if (!context)
            break;
        info(context);
        // The sink lives in the caller's frame, and the decode finishes before this function
        // returns, so the pointer stays valid for each callback.
        context->setUserData(&sink);
        context->setOutputCallback(&JxrPlaneSink::onMacroblock);
        int32_t result = jxrDecodeImage(context, data + offset, int32_t(count), 0);
        if (result == 0)
            result = context->error();
        JxrCodecContext::destroy(context);
        // A decode may end without an error and still have delivered an unusable layout, so both
        // are checked.
        ok = result == 0 && !sink.unusable;
    } while (false);
    JxrContainer::destroy(container);
    return ok;
}

// Converts in place, so all four bytes are read before the first is written. Byte 3 is the luma,
// bytes 1 and 2 are chroma centred on 128, and byte 0 becomes the alpha.
void ycocgToBgra(uint8_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * 4;
        const int b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
        // With both chroma bytes at 128 all three results equal the luma: 100 - 128 - 128 + 256 is
        // 100. Stronger chroma can leave the byte range, hence the clamps.
        p[0] = uint8_t(std::clamp(b3 - b2 - b1 + 256, 0, 255));
        p[1] = uint8_t(std::clamp(b3 + b1 - 128, 0, 255));
        p[2] = uint8_t(std::clamp(b3 + b2 - b1, 0, 255));
        p[3] = uint8_t(b0);
    }
}

// With no player the highest version is assumed, so the version checks in parseHeader don't refuse
// anything.
int32_t apiVersionOf(CorePlayer* player)
{
    return player ? player->currentQMVVersion() : INT32_MAX;
}

} // namespace

// The read position over the file. Positions past the end are allowed
// (a skipped section moves there); reads there give zeros.
struct KtfReader::Cursor {
    const uint8_t* data;
    uint64_t size;
    uint64_t at = 0;

    uint32_t byte()
    {
        // The position moves on even past the end, so a short field still advances by its full
        // width.
        const uint32_t v = at < size ? data[at] : 0;
        ++at;
        return v;
    }
    // A length field: read only when a byte of the data follows.
    uint32_t length(bool wide)
    {
        // At the end of the data a length reads as zero, which the callers treat as an empty
        // section and not as an error.
        if (at >= size)
            return 0;
        uint32_t v = 0;
        // Lengths are stored high byte first, in four bytes for wide fields and three otherwise.
        for (int i = 0; i < (wide ? 4 : 3); ++i)
            v = v << 8 | byte();
        return v;
    }
};

KtfReader::KtfReader(CorePlayer* player, const uint8_t* bytes, uint32_t byteCount, bool allowAlphaCodes,
    uint32_t defaultVersion)
    : KtfReader(apiVersionOf(player), bytes, byteCount, allowAlphaCodes, defaultVersion)
{
}

// The bytes are not copied. read() goes back to them on each call, so the buffer must outlive the
// reader's use. A null pointer forces the count to zero.
KtfReader::KtfReader(int32_t apiVersion, const uint8_t* bytes, uint32_t byteCount, bool allowAlphaCodes,
    uint32_t defaultVersion)
    : m_apiVersion(apiVersion)
    , m_bytes(bytes)
    , m_byteCount(bytes ? byteCount : 0)
    , m_allowAlphaCodes(allowAlphaCodes)
    , m_defaultVersion(defaultVersion)
{
}

KtfReader::~KtfReader() = default;

// Size of one level of one face in the memory image. read() uses it for the allocation and the
// write position and levelData for lookups, so they agree by construction. Pixel codes ignore the
// target, and block codes under a decoding target take 4 bytes a pixel.
size_t KtfReader::levelOutputSize(uint32_t code, int32_t target, uint32_t width, uint32_t height)
{
    const size_t pixels = size_t(width) * height;
    if (code <= 1)
        return pixels * 4;
    if (!isBlockCode(code))
        return pixels * 2;
    if (target >= kTargetPixels)
        return pixels * 4;
    const Grid g(width, height);
    const bool alpha = code == 4 || code == 5 || code == 10 || code == 11 || code == 13;
    // A 4x4 level still has 2 x 2 blocks, so it takes 32 bytes, or 64 for codes 10 and 11.
    if (target == kTargetPvrtc)
        return size_t(g.pw) * g.ph * ((code == 10 || code == 11) ? 2 : 1) * 8;
    const size_t n = size_t(g.bw) * g.bh;
    // A 16x16 level has 16 blocks: 128 bytes, or 256 with alpha.
    size_t size = n * (alpha ? 16 : 8);
    if (target == kTargetEtc2 && (code == 12 || code == 13))
        size += n / 4;
    return size;
}

// Returns null when there is no image or the level or face is out of range. The position is the
// sum of everything before it: all levels of the earlier faces, then the larger levels of this
// face.
uint8_t* KtfReader::levelData(uint32_t level, uint32_t face) const
{
    if (!m_image || level >= m_mipCount || face >= faceCount())
        return nullptr;
    size_t at = kHeaderSize;
    for (uint32_t f = 0; f <= face; ++f)
        for (uint32_t l = 0; l < (f == face ? level : m_mipCount); ++l)
            at += levelOutputSize(code(), m_target, std::max(1u, (1u << m_log2Width) >> l),
                std::max(1u, (1u << m_log2Height) >> l));
    return at <= m_imageSize ? m_image.get() + at : nullptr;
}

// Checks and reads the header, leaving the cursor at the first level's data. m_target has to be
// set first, since the version check depends on it.
bool KtfReader::parseHeader(Cursor& in)
{
    // The signature.
    if (m_byteCount < 7 || std::memcmp(m_bytes, "KTF", 3) != 0)
        return false;
    // Byte 6 of 0xFF marks the long form, whatever bytes 3 to 5 hold.
    bool longForm = false;
    if (m_byteCount > 7 && m_bytes[6] == 0xFF) {
        longForm = true;
        if (m_apiVersion < 30)
            return false;
        m_version = m_bytes[7];
        if (m_apiVersion <= 45 && m_version > 2)
            return false;
        // Eight bytes come before the data length: the signature, three bytes that aren't looked
        // at, the 0xFF mark and the version.
        in.at = 8;
    } else {
        in.at = 3;
        m_version = m_defaultVersion;
    }
    // A version above 3 reads as 3.
    if (m_version > 3)
        m_version = 3;
    // ETC2 blocks exist from version 3.
    if (m_target == kTargetEtc2 && m_version < 3)
        return false;
    // The data length.
    m_dataLength = 0;
    for (int i = 0; i < (m_version != 0 ? 4 : 3); ++i)
        m_dataLength = m_dataLength << 8 | in.byte();
    // Summed in 64 bits, so a length near the 32-bit limit can't wrap and pass.
    if (uint64_t(m_dataLength) + (longForm ? 12 : 6) > m_byteCount)
        return false;
    // Format, size and mip chain.
    if (in.at >= m_byteCount)
        return false;
    m_formatByte = uint8_t(in.byte());
    if (code() > (m_version < 3 ? 11u : 13u))
        return false;
    // Sides are stored as powers of two, 12 being 4096. Everything later relies on that, including
    // the halving from level to level.
    m_log2Width = in.byte();
    m_log2Height = in.byte();
    if (m_log2Width > 12 || m_log2Height > 12)
        return false;
    if (in.at >= m_byteCount)
        return false;
    m_mipCount = in.byte();
    // The chain may go down to 1x1 and no further. For 8x4 the logarithms are 3 and 2, so four
    // levels are the most: 8x4, 4x2, 2x1 and 1x1.
    if (m_mipCount < 1 || m_mipCount > 13 || (m_mipCount - 1 > m_log2Width && m_mipCount - 1 > m_log2Height))
        return false;
    // Large block textures carry at least one smaller level.
    if (isBlockCode(code()) && (m_log2Width > 10 || m_log2Height > 10) && m_mipCount < 2)
        return false;
    // The flags and the refused codes.
    const uint32_t c = code();
    m_alpha = c == 1 || c == 4 || c == 5 || c == 6 || c == 10 || c == 11 || c == 13;
    m_modePlane = c == 12 || c == 13;
    // These two codes are accepted only when the caller asked for them at construction.
    if ((c == 4 || c == 5) && !m_allowAlphaCodes)
        return false;
    return true;
}

// Fills the start of the image with 13 32-bit words. It needs the parsed header, m_target and
// m_imageSize, so read() calls it after the allocation.
void KtfReader::writeHeader()
{
    uint32_t fields[13] = {};
    const uint32_t c = code();
    uint32_t type = 0x15, bits = 32, flags = 0;
    uint32_t masks[4] = { 0xFF, 0xFF, 0xFF, 0 };
    if (c == 1) {
        type = 0x12;
        masks[3] = 0xFF;
    } else if (c == 6 || c == 7) {
        type = 0x10;
        flags |= 0x10000;
        bits = 16;
        masks[0] = masks[1] = masks[2] = masks[3] = 0xF;
    } else if (c == 8 || c == 9) {
        type = 0x13;
        flags |= 0x10000;
        bits = 16;
        masks[0] = 0x1F;
        masks[1] = 0x3F;
        masks[2] = 0x1F;
    } else if (isBlockCode(c) && m_target < kTargetPixels) {
        // Bits per pixel follow from the block size: 16 pixels in 16 bytes is 8, and in 8 bytes it
        // is 4.
        bits = m_alpha ? 8 : 4;
        masks[0] = masks[1] = masks[2] = 0xFFFFFFFF;
        masks[3] = m_alpha ? 0xFFFFFFFF : 0;
        switch (m_target) {
        case kTargetDxt:
            type = m_alpha ? 0x24 : 0x20;
            break;
        case kTargetPvrtc:
            type = 0x19;
            flags |= 0x200 | 0x10000;
            bits = 4;
            break;
        case kTargetEtc1:
            type = 0x36;
            flags |= 0x10000;
            break;
        default:
            type = m_alpha ? 0x38 : 0x37;
            flags |= 0x10000;
            break;
        }
    }
    flags |= type;
    if (m_mipCount > 1)
        flags |= 0x100;
    if (isCube())
        flags |= 0x1000;
    if (c == 10 || c == 11)
        flags |= 0x20000;
    fields[0] = kHeaderSize;
    fields[1] = 1u << m_log2Height;
    fields[2] = 1u << m_log2Width;
    // Counts the smaller levels only, so a texture without a chain has 0 here.
    fields[3] = m_mipCount - 1;
    fields[4] = flags;
    fields[5] = uint32_t(m_imageSize - kHeaderSize);
    fields[6] = bits;
    for (int i = 0; i < 4; ++i)
        fields[7 + i] = masks[i];
    fields[11] = kTag;
    fields[12] = 1;
    for (int i = 0; i < 13; ++i)
        for (int k = 0; k < 4; ++k)
            m_image[size_t(i) * 4 + k] = uint8_t(fields[i] >> (8 * k));
}

// Starts by dropping the previous result, so one reader can be asked for several targets in turn.
// A refused target therefore also leaves no image behind.
bool KtfReader::read(int32_t target)
{
    m_target = target;
    std::memset(m_levelEmpty, 0, sizeof m_levelEmpty);
    m_image.reset();
    m_imageSize = 0;
    m_mipCount = 0;
    if (!m_bytes || target < 0 || target > kTargetEtc1Pixels)
        return false;
    Cursor in { m_bytes, m_byteCount };
    if (!parseHeader(in))
        return false;
    // The memory image, zeroed, then the level records face by face.
    size_t size = kHeaderSize;
    for (uint32_t f = 0; f < faceCount(); ++f)
        for (uint32_t l = 0; l < m_mipCount; ++l)
            size += levelOutputSize(code(), target, std::max(1u, (1u << m_log2Width) >> l),
                std::max(1u, (1u << m_log2Height) >> l));
    // The trailing parentheses zero the memory. Both the or-ing of planes and the levels with no
    // data depend on that.
    m_image.reset(new (std::nothrow) uint8_t[size]());
    if (!m_image)
        return false;
    m_imageSize = size;
    writeHeader();
    m_writePosition = kHeaderSize;
    for (uint32_t f = 0; f < faceCount(); ++f) {
        uint32_t width = 1u << m_log2Width, height = 1u << m_log2Height;
        for (uint32_t l = 0; l < m_mipCount; ++l) {
            if (!readLevel(in, l, width, height)) {
                // A block level can fail while its scratch buffer is still held, so it is released
                // here.
                m_scratch.reset();
                return false;
            }
            // Moves on by the level's full size even when the level was empty, which keeps every
            // later level where levelData looks for it.
            m_writePosition += levelOutputSize(code(), target, width, height);
            width = std::max(1u, width / 2);
            height = std::max(1u, height / 2);
        }
    }
    return true;
}

bool KtfReader::readLevel(Cursor& in, uint32_t level, uint32_t width, uint32_t height)
{
    return isBlockCode(code()) ? readBlockLevel(in, level, width, height)
                               : readPixelLevel(in, level, width, height);
}

bool KtfReader::readPixelLevel(Cursor& in, uint32_t level, uint32_t width, uint32_t height)
{
    const uint32_t c = code();
    const bool wide = m_version != 0;
    const uint32_t length = in.length(wide);
    m_levelEmpty[level] = length == 0;
    // An empty level is valid and leaves its pixels zero.
    if (length == 0)
        return true;
    if (in.at + length > m_byteCount)
        return false;
    const uint8_t* section = m_bytes + in.at;
    in.at += length;
    uint8_t* out = m_image.get() + m_writePosition;
    if (c == 7 || c == 9) {
        // Raw pixels are two bytes each and the section must fill the level exactly, because it is
        // copied straight to its place.
        if (length != size_t(width) * height * 2)
            return false;
        std::memcpy(out, section, length);
        return true;
    }
    static constexpr PlaneFormat kFormats[] = { kBgr24, kBgra32 };
    const PlaneFormat format = c <= 1 ? kFormats[c] : (c == 6 ? kBgra32 : kBgr565);
    // Only needed to fill the sink: with levelWidth set, neither the plane nor the empty block
    // description is consulted.
    Plane plane = jxr(format, Place::EacBase, 0, false);
    JxrPlaneSink sink { &plane, c, false, out, {}, false };
    sink.levelWidth = width;
    sink.levelHeight = height;
    return decodeJxrPlane(section, length, format, width, height, sink);
}

// Must equal the number of sections processPart reads for the same family, or the next part would
// start in the wrong place.
int KtfReader::sectionCount(int family) const
{
    return isRawCode(code()) ? 1 : lossyLayout(family, code()).count;
}

void KtfReader::skipPart(Cursor& in, int family)
{
    const bool wide = m_version != 0;
    for (int i = sectionCount(family); i > 0; --i)
        in.at += in.length(wide);
}

// Assembles one family's blocks in out, which must be zeroed. Returns -1 on bad data, 0 when every
// section was empty and 1 when at least one had data.
int KtfReader::processPart(
    Cursor& in, int family, uint32_t width, uint32_t height, uint8_t* out, size_t capacity)
{
    const bool wide = m_version != 0;
    const Grid grid(width, height);
    const FamilyBlocks fb = familyBlocks(family, m_alpha, grid);
    // Checked before anything is written, so the loops below need no bounds checks of their own.
    if (fb.count * fb.blockBytes > capacity)
        return -1;
    if (isRawCode(code())) {
        const uint32_t length = in.length(wide);
        if (length == 0)
            return 0;
        // Raw blocks must match the family's size exactly. The position is 64 bits wide, so adding
        // the length can't wrap.
        if (in.at + length > m_byteCount || length != fb.count * fb.blockBytes)
            return -1;
        std::memcpy(out, m_bytes + in.at, length);
        in.at += length;
        return 1;
    }
    const PartLayout part = lossyLayout(family, code());
    bool any = false;
    std::vector<uint8_t> late;
    const Plane* latePlane = nullptr;
    for (int i = 0; i < part.count; ++i) {
        const Plane& plane = part.planes[i];
        const uint32_t length = in.length(wide);
        // An empty plane isn't an error: its bits simply stay zero in every block.
        if (length == 0)
            continue;
        any = true;
        if (in.at + length > m_byteCount)
            return -1;
        const uint8_t* section = m_bytes + in.at;
        in.at += length;
        if (plane.jpegXr) {
            JxrPlaneSink sink { &plane, code(), m_modePlane, out, fb, family == kPvrtc };
            // A stacked plane holds two values per block and may be twice as high as the grid.
            const uint32_t rows = plane.stacked ? fb.gridHeight * 2 : fb.gridHeight;
            if (!decodeJxrPlane(section, length, plane.format, fb.gridWidth, rows, sink))
                return -1;
            continue;
        }
        // Four 2-bit values fit in a byte, rounded up: 5 blocks need 2 bytes.
        const size_t expected = plane.bytesPerBlock ? fb.count * plane.bytesPerBlock : (fb.count + 3) / 4;
        std::vector<uint8_t> values(expected);
        if (!decodeLzma(section, length, values.data(), expected))
            return -1;
        if (plane.late) {
            late = std::move(values);
            // The tables have static storage, so this pointer stays valid after the loop.
            latePlane = &plane;
            continue;
        }
        // LZMA values are matched to blocks by their order in memory. A PVRTC part therefore
        // stores them in twiddled order, unlike its JPEG XR plane, whose positions go through
        // blockOf.
        for (size_t n = 0; n < fb.count; ++n) {
            uint8_t* b = out + n * fb.blockBytes;
            switch (plane.place) {
            case Place::SetBytes:
                std::memcpy(b + plane.offset, values.data() + n * plane.bytesPerBlock, plane.bytesPerBlock);
                break;
            case Place::OrByte:
                b[plane.offset] |= values[n];
                break;
            case Place::PvrtcFlags:
                // Bit 0 is the mode, and bits 1 and 2 are the opaque flags of colours A and B. A
                // value of 6 sets the top bits of bytes 5 and 7 and leaves the mode clear.
                b[4] |= values[n] & 1;
                b[5] |= uint8_t((values[n] >> 1 & 1) << 7);
                b[7] |= uint8_t((values[n] >> 2 & 1) << 7);
                break;
            case Place::Mode:
                // Block 5 takes bits 2 and 3 of the second byte.
                b[plane.offset] = uint8_t(values[n / 4] >> (2 * (n % 4)) & 3);
                break;
            default:
                break;
            }
        }
    }
    // Runs once all planes are in, when the colours no longer need the mode, and overwrites it
    // with the selectors.
    if (latePlane)
        for (size_t n = 0; n < fb.count; ++n)
            std::memcpy(out + n * fb.blockBytes + latePlane->offset,
                late.data() + n * latePlane->bytesPerBlock, latePlane->bytesPerBlock);
    return any ? 1 : 0;
}

// Turns the blocks in m_scratch into the level's pixels at out. The scratch buffer must hold what
// processPart assembled for the same family and size.
bool KtfReader::decodeFamily(int family, uint32_t width, uint32_t height, uint8_t* out, size_t scratchBytes)
{
    const uint8_t* blocks = m_scratch.get();
    const Grid g(width, height);
    switch (family) {
    case kDxt:
        if (m_alpha)
            decodeDxt5(blocks, out, width, height);
        else
            decodeDxt1(blocks, out, width, height);
        break;
    case kPvrtc: {
        decodePvrtc(blocks, scratchBytes, out, width, height, false);
        const uint32_t c = code();
        if (c == 10 || c == 11) {
            // The second image's blocks follow the first; no section fills
            // them yet, so its green (the luma) stays zero.
            const size_t first = size_t(g.pw) * g.ph * 8;
            decodePvrtc(blocks + first, scratchBytes - first, out, width, height, true);
        }
        break;
    }
    case kEtc1:
        decodeEtc1(blocks, out, width, height, false);
        // The second half of the blocks carries the alpha, at the offset that familyBlocks gave it
        // by doubling the grid's height.
        if (m_alpha)
            decodeEtc1(blocks + size_t(g.bw) * g.bh * 8, out, width, height, true);
        break;
    default:
        decodeEtc2(blocks, out, width, height, m_alpha);
        break;
    }
    return true;
}

// A level holds one part per family, one after another. Whichever is used, all of them have to be
// walked, since the next level begins after the last.
bool KtfReader::readBlockLevel(Cursor& in, uint32_t level, uint32_t width, uint32_t height)
{
    const int families = m_version >= 3 ? 4 : 3;
    uint8_t* out = m_image.get() + m_writePosition;
    if (m_target < kTargetPixels) {
        // The target's family goes straight into the memory image.
        const size_t capacity = levelOutputSize(code(), m_target, width, height);
        for (int family = 0; family < families; ++family) {
            if (family != m_target) {
                skipPart(in, family);
                continue;
            }
            // The image itself is the buffer here. It was zeroed at allocation, as processPart
            // requires.
            const int result = processPart(in, family, width, height, out, capacity);
            if (result < 0)
                return false;
            m_levelEmpty[level] = result == 0;
        }
        return true;
    }
    // Decoding targets assemble the blocks in a scratch buffer of the
    // level. It holds the largest family with a second image (pw x ph x
    // 16 bytes), which the codes with two PVRTC images need too.
    const Grid g(width, height);
    // The larger of two bounds. At 1x1 the PVRTC grid decides, 2 x 2 x 16 = 64 bytes against 32,
    // while at 8x8 the pixel bound does, 512 against 64.
    const size_t scratchBytes
        = std::max(size_t(g.pw) * g.ph * 16, size_t(std::max(2u, width)) * std::max(2u, height) * 8);
    int decoded = -1;
    for (int family = 0; family < families; ++family) {
        // kTargetPixels takes the first family that has data and skips the rest. The other
        // decoding targets name one family, found by subtracting the first of them.
        const bool wanted = m_target == kTargetPixels ? decoded < 0 : family == m_target - kTargetDxtPixels;
        if (!wanted) {
            skipPart(in, family);
            continue;
        }
        // Each family tried gets a fresh zeroed buffer, since block bits are or-ed in and remains
        // of another family would mix with them.
        m_scratch.reset(new (std::nothrow) uint8_t[scratchBytes]());
        if (!m_scratch)
            return false;
        const int result = processPart(in, family, width, height, m_scratch.get(), scratchBytes);
        if (result < 0)
            return false;
        // An empty part is not decoded. Under kTargetPixels that leaves decoded at -1, so the next
        // family gets its turn.
        if (result > 0) {
            decodeFamily(family, width, height, out, scratchBytes);
            decoded = family;
        }
        m_scratch.reset();
    }
    m_levelEmpty[level] = decoded < 0;
    const uint32_t c = code();
    // These codes decode to luma and chroma, so the conversion has to wait until the whole level
    // is in out.
    if (c == 10 || c == 11)
        ycocgToBgra(out, size_t(width) * height);
    return true;
}
