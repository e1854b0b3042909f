// media/jpegxr/JxrEncoder.cpp: the encoder's entry, its headers and tiles,
// and the macroblock row pipeline between the source and the coder.
#include "media/jpegxr/JxrEncoder.h"

#include "media/jpegxr/JxrByteStream.h"
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrContainer.h"
#include "media/jpegxr/JxrEncoderCoding.h"
#include "media/jpegxr/JxrMemory.h"
#include "media/jpegxr/JxrOverlap.h"
#include "media/jpegxr/JxrTransforms.h"

#include <cstring>

namespace jpegxr {

namespace {

// Values of outputColorFormat, the layout in which the source supplies its samples. The coded
// layout is internalFormat and may differ from it. jxrEncodeSetUp uses these two to demand even
// sizes and margins.
constexpr int kSourceYuv420 = 1, kSourceYuv422 = 2;
// The low two bits of modeFlags. 0 runs no pre-filter, 1 runs the one over samples, and 2 adds the
// one over the blocks' gathered DC values; jxrEncodeSetUp refuses 3.
constexpr uint8_t kOverlapMask = 0x03;

bool encoderSubsampled(uint8_t format)
{
    return format == kInternalYuv420 || format == kInternalYuv422;
}

// A component's shape after the colour conversion: samples across and
// down, blocks across and down.
struct EncoderShape {
    int width, height, blocksAcross, blocksDown;
    int blocks() const { return blocksAcross * blocksDown; }
};

// Component 0 is full size in every format, and so are the others unless the format is subsampled.
// blocks() therefore gives 16, 8 (4:2:2) or 4 (4:2:0), and secondStage picks its transform by that
// number.
EncoderShape encoderShapeOf(const JxrCodecContext* c, int k)
{
    if (k > 0 && c->internalFormat == kInternalYuv420)
        return { 8, 8, 2, 2 };
    if (k > 0 && c->internalFormat == kInternalYuv422)
        return { 8, 16, 2, 4 };
    return { 16, 16, 4, 4 };
}

// The division is exact once jxrEncodeSetUp has rounded the padded sizes up to multiples of 16.
uint32_t macroblockRows(const JxrCodecContext* c)
{
    return c->paddedHeight / 16;
}

uint32_t macroblockColumns(const JxrCodecContext* c)
{
    return c->paddedWidth / 16;
}

// Takes a signed 64-bit row because the pipeline asks about rows before the first one while the
// ring fills, and about rows beyond the last one while it drains.
bool rowExists(const JxrCodecContext* c, int64_t row)
{
    return row >= 0 && row < int64_t(macroblockRows(c));
}

// --- The ring -----------------------------------------------------------

void ringRotate(JxrCodecContext* c)
{
    if (c->status)
        return;
    // The bound is checked before the loop indexes the per-component ring. A count outside 1 to 15
    // fails with -5 and leaves the ring and currentRow as they were.
    if (c->componentCount < 1 || c->componentCount > 15) {
        c->fail(-5);
        return;
    }
    size_t values = size_t(256) * macroblockColumns(c);
    for (int k = 0; k < c->componentCount; ++k) {
        int32_t** slots = c->rowCoefficients[k];
        int32_t* oldest = slots[4];
        // Only the five row pointers move, no samples. The row in slot s goes to slot s + 1, and
        // the buffer that falls out of slot 4 comes back as slot 0. memmove is needed because the
        // ranges overlap.
        std::memmove(&slots[1], &slots[0], 4 * sizeof(int32_t*));
        // Clearing matters below the last image row, where nothing is fetched into slot 0: it then
        // holds zeros instead of an old row's coefficients.
        std::memset(oldest, 0, values * sizeof(int32_t));
        slots[0] = oldest;
    }
    ++c->currentRow;
}

// Vertical halving of 4:2:0 chroma in slot 1 (row `row`): rows 14 and 15 of
// the row above come from the copy its own halving left.
void downsample420Vertical(JxrCodecContext* c, int64_t row)
{
    uint32_t columns = macroblockColumns(c);
    bool top = row == 0, bottom = row + 1 == int64_t(macroblockRows(c));
    for (int k = 1; k <= 2; ++k) {
        int32_t* current = c->rowCoefficients[k][1];
        const int32_t* below = c->rowCoefficients[k][0];
        int32_t* above = c->chromaBelow[k]; // 16 values a column: rows 14, 15
        for (uint32_t col = 0; col < columns; ++col) {
            // The filter writes its result over its own input, so it reads from this copy of the 8
            // x 16 samples.
            int32_t copy[128];
            std::memcpy(copy, current + 256 * col, sizeof copy);
            auto at = [&](int y, int x) -> int32_t {
                if (y < 0) {
                    // At the top of the image the rows are mirrored about row 0: row -1 reads row
                    // 1 and row -2 reads row 2. Elsewhere `above` holds row 14 at offset 0 and row
                    // 15 at offset 8 of each column's 16 values.
                    if (top)
                        return copy[8 * (-y) + x];
                    return above[16 * col + 8 * (y + 2) + x];
                }
                // The largest row asked for is 2 * 7 + 2 = 16, so one row below is enough. At the
                // image's bottom it is mirrored to row 14. Otherwise it is row 0 of slot 0, which
                // must still be in raster order; toBlockOrder therefore touches slot 1 alone.
                if (y > 15) {
                    if (bottom)
                        return copy[8 * 14 + x];
                    return below[256 * col + x];
                }
                return copy[8 * y + x];
            };
            int32_t* out = current + 256 * col;
            // Output row r is centred on input row 2r with weights 1, 4, 6, 4, 1, which sum to 16;
            // the 8 rounds. A flat area keeps its value: at 100 the sum is 1600 + 8, and 1608 >> 4
            // is 100.
            for (int r = 0; r < 8; ++r)
                for (int x = 0; x < 8; ++x)
                    out[8 * r + x] = (at(2 * r - 2, x) + 4 * at(2 * r - 1, x) + 6 * at(2 * r, x)
                                         + 4 * at(2 * r + 1, x) + at(2 * r + 2, x) + 8)
                        >> 4;
            // The lower eight input rows still lie behind the 64 results. They are cleared because
            // storeRow later copies all 256 values of the macroblock.
            for (int i = 0; i < 128; ++i)
                out[64 + i] = 0;
            // Saved from the unfiltered copy, and only after this column has used the old
            // contents, since the row below needs these two rows as they were before halving.
            std::memcpy(above + 16 * col, copy + 8 * 14, 16 * sizeof(int32_t));
        }
    }
}

// Raster order to 4 x 4 block order, every macroblock of slot 1.
void toBlockOrder(JxrCodecContext* c)
{
    uint32_t columns = macroblockColumns(c);
    for (int k = 0; k < c->componentCount; ++k) {
        EncoderShape s = encoderShapeOf(c, k);
        int values = s.width * s.height;
        for (uint32_t col = 0; col < columns; ++col) {
            int32_t* mb = c->rowCoefficients[k][1] + 256 * col;
            int32_t copy[256];
            std::memcpy(copy, mb, sizeof(int32_t) * size_t(values));
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    // For a 16 x 16 component, the sample at x = 9, y = 5 is in block 1 * 4 + 2 =
                    // 6 and goes to 16 * 6 + 4 * 1 + 1 = 101, from raster position 16 * 5 + 9 =
                    // 89. The two orders overlap, hence the copy.
                    int block = (y / 4) * s.blocksAcross + x / 4;
                    mb[16 * block + 4 * (y % 4) + x % 4] = copy[s.width * y + x];
                }
        }
    }
}

// The first transform stage and the highpass quantiser, slot 2.
void firstStage(JxrCodecContext* c)
{
    uint32_t columns = macroblockColumns(c);
    for (int k = 0; k < c->componentCount && !c->status; ++k) {
        EncoderShape s = encoderShapeOf(c, k);
        // One step serves the whole component, taken from its first highpass quantiser. It is
        // checked here because jxrQuantiseDeadZone divides by it.
        int32_t step = quantiserStep(c, c->hpQuant[k][0], 1);
        if (step < 1) {
            c->fail(-5);
            return;
        }
        for (uint32_t col = 0; col < columns; ++col) {
            int32_t* mb = c->rowCoefficients[k][2] + 256 * col;
            int32_t blocks[256];
            // The output layout differs from the input's, so writing in place would destroy blocks
            // not yet transformed.
            std::memcpy(blocks, mb, sizeof(int32_t) * size_t(16 * s.blocks()));
            for (int b = 0; b < s.blocks(); ++b) {
                int32_t* block = blocks + 16 * b;
                jxrForwardCoreTransform(block);
                // The blocks' DC values gather unquantised at the front, where secondStage
                // transforms them again. Block b's 15 highpass values follow from 16 + 15 * b:
                // block 3 takes 61 to 75, and block 15 ends at 255.
                mb[b] = block[0];
                for (int i = 0; i < 15; ++i)
                    mb[16 + 15 * b + i] = jxrQuantiseDeadZone(block[1 + i], step);
            }
        }
    }
}

// The second stage and the DC and lowpass quantisers, slot 3.
void secondStage(JxrCodecContext* c)
{
    uint32_t columns = macroblockColumns(c);
    bool scaled = c->planeFlags & JxrCodecContext::kScaledArithmetic;
    for (int k = 0; k < c->componentCount && !c->status; ++k) {
        EncoderShape s = encoderShapeOf(c, k);
        // Component 0 asks for its steps with a shift of 1 and the others with 0, whereas
        // firstStage passes 1 for every component.
        int shift = k == 0 ? 1 : 0;
        int32_t dcStep = quantiserStep(c, c->dcQuant[k], shift);
        int32_t lpStep = quantiserStep(c, c->lpQuant[k][0], shift);
        if (dcStep < 1 || lpStep < 1) {
            c->fail(-5);
            return;
        }
        for (uint32_t col = 0; col < columns; ++col) {
            int32_t* mb = c->rowCoefficients[k][3] + 256 * col;
            int count = s.blocks();
            // With scaled arithmetic the DC values of every component but the first are halved
            // before the second transform. The highpass values were already quantised in
            // firstStage and are not touched.
            if (scaled && k > 0)
                for (int i = 0; i < count; ++i)
                    mb[i] >>= 1;
            if (count == 16) {
                // The transform follows the block grid: 4 x 4 takes the core transform, 2 x 2 one
                // Hadamard. The 2 x 4 grid of 4:2:2 takes a Hadamard on its upper and on its lower
                // four blocks, and then a lifting step joins the two resulting first values at 0
                // and 4.
                jxrForwardCoreTransform(mb);
            } else if (count == 4) {
                swapInts(mb[1], mb[2]);
                jxrHadamard2x2(mb);
            } else {
                swapInts(mb[1], mb[2]);
                swapInts(mb[5], mb[6]);
                jxrHadamard2x2(mb);
                jxrHadamard2x2(mb + 4);
                jxrLiftingPairForward(mb[0], mb[4]);
            }
            // Value 0 is now the macroblock's single DC and is rounded to nearest. The remaining
            // count - 1 values are lowpass and go through the dead zone, which sends more small
            // values to zero.
            mb[0] = jxrQuantiseToNearest(mb[0], dcStep);
            for (int i = 1; i < count; ++i)
                mb[i] = jxrQuantiseDeadZone(mb[i], lpStep);
        }
    }
}

// The pre-filters of one level over a ring row and the row below it.
void preFilter(JxrCodecContext* c, bool lowpass, int upperSlot, int64_t row)
{
    uint32_t rows = macroblockRows(c);
    for (int k = 0; k < c->componentCount; ++k) {
        EncoderShape s = encoderShapeOf(c, k);
        int32_t* upper = c->rowCoefficients[k][upperSlot];
        // The row below sits one slot lower because it is newer. At the last image row that slot
        // holds no image row, so null is passed instead of its zeros.
        int32_t* lower = rowExists(c, row + 1) ? c->rowCoefficients[k][upperSlot - 1] : nullptr;
        if (lowpass) {
            // The lowpass grid counts one value per block, namely the DC values firstStage
            // gathered. The other grid counts samples, so it has to run before firstStage replaces
            // them.
            JxrFilterGrid<true> grid
                = { c, k, true, s.blocksAcross, s.blocksDown, upper, lower, uint32_t(row), 0, rows };
            bool full = s.blocksAcross == 4;
            grid.pass(full ? 2 : 1, full ? 4 : 2);
        } else {
            JxrFilterGrid<true> grid
                = { c, k, false, s.width, s.height, upper, lower, uint32_t(row), 0, rows };
            grid.pass(2, 4);
        }
    }
}

// Advances each row in the ring by one stage after a rotation, where slot s holds image row n + 4
// - s. Row n + 3 is put in block order, row n + 2 gets the first transform and row n + 1 the
// second, so a row is finished when it reaches slot 4. The stages must run in this order: each
// pre-filter also changes the row below, which the step before it has just brought to the matching
// state.
void transformRow(JxrCodecContext* c, int64_t n)
{
    if (c->status)
        return;
    int overlap = c->modeFlags & kOverlapMask;
    if (rowExists(c, n + 3)) {
        // Halving comes before the reordering because it works on raster rows, and it needs the
        // row after it, already fetched into slot 0.
        if (c->internalFormat == kInternalYuv420 && c->outputColorFormat == 7)
            downsample420Vertical(c, n + 3);
        toBlockOrder(c);
    }
    if (rowExists(c, n + 2)) {
        if (overlap >= 1)
            preFilter(c, false, 2, n + 2);
        // Runs after the pre-filter, which has by now treated both edges of this row: the upper
        // one in the previous call, as the lower row of the pair, and the lower one just now.
        firstStage(c);
    }
    if (rowExists(c, n + 1)) {
        if (overlap == 2)
            preFilter(c, true, 3, n + 1);
        // The lowpass filter above reads the DC values of row n + 2 as well, which firstStage
        // produced a moment ago in this same call.
        secondStage(c);
    }
}

// Slot 4 into the macroblock store at `row`, with the quantisers in force.
void storeRow(JxrCodecContext* c, uint32_t row)
{
    uint32_t columns = macroblockColumns(c);
    for (int k = 0; k < c->componentCount; ++k)
        for (uint32_t col = 0; col < columns; ++col) {
            // `row` counts from the top of the image, not of the tile. Every column is stored at
            // once, so tiles further right can code from the store without transforming anything.
            JxrMacroblock* mb = c->storeAt(k, row, col);
            std::memcpy(mb->coefficients, c->rowCoefficients[k][4] + 256 * col, 256 * sizeof(int32_t));
            std::memset(mb->predictors, 0, sizeof mb->predictors);
            // The quantiser bytes come from index 0, so the index stored with the macroblock must
            // be 0 too.
            mb->lpQpIndex = 0;
            mb->dcQp = c->dcQuant[k];
            mb->lpQp = c->lpQuant[k][0];
            mb->hpQp = c->hpQuant[k][0];
            mb->hpPredictMode = 2;
            mb->hpBlockPattern = 0;
        }
}

// The array holds `count` sizes followed by `count` start positions, as tileLayout lays them out.
// For sizes 3, 3, 4 it is 3, 3, 4, 0, 3, 7, and tile 2 starts at 7.
uint32_t encoderTileStart(const uint32_t* sizes, int count, int i)
{
    return sizes[count + i];
}

// --- Headers --------------------------------------------------------------

void componentModeWrite(JxrCodecContext* c, JxrByteStream& out, int mode, const uint8_t* qp, int stride)
{
    if (c->status)
        return;
    int components = c->componentCount;
    if (components == 1) {
        // One component has nothing to choose between, so no mode bits are written, and a mode
        // other than 0 is refused. alphaSetUp sets its modes to 0 for this reason.
        if (mode != 0) {
            c->fail(-5);
            return;
        }
        out.putBitsN(qp[0], 8);
        return;
    }
    out.putBits2(uint32_t(mode) & 3);
    // Mode 0 writes one quantiser for all components, mode 1 one for the first and one shared by
    // the rest, and mode 2 one for each. `stride` is the distance from one component's value to
    // the next: 1 in dcQuant, 16 in the lowpass and highpass tables.
    switch (mode) {
    case 0:
        out.putBitsN(qp[0], 8);
        break;
    case 1:
        out.putBitsN(qp[0], 8);
        out.putBitsN(qp[stride], 8);
        break;
    case 2:
        for (int k = 0; k < components; ++k)
            out.putBitsN(qp[k * stride], 8);
        break;
    case 3:
        break;
    default:
        c->fail(-5);
    }
}

void imageHeaderWrite(JxrCodecContext* c, JxrByteStream& out)
{
    static constexpr char kSignature[8] = { 'W', 'M', 'P', 'H', 'O', 'T', 'O', 0 };
    for (char ch : kSignature)
        out.putBitsN(uint8_t(ch), 8);
    out.putBits4(1);
    out.putBit(c->hardTiling ? 1 : 0);
    out.putBits3(1);
    out.putBitsN(c->modeFlags, 8);
    out.putBitsN(c->formatFlags, 8);
    out.putBitsN(c->outputFormat, 8);
    // The flag must already be settled by jxrEncodeSetUp, as it fixes the field widths here: 16 or
    // 32 bits for the sizes, 8 or 16 for the tiles.
    bool shortHeader = c->formatFlags & JxrCodecContext::kShortHeaderFlag;
    int sizeBits = shortHeader ? 16 : 32;
    out.putBitsN(uint32_t(c->widthMinus1), sizeBits);
    out.putBitsN(uint32_t(c->heightMinus1), sizeBits);
    if (c->modeFlags & JxrCodecContext::kTilingFlag) {
        out.putBits12(uint32_t(c->tileColumns - 1));
        out.putBits12(uint32_t(c->tileRows - 1));
        int tileBits = shortHeader ? 8 : 16;
        // The last width and height are not written. They are what the others leave of the padded
        // image, which is also how tileLayout works them out.
        for (int i = 0; i + 1 < c->tileColumns; ++i)
            out.putBitsN(c->tileWidths[i], tileBits);
        for (int i = 0; i + 1 < c->tileRows; ++i)
            out.putBitsN(c->tileHeights[i], tileBits);
    }
    // Without the flag the top and left margins are 0, and the other two follow from rounding the
    // size up to a multiple of 16.
    if (c->formatFlags & JxrCodecContext::kWindowingFlag) {
        out.putBits6(c->marginTop);
        out.putBits6(c->marginLeft);
        out.putBits6(c->marginBottom);
        out.putBits6(c->marginRight);
    }
}

// The alpha plane's context: the image context's settings for one
// component of internal format 0, with buffers of its own.
void alphaSetUp(JxrCodecContext* c)
{
    bool windowed = c->formatFlags & JxrCodecContext::kWindowingFlag;
    JxrWindow window = { uint8_t(windowed ? 1 : 0), uint8_t(c->marginTop), uint8_t(c->marginLeft),
        uint8_t(c->marginBottom), uint8_t(c->marginRight) };
    JxrCodecContext* alpha = JxrCodecContext::createForEncoding(
        uint32_t(c->widthMinus1) + 1, uint32_t(c->heightMinus1) + 1, &window);
    if (!alpha) {
        c->fail(-6);
        return;
    }
    // Attached before the steps that can still fail, so the new context stays reachable from the
    // image context whatever happens next.
    c->alphaContext = alpha;
    alpha->paddedWidth = c->paddedWidth;
    alpha->paddedHeight = c->paddedHeight;
    alpha->marginTop = c->marginTop;
    alpha->marginLeft = c->marginLeft;
    alpha->marginBottom = c->marginBottom;
    alpha->marginRight = c->marginRight;
    alpha->hardTiling = c->hardTiling;
    alpha->modeFlags = c->modeFlags;
    alpha->formatFlags = c->formatFlags;
    alpha->outputFormat = c->outputFormat;
    alpha->outputColorFormat = c->outputColorFormat;
    alpha->trimFlexbits = c->trimFlexbits;
    alpha->bandsPresent = c->bandsPresent;
    alpha->bandsKept = c->bandsKept;
    alpha->tileColumns = c->tileColumns;
    alpha->tileRows = c->tileRows;
    alpha->tileWidths = c->tileWidths;
    alpha->tileHeights = c->tileHeights;
    // Both contexts use the same two arrays, and the image context remains their owner; a second
    // owner would free them twice.
    alpha->ownsTileArrays = false;
    alpha->indexTable = c->indexTable;
    alpha->indexEntryCount = c->indexEntryCount;
    alpha->planeFlags = c->planeFlags;
    alpha->shiftBits = c->shiftBits;
    alpha->mantissaLength = c->mantissaLength;
    alpha->exponentBias = c->exponentBias;
    alpha->lpQuantCount = c->lpQuantCount;
    alpha->hpQuantCount = c->hpQuantCount;
    std::memcpy(alpha->dcQuant, c->dcQuant, sizeof alpha->dcQuant);
    std::memcpy(alpha->lpQuant, c->lpQuant, sizeof alpha->lpQuant);
    std::memcpy(alpha->hpQuant, c->hpQuant, sizeof alpha->hpQuant);
    alpha->profile = c->profile;
    alpha->level = c->level;
    alpha->sourceCallback = c->sourceCallback;
    alpha->userDataPointer = c->userDataPointer;
    alpha->deliversRows = 0;
    // Comes after the copies, because the image's own format and component count must not carry
    // over to this plane. The buffers are then allocated for the single component.
    alpha->setInternalColorFormat(kInternalYOnly, 1);
    alpha->allocateBuffers(1);
    alpha->dcComponentMode = alpha->lpComponentMode = alpha->hpComponentMode = 0;
    // The same start as the image context's. jxrEncodeRowStep moves both counters together and
    // tests only the image's.
    alpha->currentRow = -5;
    if (alpha->status)
        c->fail(alpha->status == -6 ? -6 : -5);
}

int32_t tileLayout(JxrCodecContext* c)
{
    uint32_t across = macroblockColumns(c), down = macroblockRows(c);
    bool tiled = c->modeFlags & JxrCodecContext::kTilingFlag;
    if (!tiled)
        c->tileColumns = c->tileRows = 1;
    // Twice the count, since the start positions follow the sizes in the same array.
    uint32_t* widths = static_cast<uint32_t*>(jxrAllocArray(uint64_t(c->tileColumns) * 2, sizeof(uint32_t)));
    uint32_t* heights = static_cast<uint32_t*>(jxrAllocArray(uint64_t(c->tileRows) * 2, sizeof(uint32_t)));
    if (!widths || !heights) {
        jxrFree(widths);
        jxrFree(heights);
        return c->fail(-6);
    }
    // Sizes from the caller count only when both arrays are given. They are copied before the old
    // arrays are released, because those may be the very arrays copied from.
    bool fromCaller = tiled && c->tileWidths && c->tileHeights;
    if (fromCaller) {
        std::memcpy(widths, c->tileWidths, sizeof(uint32_t) * size_t(c->tileColumns));
        std::memcpy(heights, c->tileHeights, sizeof(uint32_t) * size_t(c->tileRows));
    }
    if (c->ownsTileArrays) {
        jxrFree(c->tileWidths);
        jxrFree(c->tileHeights);
    }
    // Handed to the context before the sizes are checked, so a refused layout leaves no array
    // without an owner.
    c->tileWidths = widths;
    c->tileHeights = heights;
    c->ownsTileArrays = true;
    // Hard tiles with subsampled chroma and both overlap levels must be at least two macroblocks
    // wide. Heights have a least size of 1 in every case.
    uint32_t narrowest
        = encoderSubsampled(c->internalFormat) && (c->modeFlags & kOverlapMask) == 2 && c->hardTiling ? 2 : 1;
    auto layOut = [&](uint32_t* sizes, int count, uint32_t total, uint32_t least) -> bool {
        // A first size of 0 asks for even tiles, as do absent arrays. Ten columns in three tiles
        // give 3 and 3, and the last takes the remaining 4. A caller's own last size is
        // overwritten in the same way.
        if (!tiled || !fromCaller || sizes[0] == 0) {
            for (int i = 0; i + 1 < count; ++i)
                sizes[i] = total / uint32_t(count);
        }
        uint64_t used = 0;
        for (int i = 0; i + 1 < count; ++i) {
            if (sizes[i] < least)
                return false;
            used += sizes[i];
        }
        // The sum is kept in 64 bits so that large sizes cannot wrap, and the last tile must be
        // left its least size as well. More tiles than macroblocks fails earlier, since the even
        // size becomes 0.
        if (used + least > total)
            return false;
        sizes[count - 1] = uint32_t(total - used);
        uint32_t start = 0;
        for (int i = 0; i < count; ++i) {
            sizes[count + i] = start;
            start += sizes[i];
        }
        return true;
    };
    if (!layOut(widths, c->tileColumns, across, narrowest) || !layOut(heights, c->tileRows, down, 1))
        return c->fail(-5);
    return 0;
}

void profileLevelWrite(JxrCodecContext* c, JxrByteStream& out)
{
    // The 4 is the number of bytes that follow: 8 + 8 + 15 + 1 bits make 32.
    out.putVlwEsc(4);
    out.putBitsN(c->profile, 8);
    out.putBitsN(c->level, 8);
    out.putBits15(0);
    out.putBit(1);
}

// --- Tiles ----------------------------------------------------------------

void macroblockEncode(JxrCodecContext* c, JxrByteStream& out, const JxrMbPosition& p)
{
    // Prediction comes first because the coders below work on what it leaves in the store.
    // bandsPresent then cuts the sequence short: 3 stops after DC and 2 after lowpass. The null
    // means that no separate stream takes the flexbits.
    jxrMbPredict(c, p);
    jxrMbDcEncode(c, out, p);
    if (c->bandsPresent == 3)
        return;
    jxrMbLpEncode(c, out, p);
    if (c->bandsPresent == 2)
        return;
    jxrMbCbpHpEncode(c, out, p);
    jxrMbHpEncode(c, out, p, nullptr);
}

// Every band of an encoding context is plane-uniform (its quantiser
// setters make it so); anything else has no tile quantisers to write.
bool planesUniform(JxrCodecContext* c)
{
    for (JxrCodecContext* plane : { c, c->alphaContext }) {
        if (!plane)
            continue;
        // Only bands that will be coded are required to be uniform: with bandsPresent 3 just DC,
        // with 2 DC and lowpass, below 2 all three. A failure in the alpha plane is recorded on
        // the image context.
        uint8_t uniform = JxrCodecContext::kDcUniform;
        if (plane->bandsPresent != 3)
            uniform |= JxrCodecContext::kLpUniform;
        if (plane->bandsPresent < 2)
            uniform |= JxrCodecContext::kHpUniform;
        if ((plane->planeFlags & uniform) != uniform) {
            c->fail(-5);
            return false;
        }
    }
    return true;
}

void tileSpatialEncode(JxrCodecContext* c, JxrByteStream& out, int tileRow, int tileColumn)
{
    JxrCodecContext* alpha = c->alphaContext;
    out.putByte(0);
    out.putByte(0);
    out.putByte(1);
    out.putByte(0);
    if (c->formatFlags & JxrCodecContext::kTrimFlexbitsFlag)
        out.putBits4(c->trimFlexbits);
    if (!planesUniform(c))
        return;
    uint32_t width = c->tileWidths[tileColumn], height = c->tileHeights[tileRow];
    uint32_t left = encoderTileStart(c->tileWidths, c->tileColumns, tileColumn);
    uint32_t top = encoderTileStart(c->tileHeights, c->tileRows, tileRow);
    for (uint32_t y = 0; y < height && !c->status; ++y) {
        // Must precede the macroblocks of the row, because it puts the transformed row into the
        // store they are coded from.
        jxrEncodeRowStep(c, tileColumn, tileRow, y, 1);
        for (uint32_t x = 0; x < width && !c->status; ++x) {
            JxrMbPosition p = { tileColumn, x, y, left + x, top + y };
            macroblockEncode(c, out, p);
            // The alpha macroblock follows its image macroblock directly in the same stream. Its
            // status is passed on because the loops watch only the image context.
            if (alpha && !c->status) {
                macroblockEncode(alpha, out, p);
                if (alpha->status)
                    c->fail(alpha->status);
            }
        }
    }
    // Ends the tile on a byte boundary and empties the bit buffer, so that the next tile starts on
    // a whole byte and size() gives this tile's true end.
    out.padByte();
    out.flushBits();
}

void tileStartCode(JxrByteStream& out)
{
    out.putByte(0);
    out.putByte(0);
    out.putByte(1);
    out.putByte(0);
}

// One band of a frequency-mode tile: every macroblock row, image plane
// then alpha plane; the DC band prepares (and predicts) the rows that the
// later bands code from the store. End positions go to `ends`.
void tileBandsEncode(JxrCodecContext* c, JxrByteStream& out, int tileRow, int tileColumn, uint64_t* ends)
{
    JxrCodecContext* alpha = c->alphaContext;
    uint32_t width = c->tileWidths[tileColumn], height = c->tileHeights[tileRow];
    uint32_t left = encoderTileStart(c->tileWidths, c->tileColumns, tileColumn);
    uint32_t top = encoderTileStart(c->tileHeights, c->tileRows, tileRow);
    // Four bands are DC, lowpass, highpass and flexbits, and a larger bandsKept drops them from
    // the end. jxrEncodeSetUp reserves the same number of index entries per tile, so `ends` has
    // room for each.
    int bands = 4 - c->bandsKept;
    if (!planesUniform(c))
        return;
    JxrOutputStream flexbits;
    for (int band = 0; band < bands && !c->status; ++band) {
        bool flex = band == 3;
        if (flex) {
            // The flexbits were gathered beside the highpass band.
            flexbits.padByte();
            flexbits.flushBits();
            // The flexbits become the tile's last band. They need a stream of their own because
            // they arise macroblock by macroblock together with the highpass values but must lie
            // behind all of them.
            if (out.write(flexbits.bytes(), flexbits.size()) != flexbits.size())
                c->fail(-6);
            ends[band] = uint64_t(out.size());
            break;
        }
        tileStartCode(out);
        // The flexbits band's start code and trim value have to be in its stream before the first
        // highpass macroblock adds to it. With three bands that stream stays unused.
        if (band == 2 && bands == 4) {
            tileStartCode(flexbits);
            if (c->formatFlags & JxrCodecContext::kTrimFlexbitsFlag)
                flexbits.putBits4(c->trimFlexbits);
        }
        for (uint32_t y = 0; y < height && !c->status; ++y) {
            // Only the DC band asks for fresh rows. Later bands go over the same rows again, and
            // transforming anew would pull further source rows into the ring.
            jxrEncodeRowStep(c, tileColumn, tileRow, y, band == 0 ? 1 : 0);
            for (uint32_t x = 0; x < width && !c->status; ++x) {
                JxrMbPosition p = { tileColumn, x, y, left + x, top + y };
                for (JxrCodecContext* plane : { c, alpha }) {
                    if (!plane)
                        continue;
                    if (band == 0) {
                        // Prediction runs once, with the DC band. The later bands find its result
                        // in the store, and a second run would work on values already predicted.
                        jxrMbPredict(plane, p);
                        jxrMbDcEncode(plane, out, p);
                    } else if (band == 1) {
                        jxrMbLpEncode(plane, out, p);
                    } else {
                        jxrMbCbpHpEncode(plane, out, p);
                        jxrMbHpEncode(plane, out, p, bands == 4 ? &flexbits : nullptr);
                    }
                    if (plane->status)
                        c->fail(plane->status);
                }
            }
        }
        out.padByte();
        out.flushBits();
        ends[band] = uint64_t(out.size());
    }
}

} // namespace

// Rounds halves away from zero and treats both signs alike: with step 10, 14 gives 1, 15 gives 2
// and -15 gives -2. The step must be at least 1, which the transform stages check.
int32_t jxrQuantiseToNearest(int32_t value, int32_t step)
{
    int32_t magnitude = value < 0 ? -value : value;
    int32_t q = (magnitude + step / 2) / step;
    return value < 0 ? -q : q;
}

// Adds about 3/8 of a step instead of a half, so a value needs roughly 5/8 of a step to count.
// With step 8 the addend is 25 / 8 = 3: 4 gives 0, 5 gives 1, 12 gives 1 and 13 gives 2. With step
// 1 the addend is 0 and values pass unchanged.
int32_t jxrQuantiseDeadZone(int32_t value, int32_t step)
{
    int32_t magnitude = value < 0 ? -value : value;
    int32_t q = (magnitude + (3 * step + 1) / 8) / step;
    return value < 0 ? -q : q;
}

// Makes row `row` of a tile row available in the store. Rows must be asked for in ascending order,
// with the first tile column leading: its fresh pass transforms whole image rows, and other
// columns and later bands merely advance the counter.
void jxrEncodeRowStep(JxrCodecContext* c, int tileColumn, int tileRow, uint32_t row, int fresh)
{
    if (c->status)
        return;
    JxrCodecContext* alpha = c->alphaContext;
    uint32_t top = c->tileHeights ? encoderTileStart(c->tileHeights, c->tileRows, tileRow) : 0;
    // The ring runs on across tile rows; only the counter is re-based.
    if (row == 0 && c->currentRow >= 0) {
        // One below the first row, so that a fresh pass rotates exactly once for row 0 and a
        // waiting pass counts up to 0. The -5 of the very first tile is left alone because the
        // ring is still empty then.
        c->currentRow = -1;
        if (alpha)
            alpha->currentRow = -1;
    }
    if (tileColumn != 0 || !fresh) {
        // The row was prepared with the first tile column and waits in the
        // store.
        ++c->currentRow;
        if (alpha)
            ++alpha->currentRow;
        return;
    }
    // From -5 the first call runs five times, fetching image rows 0 to 4, until row 0 reaches slot
    // 4. Each later row takes one turn.
    while (c->currentRow < int32_t(row) && !c->status) {
        ringRotate(c);
        if (alpha)
            ringRotate(alpha);
        // currentRow counts within the tile row, so `top` is added to get the image row in slot 4.
        // The newest row, in slot 0, is four further on.
        int64_t n = int64_t(top) + c->currentRow;
        if (rowExists(c, n + 4))
            jxrFetchSourceRow(c, int32_t(n + 4));
        transformRow(c, n);
        // The source is fetched through the image context alone, after both rings have rotated,
        // and before either plane is transformed.
        if (alpha) {
            transformRow(alpha, n);
            if (alpha->status)
                c->fail(alpha->status);
        }
    }
    if (c->status)
        return;
    storeRow(c, top + row);
    if (alpha)
        storeRow(alpha, top + row);
}

void jxrPlaneHeaderWrite(JxrCodecContext* c, JxrByteStream& out)
{
    if (c->status)
        return;
    out.putBits3(c->internalFormat);
    out.putBit(c->planeFlags & JxrCodecContext::kScaledArithmetic ? 1 : 0);
    out.putBits4(c->bandsPresent);
    switch (c->internalFormat) {
    // The format decides the component count, except for the N-component format, whose count the
    // context already holds and which is written less 1 in four bits.
    case kInternalYOnly:
        c->componentCount = 1;
        break;
    case kInternalYuv420:
    case kInternalYuv422:
    case kInternalYuv444:
        out.putBitsN(0, 8);
        c->componentCount = 3;
        break;
    case kInternalYuvK:
        c->componentCount = 4;
        break;
    case kInternalNComponent:
        out.putBits4(uint32_t(c->componentCount - 1) & 15);
        out.putBits4(0);
        break;
    default:
        c->fail(-5);
        return;
    }
    switch (c->outputFormat & 0x0F) {
    case 2: // BD16
    case 3: // BD16S
    case 6: // BD32S
        out.putBitsN(c->shiftBits, 8);
        break;
    case 7: // BD32F
        out.putBitsN(c->mantissaLength, 8);
        out.putBitsN(c->exponentBias, 8);
        break;
    default:
        break;
    }
    bool dcUniform = c->planeFlags & JxrCodecContext::kDcUniform;
    out.putBit(dcUniform ? 1 : 0);
    if (dcUniform)
        componentModeWrite(c, out, c->dcComponentMode, c->dcQuant, 1);
    // The header ends early for bands that are not coded: nothing on lowpass at 3, nothing on
    // highpass at 2.
    if (c->bandsPresent != 3) {
        out.putBit(0);
        bool lpUniform = c->planeFlags & JxrCodecContext::kLpUniform;
        out.putBit(lpUniform ? 1 : 0);
        if (lpUniform) {
            if (c->lpQuantCount < 1)
                c->fail(-5);
            // Each round writes quantiser n for the components together. The pointer starts at
            // component 0's entry n, and a stride of 16 leads to entry n of the next component.
            for (int n = 0; n < c->lpQuantCount && !c->status; ++n)
                componentModeWrite(c, out, c->lpComponentMode, &c->lpQuant[0][n], 16);
        }
        if (c->bandsPresent != 2) {
            out.putBit(0);
            bool hpUniform = c->planeFlags & JxrCodecContext::kHpUniform;
            out.putBit(hpUniform ? 1 : 0);
            if (hpUniform) {
                if (c->hpQuantCount < 1)
                    c->fail(-5);
                for (int n = 0; n < c->hpQuantCount && !c->status; ++n)
                    componentModeWrite(c, out, c->hpComponentMode, &c->hpQuant[0][n], 16);
            }
        }
    }
    // The alpha plane's header, or whatever follows, starts on a whole byte.
    out.padByte();
}

int32_t jxrEncodeSetUp(JxrCodecContext* c)
{
    if (!c)
        return -5;
    if (c->status)
        return c->status;
    // 1. Tile counts.
    if (c->tileColumns == 0)
        c->tileColumns = 1;
    if (c->tileRows == 0)
        c->tileRows = 1;
    // Several tiles turn the flag on even if the caller left it off; without it tileLayout would
    // set both counts back to 1.
    if (c->tileColumns > 1 || c->tileRows > 1)
        c->modeFlags |= JxrCodecContext::kTilingFlag;
    // 2. The window.
    uint32_t width = uint32_t(c->widthMinus1) + 1, height = uint32_t(c->heightMinus1) + 1;
    if (c->marginTop || c->marginLeft)
        c->formatFlags |= JxrCodecContext::kWindowingFlag;
    else
        c->formatFlags &= uint8_t(~JxrCodecContext::kWindowingFlag);
    // For width 100 and left margin 0 the last column is 99; 99 % 16 is 3, so the right margin is
    // 12 and the padded width 112. The arithmetic is in 64 bits so that a padded size beyond 32
    // bits is refused below instead of wrapping.
    uint64_t lastRow = uint64_t(c->marginTop) + height - 1, lastColumn = uint64_t(c->marginLeft) + width - 1;
    c->marginBottom = uint16_t(15 - lastRow % 16);
    c->marginRight = uint16_t(15 - lastColumn % 16);
    if ((lastRow / 16 + 1) * 16 > UINT32_MAX || (lastColumn / 16 + 1) * 16 > UINT32_MAX)
        return c->fail(-5);
    c->paddedHeight = uint32_t((lastRow / 16 + 1) * 16);
    c->paddedWidth = uint32_t((lastColumn / 16 + 1) * 16);
    // 3. Trimmed flexbits.
    if (c->bandsPresent == 0 && c->trimFlexbits != 0)
        c->formatFlags |= JxrCodecContext::kTrimFlexbitsFlag;
    else
        c->formatFlags &= uint8_t(~JxrCodecContext::kTrimFlexbitsFlag);
    // 4. Chroma geometry of the source.
    if (c->outputColorFormat == kSourceYuv420 && (height % 2 || c->marginTop % 2 || c->marginBottom % 2))
        return c->fail(-5);
    // Each chroma sample covers two columns in both formats, so the width and the side margins
    // must be even. 4:2:0 adds the same demand on rows, tested above.
    if ((c->outputColorFormat == kSourceYuv420 || c->outputColorFormat == kSourceYuv422)
        && (width % 2 || c->marginLeft % 2 || c->marginRight % 2))
        return c->fail(-5);
    // 5. Subsampled internal colour.
    if (encoderSubsampled(c->internalFormat)) {
        // 32 is two macroblocks, the same least width tileLayout sets for hard tiles under this
        // combination.
        if ((c->modeFlags & kOverlapMask) == 2 && c->paddedWidth < 32)
            return c->fail(-5);
        if (c->outputColorFormat != c->internalFormat)
            c->planeFlags |= JxrCodecContext::kScaledArithmetic;
    }
    // The reserved overlap mode 3 would be reconstructed with a filter its
    // encoding never ran, and the reserved band setting 4 has bands the
    // index table could not place: both are refused, not written.
    bool frequency = c->modeFlags & JxrCodecContext::kFrequencyModeFlag;
    if ((c->modeFlags & kOverlapMask) == 3 || c->bandsPresent > 3)
        return c->fail(-5);
    // Bands of a tile are located through the index table, so frequency order without one is
    // refused.
    if (frequency && !(c->modeFlags & JxrCodecContext::kIndexTableFlag))
        return c->fail(-5);
    // 6. Tile layout.
    if (tileLayout(c))
        return c->status;
    // 7. The short header.
    bool shortHeader = c->widthMinus1 >= 0 && c->heightMinus1 >= 0 && uint32_t(c->widthMinus1) <= 0xFFFF
        && uint32_t(c->heightMinus1) <= 0xFFFF;
    // Waits for tileLayout because the short form also needs every tile size to fit in 8 bits,
    // including sizes worked out there.
    if (c->modeFlags & JxrCodecContext::kTilingFlag) {
        for (int i = 0; i < c->tileColumns; ++i)
            shortHeader = shortHeader && c->tileWidths[i] <= 0xFF;
        for (int i = 0; i < c->tileRows; ++i)
            shortHeader = shortHeader && c->tileHeights[i] <= 0xFF;
    }
    if (shortHeader)
        c->formatFlags |= JxrCodecContext::kShortHeaderFlag;
    else
        c->formatFlags &= uint8_t(~JxrCodecContext::kShortHeaderFlag);
    // 8. Buffers.
    c->allocateBuffers(1);
    if (c->status)
        return c->status;
    // Five rotations bring the first image row from slot 0 to slot 4, hence five below row 0.
    c->currentRow = -5;
    // 9. The index table: one entry a tile, or a band of a tile.
    bool indexed = c->modeFlags & JxrCodecContext::kIndexTableFlag;
    uint64_t tiles = uint64_t(c->tileColumns) * uint64_t(c->tileRows);
    if (frequency)
        tiles *= uint64_t(4 - c->bandsKept);
    if (indexed) {
        // An existing table is refused, not replaced, so a context that has been set up with an
        // index cannot be set up again.
        if (c->indexTable)
            return c->fail(-5);
        c->indexTable = static_cast<uint64_t*>(jxrAllocArray(tiles, sizeof(uint64_t)));
        if (!c->indexTable)
            return c->fail(-6);
        c->indexEntryCount = int32_t(tiles);
    }
    // The alpha plane's own context.
    if (c->formatFlags & JxrCodecContext::kAlphaPlaneFlag)
        alphaSetUp(c);
    return c->status;
}

void jxrEncodeHeaders(JxrCodecContext* c, JxrByteStream& out)
{
    if (c->status)
        return;
    imageHeaderWrite(c, out);
    jxrPlaneHeaderWrite(c, out);
    if (c->alphaContext) {
        jxrPlaneHeaderWrite(c->alphaContext, out);
        // Any failure in the alpha plane's header is reported on the image context as -5, whatever
        // its own code was.
        if (c->alphaContext->status)
            c->fail(-5);
    }
}

// Builds the whole image plane in memory and hands it to the container at the end, so a failure
// during coding adds nothing to the container's output.
int32_t jxrEncodeImage(JxrCodecContext* c, JxrContainer* container)
{
    if (!c)
        return -5;
    if (c->status)
        return c->status;
    if (!container)
        return c->fail(-5);
    // 1-9. Flags, geometry, tiles, buffers, the index table.
    if (jxrEncodeSetUp(c))
        return c->status;
    bool indexed = c->modeFlags & JxrCodecContext::kIndexTableFlag;
    // 10. Headers.
    JxrOutputStream header;
    jxrEncodeHeaders(c, header);
    if (c->status)
        return c->status;
    // 11. Tiles, behind an index table when there is one.
    if (!indexed) {
        profileLevelWrite(c, header);
        for (int row = 0; row < c->tileRows && !c->status; ++row)
            for (int column = 0; column < c->tileColumns && !c->status; ++column)
                tileSpatialEncode(c, header, row, column);
    } else {
        // The index precedes the tiles in the file, but its offsets are known only once they are
        // coded, so the tiles gather in a stream of their own.
        JxrOutputStream tilesOut;
        bool frequency = c->modeFlags & JxrCodecContext::kFrequencyModeFlag;
        int perTile = frequency ? 4 - c->bandsKept : 1;
        int entry = 0;
        for (int row = 0; row < c->tileRows && !c->status; ++row)
            for (int column = 0; column < c->tileColumns && !c->status; ++column) {
                if (frequency) {
                    tileBandsEncode(c, tilesOut, row, column, c->indexTable + entry);
                } else {
                    tileSpatialEncode(c, tilesOut, row, column);
                    c->indexTable[entry] = uint64_t(tilesOut.size());
                }
                entry += perTile;
            }
        // Each tile starts where the one before it ended.
        for (int i = c->indexEntryCount - 1; i > 0; --i)
            c->indexTable[i] = c->indexTable[i - 1];
        // The entries held end positions until the shift above. Ends of 100, 250 and 300 become
        // starts of 0, 100 and 250, counted from the first tile; the last end is dropped.
        c->indexTable[0] = 0;
        if (!c->status) {
            header.putUInt16(0x0001);
            for (int i = 0; i < c->indexEntryCount; ++i)
                header.putVlwEsc(c->indexTable[i]);
            profileLevelWrite(c, header);
            // The pending bits must be out before whole bytes are appended behind them.
            header.flushBits();
            if (header.write(tilesOut.bytes(), tilesOut.size()) != tilesOut.size())
                return c->fail(-6);
        }
    }
    if (c->status)
        return c->status;
    // 12. Into the container.
    header.flushBits();
    JxrByteStream& target = container->output();
    // A short write counts as a lack of memory, -6, like the one that joins the tiles to the
    // header.
    if (target.write(header.bytes(), header.size()) != header.size())
        return c->fail(-6);
    return c->status;
}

} // namespace jpegxr
