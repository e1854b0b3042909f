// media/jpegxr/JxrCodestreamReader.cpp
#include "media/jpegxr/JxrCodestreamReader.h"

#include "media/jpegxr/JxrByteStream.h"
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrMacroblockDecoder.h"
#include "media/jpegxr/JxrMemory.h"

#include <cstring>
#include <new>

namespace jpegxr {

namespace {

// Parses the headers at the front of a JPEG XR codestream and fills a JxrCodecContext before
// macroblock decoding starts. jxrDecodeImage guards the arguments and the sticky status, then
// decode runs the steps in stream order; they share one bit cursor, so none can be skipped or
// reordered. The plane header relies on outputFormat from the image header, and the index table
// relies on the tile counts and bandsPresent. An embedded alpha plane gets a second context that
// borrows the first one's tile arrays and index table. Helpers return 0 or a negative code, and
// codes passed through fail() also stay in status.
constexpr uint8_t kSignature[8] = { 'W', 'M', 'P', 'H', 'O', 'T', 'O', 0 };

// Variable-length number whose first byte selects the form. Up to 250 it is the high byte of a
// 16-bit value, so 0x01 0x2C gives 300 and the largest short value is 64255. 251 announces 32 bits
// and 252 announces 64; 253 to 255 carry no further bytes and give 0.
uint64_t readVlwEsc(JxrByteStream& in)
{
    uint32_t first = in.getBits(8);
    if (first <= 250)
        return (first << 8) | in.getBits(8);
    if (first == 251) {
        uint32_t high = in.getBits(16);
        return uint64_t(high) << 16 | in.getBits(16);
    }
    if (first == 252) {
        uint64_t high = uint64_t(in.getBits(16)) << 16 | in.getBits(16);
        uint64_t low = uint64_t(in.getBits(16)) << 16 | in.getBits(16);
        return high << 32 | low;
    }
    return 0;
}

// Fills the image-wide fields and the tile layout. A wrong signature returns -2 without touching
// status, while the later failures go through fail() and stick to the context. Fields that are
// read and dropped still have to be consumed, or each later field would start at the wrong bit.
int32_t readImageHeader(JxrCodecContext* c, JxrByteStream& in)
{
    uint8_t signature[8];
    for (uint8_t& b : signature)
        b = uint8_t(in.getBits(8));
    if (std::memcmp(signature, kSignature, 8) != 0)
        return -2;
    in.getBits(4);
    c->hardTiling = int32_t(in.getBit());
    in.getBits(3);
    c->modeFlags = uint8_t(in.getBits(8));
    c->formatFlags = uint8_t(in.getBits(8));
    c->outputFormat = uint8_t(in.getBits(8));
    int color = c->outputFormat >> 4;
    int depth = c->outputFormat & 0x0F;
    // The two 1-bit depths count as equal for the check against the container. Only the local
    // depth is changed; outputFormat keeps the value as coded.
    if (depth == kBd1Black1)
        depth = kBd1White1;
    bool alpha = c->formatFlags & JxrCodecContext::kAlphaPlaneFlag;
    if (!c->decodesAlphaPlane && color != c->expectedColorFormat)
        return c->fail(-5);
    if (depth != c->expectedBitDepth)
        return c->fail(-5);
    // With a separate alpha plane the codestream must not flag an embedded one as well; otherwise
    // its flag has to agree with expectedAlpha.
    if (c->separateAlpha ? alpha : alpha != bool(c->expectedAlpha))
        return c->fail(-5);
    c->outputColorFormat = color;
    bool shortHeader = c->formatFlags & JxrCodecContext::kShortHeaderFlag;
    int sizeBits = shortHeader ? 16 : 32;
    c->widthMinus1 = int32_t(in.getBits(sizeBits));
    c->heightMinus1 = int32_t(in.getBits(sizeBits));
    // The +1 is done in 64 bits, so a coded 0xFFFFFFFF becomes 2^32 and cannot wrap to 0 and
    // match. A context that already has tile widths is refused too, because the allocation below
    // would overwrite the pointer.
    if (uint32_t(c->widthMinus1) + 1ull != uint64_t(uint32_t(c->expectedWidth))
        || uint32_t(c->heightMinus1) + 1ull != uint64_t(uint32_t(c->expectedHeight)) || c->tileWidths)
        return c->fail(-5);
    if (c->modeFlags & JxrCodecContext::kTilingFlag) {
        c->tileColumns = int32_t(in.getBits(12)) + 1;
        c->tileRows = int32_t(in.getBits(12)) + 1;
    } else {
        c->tileColumns = c->tileRows = 1;
    }
    c->tileWidths = static_cast<uint32_t*>(jxrAllocArray(2 * uint64_t(c->tileColumns), sizeof(uint32_t)));
    c->tileHeights = static_cast<uint32_t*>(jxrAllocArray(2 * uint64_t(c->tileRows), sizeof(uint32_t)));
    c->ownsTileArrays = true;
    if (!c->tileWidths || !c->tileHeights)
        return c->fail(-6);
    int tileBits = shortHeader ? 8 : 16;
    uint64_t start = 0;
    // The stream codes every tile width but the last. Coded widths 4 and 5 in an image 12
    // macroblocks across give starts 0, 4, 9; the last width, 12 - 9 = 3, can only be filled in
    // once the padded size is known.
    for (int i = 0; i < c->tileColumns - 1; ++i) {
        c->tileWidths[i] = in.getBits(tileBits);
        c->tileWidths[c->tileColumns + i] = uint32_t(start);
        start += c->tileWidths[i];
    }
    c->tileWidths[2 * c->tileColumns - 1] = uint32_t(start);
    uint64_t columnStartsSum = start;
    start = 0;
    for (int i = 0; i < c->tileRows - 1; ++i) {
        c->tileHeights[i] = in.getBits(tileBits);
        c->tileHeights[c->tileRows + i] = uint32_t(start);
        start += c->tileHeights[i];
    }
    c->tileHeights[2 * c->tileRows - 1] = uint32_t(start);
    uint64_t rowStartsSum = start;
    uint64_t width = uint64_t(uint32_t(c->widthMinus1)) + 1;
    uint64_t height = uint64_t(uint32_t(c->heightMinus1)) + 1;
    uint64_t paddedWidth, paddedHeight;
    if (c->formatFlags & JxrCodecContext::kWindowingFlag) {
        c->marginTop = uint16_t(in.getBits(6));
        c->marginLeft = uint16_t(in.getBits(6));
        c->marginBottom = uint16_t(in.getBits(6));
        c->marginRight = uint16_t(in.getBits(6));
        paddedWidth = width + c->marginLeft + c->marginRight;
        paddedHeight = height + c->marginTop + c->marginBottom;
    } else {
        c->marginTop = c->marginLeft = 0;
        // Without explicit margins the image is padded on the right and bottom to whole
        // macroblocks: width 100 leaves 100 % 16 = 4, so the margin is 12 and the padded width
        // 112. The outer % 16 turns 16 into 0 for sizes that are already multiples.
        c->marginBottom = uint16_t((16 - height % 16) % 16);
        c->marginRight = uint16_t((16 - width % 16) % 16);
        paddedWidth = width + c->marginRight;
        paddedHeight = height + c->marginBottom;
    }
    // Summed in 64 bits: a width near 2^32 must not wrap to a small
    // multiple of 16 and decode as an empty image.
    if (paddedWidth % 16 || paddedHeight % 16 || paddedWidth > UINT32_MAX || paddedHeight > UINT32_MAX)
        return c->fail(-5);
    c->paddedWidth = uint32_t(paddedWidth);
    c->paddedHeight = uint32_t(paddedHeight);
    uint64_t across = paddedWidth / 16, down = paddedHeight / 16;
    // Must come before the subtractions below, which would wrap if the coded tiles already
    // exceeded the image. A sum equal to the image size passes here but leaves a last tile of 0,
    // which the loops below refuse.
    if (columnStartsSum > across || rowStartsSum > down)
        return c->fail(-5);
    c->tileWidths[c->tileColumns - 1] = uint32_t(across - columnStartsSum);
    c->tileHeights[c->tileRows - 1] = uint32_t(down - rowStartsSum);
    for (int i = 0; i < c->tileColumns; ++i)
        if (c->tileWidths[i] == 0 && across > 0)
            return c->fail(-5);
    for (int i = 0; i < c->tileRows; ++i)
        if (c->tileHeights[i] == 0 && down > 0)
            return c->fail(-5);
    return 0;
}

} // namespace

// A single component has no mode field in the stream, so componentMode is left untouched in that
// case. The stride lets one routine fill both layouts: 1 walks dcQuant, while 16 from
// &lpQuant[0][0] walks lpQuant[k][0], the first set of each component.
void jxrReadQuantiser(JxrByteStream& in, int components, uint8_t* qp, int stride, int32_t* componentMode)
{
    if (components == 1) {
        qp[0] = uint8_t(in.getBits(8));
        return;
    }
    int mode = int(in.getBits(2));
    if (componentMode)
        *componentMode = mode;
    switch (mode) {
    case 0: {
        uint8_t v = uint8_t(in.getBits(8));
        for (int k = 0; k < components; ++k)
            qp[k * stride] = v;
        break;
    }
    case 1: {
        qp[0] = uint8_t(in.getBits(8));
        uint8_t chroma = uint8_t(in.getBits(8));
        for (int k = 1; k < components; ++k)
            qp[k * stride] = chroma;
        break;
    }
    case 2:
        for (int k = 0; k < components; ++k)
            qp[k * stride] = uint8_t(in.getBits(8));
        break;
    default:
        break;
    }
}

namespace {

// Reads one plane's header, for the image or for its alpha plane. The context's outputFormat must
// be set beforehand, since it decides which extra fields are present.
int32_t readPlaneHeader(JxrCodecContext* c, JxrByteStream& in, bool alphaPlane)
{
    c->internalFormat = uint8_t(in.getBits(3));
    // Both branches are needed because planeFlags starts out with kScaledArithmetic set. The
    // uniform flags further down start clear and are only ever added.
    if (in.getBit())
        c->planeFlags |= JxrCodecContext::kScaledArithmetic;
    else
        c->planeFlags &= uint8_t(~JxrCodecContext::kScaledArithmetic);
    c->bandsPresent = uint8_t(in.getBits(4));
    switch (c->internalFormat) {
    case kInternalYOnly:
        c->componentCount = 1;
        break;
    case kInternalYuv420:
        in.getBit();
        c->chromaCenterX = uint8_t(in.getBits(3));
        in.getBit();
        c->chromaCenterY = uint8_t(in.getBits(3));
        c->componentCount = 3;
        break;
    case kInternalYuv422:
        in.getBit();
        c->chromaCenterX = uint8_t(in.getBits(3));
        in.getBits(4);
        c->chromaCenterY = 0;
        c->componentCount = 3;
        break;
    case kInternalYuv444:
        in.getBits(8);
        c->componentCount = 3;
        break;
    case kInternalYuvK:
        c->componentCount = 4;
        break;
    case kInternalNComponent: {
        uint32_t minus1 = in.getBits(4);
        // 15 is an escape followed by a 12-bit field; that form is refused. The ordinary form is
        // limited to 8 components, fewer than kMaxChannels.
        if (minus1 == 15) {
            in.getBits(12);
            return c->fail(-5);
        }
        in.getBits(4);
        if (minus1 + 1 > 8)
            return c->fail(-5);
        c->componentCount = uint8_t(minus1 + 1);
        break;
    }
    default:
        return c->fail(-5);
    }
    // An alpha plane has to be a single-component plane, whatever the image plane uses.
    if (alphaPlane && c->internalFormat != kInternalYOnly)
        return c->fail(-5);
    switch (c->outputFormat & 0x0F) {
    case kBd16:
    case kBd16S:
    case kBd32S:
        c->shiftBits = uint8_t(in.getBits(8));
        break;
    case kBd32F:
        c->mantissaLength = uint8_t(in.getBits(8));
        c->exponentBias = uint8_t(in.getBits(8));
        break;
    case 5:
    case 11:
    case 12:
    case 13:
    case 14:
        return c->fail(-5);
    default:
        c->shiftBits = 0;
        break;
    }
    int components = c->componentCount;
    // When a uniform bit is 0 no quantiser follows it here, and the matching flag stays clear to
    // record that.
    if (in.getBit()) {
        c->planeFlags |= JxrCodecContext::kDcUniform;
        jxrReadQuantiser(in, components, c->dcQuant, 1, &c->dcComponentMode);
    }
    // bandsPresent decides which fields exist: 3 has neither LP nor HP quantisers, 2 has LP only,
    // and other values have both. Reading a field for a missing band would misplace the rest of
    // the header.
    if (c->bandsPresent != 3) {
        in.getBit();
        if (in.getBit()) {
            c->planeFlags |= JxrCodecContext::kLpUniform;
            c->lpQuantCount = 1;
            jxrReadQuantiser(in, components, &c->lpQuant[0][0], 16, &c->lpComponentMode);
        }
        if (c->bandsPresent != 2) {
            in.getBit();
            if (in.getBit()) {
                c->planeFlags |= JxrCodecContext::kHpUniform;
                c->hpQuantCount = 1;
                jxrReadQuantiser(in, components, &c->hpQuant[0][0], 16, &c->hpComponentMode);
            }
        }
    }
    // The header ends at an arbitrary bit; what follows, be it the alpha plane's header, the index
    // table or the profile block, is read from the next byte boundary.
    in.alignReader();
    return 0;
}

int32_t readIndexTable(JxrCodecContext* c, JxrByteStream& in)
{
    if (in.getBits(16) != 0x0001)
        return c->fail(-1);
    uint64_t count = uint64_t(c->tileRows) * uint64_t(c->tileColumns);
    // Frequency mode has one entry per band of each tile. Six tiles with bandsPresent 1 need 6 *
    // (4 - 1) = 18 entries. Values above 4 give a count of 0, which the range check below rejects
    // with -6.
    if (c->modeFlags & JxrCodecContext::kFrequencyModeFlag)
        count *= c->bandsPresent == 4 ? 4 : uint64_t(4 - (c->bandsPresent > 4 ? 4 : c->bandsPresent));
    if (c->indexTable)
        return c->fail(-5);
    // The upper bound keeps count * 8 bytes below 2^31 and lets the count fit the int32_t
    // indexEntryCount.
    if (count < 1 || count > 268435455u)
        return c->fail(-6);
    c->indexTable = static_cast<uint64_t*>(jxrAllocArray(count, sizeof(uint64_t)));
    if (!c->indexTable)
        return c->fail(-6);
    c->indexEntryCount = int32_t(count);
    for (uint64_t i = 0; i < count; ++i)
        c->indexTable[i] = readVlwEsc(in);
    return 0;
}

int32_t readProfileLevel(JxrCodecContext* c, JxrByteStream& in)
{
    // These defaults stand when the block is empty, and the limits below are then checked against
    // them.
    c->profile = 111;
    c->level = 255;
    uint64_t subsequent = readVlwEsc(in);
    uint64_t used = 0;
    if (subsequent > 0) {
        uint32_t last = 0;
        // Each entry takes 8 + 8 + 15 + 1 bits, hence the 4 bytes added to used. When there are
        // several entries, the last one read supplies profile and level.
        while (!last && used < subsequent) {
            c->profile = uint8_t(in.getBits(8));
            c->level = uint8_t(in.getBits(8));
            in.getBits(15);
            last = in.getBit();
            used += 4;
        }
        // Skips what remains of the declared length after the last entry, so the cursor ends up
        // behind the block. The stream size bounds the loop because the declared length may be a
        // 64-bit number.
        for (; used < subsequent && in.position() < in.size(); ++used)
            in.getBits(8);
    }
    int32_t result = c->checkProfile(1);
    if (result == 0)
        result = c->checkLevel(1);
    if (result != 0)
        return result;
    in.markByteBoundary();
    return 0;
}

// Needs a finished image header in c, because alpha never runs readImageHeader itself. Returns
// null when allocation fails.
JxrCodecContext* makeAlphaContext(JxrCodecContext* c)
{
    JxrCodecContext* alpha = JxrCodecContext::allocate();
    if (!alpha)
        return nullptr;
    // Shares the image's header values and tile layout; the buffers and the
    // plane header are its own.
    alpha->modeFlags = c->modeFlags;
    alpha->formatFlags = c->formatFlags;
    alpha->outputFormat = c->outputFormat;
    alpha->outputColorFormat = c->outputColorFormat;
    alpha->hardTiling = c->hardTiling;
    alpha->widthMinus1 = c->widthMinus1;
    alpha->heightMinus1 = c->heightMinus1;
    alpha->paddedWidth = c->paddedWidth;
    alpha->paddedHeight = c->paddedHeight;
    alpha->tileColumns = c->tileColumns;
    alpha->tileRows = c->tileRows;
    // Borrowed pointers: ownsTileArrays keeps its default of false here, so c remains the owner
    // and its arrays have to outlive alpha.
    alpha->tileWidths = c->tileWidths;
    alpha->tileHeights = c->tileHeights;
    alpha->marginTop = c->marginTop;
    alpha->marginLeft = c->marginLeft;
    alpha->marginBottom = c->marginBottom;
    alpha->marginRight = c->marginRight;
    alpha->tileRowToDecode = c->tileRowToDecode;
    alpha->deliversRows = 0;
    return alpha;
}

// Runs the header steps and stops at the first failure. allocateBuffers returns nothing and
// reports through status, which is why status is tested after each call.
int32_t decode(JxrCodecContext* c, JxrByteStream& in, int headerOnly)
{
    int32_t result = readImageHeader(c, in);
    if (result != 0 || (headerOnly & 1))
        return result;
    result = readPlaneHeader(c, in, false);
    if (result != 0)
        return result;
    c->allocateBuffers(0);
    if (c->status)
        return c->status;
    if (c->formatFlags & JxrCodecContext::kAlphaPlaneFlag) {
        c->alphaContext = makeAlphaContext(c);
        if (!c->alphaContext)
            return c->fail(-6);
        result = readPlaneHeader(c->alphaContext, in, true);
        if (result == 0) {
            c->alphaContext->allocateBuffers(0);
            result = c->alphaContext->status;
        }
        // The failure was recorded in the alpha context only, so it is copied into the image's
        // context, the one the caller can ask.
        if (result != 0)
            return c->fail(result);
    }
    if (c->modeFlags & JxrCodecContext::kIndexTableFlag) {
        result = readIndexTable(c, in);
        if (result != 0)
            return result;
        if (c->alphaContext)
            c->alphaContext->indexTable = c->indexTable;
    }
    result = readProfileLevel(c, in);
    if (result != 0)
        return result;
    return jxrDecodeTiles(c, in);
}

} // namespace

int32_t jxrDecodeImage(JxrCodecContext* context, const uint8_t* data, int32_t length, int headerOnly)
{
    if (!context)
        return -1;
    // A context that has failed once answers with its stored code and reads nothing.
    if (context->status)
        return context->status;
    if (!data || length < 0)
        return context->fail(-1);
    JxrInputStream in(data, length);
    int32_t result = decode(context, in, headerOnly);
    if (result == -2 || ((result == -5) && context->status == 0))
        return result; // a foreign signature and a refused profile or level are not stored
    if (result < 0)
        context->fail(result);
    return result;
}

} // namespace jpegxr
