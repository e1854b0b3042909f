// media/jpegxr/JxrLimits.cpp: the profile and level checks a codestream's
// header must pass before anything is decoded, and the macroblock buffers.
#include "media/jpegxr/JxrCodecContext.h"

#include "media/jpegxr/JxrMemory.h"

namespace jpegxr {

namespace {

// Decides whether an image's format and size fit its declared profile and level, and sizes the
// buffers for its macroblocks. The two checks are const and return 0, -5 or an earlier failure's
// status, while the allocators record failure in the context. allocateBuffers creates the row
// buffers first and then has allocateFrequencyBuffers create a store whose height depends on how
// the tiles and bands are ordered. Both rely on the padded sizes and tile layout being set
// beforehand.
enum Profile { kSubBaseline = 44, kBaseline = 55, kMain = 66, kAdvanced = 111 };

struct LevelLimit {
    uint8_t code;
    uint32_t maxTileIndex; // T at most
    uint64_t dimension; // D (OR S when combined) below this
    bool combined; // D OR S below dimension; else D below it and S at most 4095
    uint64_t bytes; // B below this; 0 = no limit
};

// Limits are powers of two, or one less for the tile index, which is what lets checkLevel test
// values joined by OR.
constexpr LevelLimit kLevels[] = {
    { 4, 15, 1024, true, uint64_t(1) << 22 },
    { 8, 31, 2048, true, uint64_t(1) << 24 },
    { 16, 63, 4096, true, uint64_t(1) << 26 },
    { 32, 127, uint64_t(1) << 13, false, uint64_t(1) << 28 },
    { 64, 255, uint64_t(1) << 14, false, uint64_t(1) << 30 },
    { 128, 1023, uint64_t(1) << 16, false, uint64_t(1) << 32 },
    { 255, 4095, uint64_t(1) << 32, true, 0 },
};

} // namespace

int32_t JxrCodecContext::checkProfile(int byRange) const
{
    if (status)
        return status;
    int code = profile;
    if (byRange) {
        // Rounds up to the next known profile, so 50 is checked as 55; above 111 nothing matches
        // and the check fails. Without byRange the code must match exactly.
        code = code <= 44 ? kSubBaseline
            : code <= 55  ? kBaseline
            : code <= 66  ? kMain
            : code <= 111 ? kAdvanced
                          : -1;
    }
    int depth = outputFormat & 0x0F;
    int color = outputFormat >> 4;
    bool alphaPlane = alphaContext != nullptr;
    bool wideDepth = depth == kBd16F || depth == kBd32S || depth == kBd32F;
    bool oneOrThree = componentCount == 1 || componentCount == 3;
    bool grayOrRgb = color == kYOnly || color == kRgb;
    switch (code) {
    case kSubBaseline:
        // Sub-baseline makes the same demands as baseline and adds its own: no 16-bit depths, no
        // long word flag, and a restriction on the low two mode bits.
        if ((modeFlags & 3) == 2 || (formatFlags & kLongWordFlag) || !oneOrThree || alphaPlane || wideDepth
            || depth == kBd16 || depth == kBd16S || !grayOrRgb)
            return -5;
        return 0;
    case kBaseline:
        return !oneOrThree || alphaPlane || wideDepth || !grayOrRgb ? -5 : 0;
    case kMain:
        // Main restricts only the colour format; component count, alpha and depth are all
        // accepted.
        return color == kYuv420 || color == kYuv422 || color == kYuv444 || color == kCmykDirect ? -5 : 0;
    case kAdvanced:
        return 0;
    default:
        return -5;
    }
}

int32_t JxrCodecContext::checkLevel(int byRange) const
{
    if (status)
        return status;
    int code = level;
    if (byRange) {
        // Rounds down, unlike the profile: 20 is checked as level 16 and 254 as 128. Below 4 no
        // level matches.
        code = code == 255 ? 255
            : code >= 128  ? 128
            : code >= 64   ? 64
            : code >= 32   ? 32
            : code >= 16   ? 16
            : code >= 8    ? 8
            : code >= 4    ? 4
                           : -1;
    }
    const LevelLimit* limit = nullptr;
    for (const LevelLimit& l : kLevels)
        if (l.code == code)
            limit = &l;
    if (!limit)
        return -5;

    uint32_t columns = tileColumns < 1 ? 1 : uint32_t(tileColumns);
    uint32_t rows = tileRows < 1 ? 1 : uint32_t(tileRows);
    // An OR stays below a power of two exactly when both operands do, so one comparison covers
    // both directions. At level 4, 16 columns and 3 rows give 15 | 2 = 15 and pass; 17 columns
    // give 16 | 2 = 18 and fail.
    uint32_t t = (rows - 1) | (columns - 1);
    uint64_t d = uint64_t(paddedWidth - 1) | uint64_t(paddedHeight - 1);
    uint64_t widest = 0, tallest = 0;
    // Tile sizes are in macroblocks; without a size table, a single tile spanning the padded image
    // is assumed.
    for (uint32_t i = 0; i < columns; ++i)
        widest = tileWidths ? (tileWidths[i] > widest ? tileWidths[i] : widest) : paddedWidth / 16;
    for (uint32_t i = 0; i < rows; ++i)
        tallest = tileHeights ? (tileHeights[i] > tallest ? tileHeights[i] : tallest) : paddedHeight / 16;
    uint64_t s = widest | tallest;
    uint64_t channels = componentCount + (alphaContext ? 1 : 0);
    uint64_t pixels = uint64_t(paddedWidth) * paddedHeight;
    uint64_t n = pixels * channels;
    uint64_t w = uint64_t(widthMinus1) + 1, h = uint64_t(heightMinus1) + 1;
    uint64_t b = 0;
    switch (outputFormat & 0x0F) {
    case kBd1White1:
    case kBd1Black1:
        // Bilevel images are counted in 8 by 8 cells of eight bytes: 10 by 10 pixels need 16 * 2 =
        // 32 bytes.
        b = (h + 7) / 8 * 8 * ((w + 7) / 8);
        break;
    case kBd8:
        b = n;
        break;
    case kBd16:
    case kBd16S:
    case kBd16F:
        b = 2 * n;
        break;
    case kBd32S:
    case kBd32F:
        b = 4 * n;
        break;
    case kBd5:
    case kBd565:
        // Packed pixels take two bytes whatever the channel count, and are counted on the unpadded
        // size.
        b = 2 * w * h;
        break;
    case kBd10:
        // RGB packs a whole pixel into four bytes; other colours spend two bytes on each channel
        // of the padded size.
        b = (outputFormat >> 4) == kRgb ? 4 * w * h : 2 * n;
        break;
    default:
        return -5;
    }
    if (t > limit->maxTileIndex)
        return -5;
    if (limit->combined ? (d | s) >= limit->dimension : d >= limit->dimension || s > 4095)
        return -5;
    // Reaching the limit already fails. At level 4, 1024 by 1024 pixels at 8 bits pass with three
    // channels (3 MiB) but not with four (exactly 4 MiB).
    if (limit->bytes && b >= limit->bytes)
        return -5;
    return 0;
}

// May succeed only once per context. When an allocation fails, the earlier ones stay in the
// context's arrays; nothing is freed here.
void JxrCodecContext::allocateBuffers(int)
{
    if (status)
        return;
    if (buffersAllocated || componentCount < 1 || componentCount > 15 || paddedWidth >= 268435440u) {
        fail(-5);
        return;
    }
    uint64_t columns = paddedWidth / 16;
    for (int c = 0; c < componentCount; ++c) {
        // Slot 0 is the encoder's source row, or the decoder's delivery row.
        for (int slot = 0; slot < 5; ++slot) {
            // The delivery row holds a component's raster and its doubled chroma.
            uint64_t values = (slot == 0 ? 512 : 256) * columns + 1;
            rowCoefficients[c][slot] = static_cast<int32_t*>(jxrAllocArray(values, sizeof(int32_t)));
            if (!rowCoefficients[c][slot]) {
                fail(-6);
                return;
            }
        }
        chromaBelow[c] = static_cast<int32_t*>(jxrAllocArray(16 * columns + 1, sizeof(int32_t)));
        if (!chromaBelow[c]) {
            fail(-6);
            return;
        }
    }
    buffersAllocated = true;
    if (modeFlags & kFrequencyModeFlag) {
        // In frequency mode the bands of a tile arrive one after another, so no macroblock is
        // complete until late and the store covers the entire image.
        allocateFrequencyBuffers(paddedHeight / 16);
    } else if (tileColumns > 1) {
        // With several tile columns, one tile's rows all come before the next tile's, so the store
        // must hold the tallest tile row across the full width.
        uint32_t tallest = 1;
        for (int i = 0; i < tileRows; ++i)
            tallest = tileHeights[i] > tallest ? tileHeights[i] : tallest;
        allocateFrequencyBuffers(tallest);
    } else {
        // With a single tile column, macroblocks arrive in image order and two rows are enough.
        allocateFrequencyBuffers(2);
    }
    // No row has been started yet; row 0 is the first.
    currentRow = -1;
}

void JxrCodecContext::allocateFrequencyBuffers(uint32_t macroblockRows)
{
    if (status)
        return;
    uint64_t macroblocks = uint64_t(macroblockRows) * (paddedWidth / 16);
    // Caps the store at under 2^23 macroblocks, which at 256 four-byte values each is less than 8
    // GiB per component. Going over it is reported as -1, distinct from the -6 of a failed
    // allocation.
    if (macroblocks >= (uint64_t(1) << 23)) {
        fail(-1);
        return;
    }
    storeRows = macroblockRows;
    for (int c = 0; c < componentCount; ++c) {
        bandStore[c] = static_cast<int32_t*>(jxrAllocArray(macroblocks * 256 + 1, sizeof(int32_t)));
        storeRecords[c] = static_cast<JxrMacroblock*>(jxrAllocArray(macroblocks + 1, sizeof(JxrMacroblock)));
        if (!bandStore[c] || !storeRecords[c]) {
            fail(-6);
            return;
        }
        // Each record points at its own 256 values inside bandStore and does not own them, so the
        // records must not be used after that array is freed.
        for (uint64_t k = 0; k < macroblocks; ++k)
            storeRecords[c][k].coefficients = bandStore[c] + 256 * k;
    }
}

} // namespace jpegxr
