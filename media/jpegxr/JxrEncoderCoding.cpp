// media/jpegxr/JxrEncoderCoding.cpp: prediction and entropy coding of one
// prepared macroblock. Every writer mirrors a reader of the decoder, and
// the adaptive state moves exactly as it does there.
#include "media/jpegxr/JxrEncoderCoding.h"

#include "media/jpegxr/JxrByteStream.h"
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrEncoder.h"
#include "media/jpegxr/JxrVlc.h"

#include <cstdlib>
#include <initializer_list>

namespace jpegxr {

namespace {

// The values double as the band argument of jxrAbsLevelWrite and as the band passed to the
// adaptive models, so their numbering must stay as it is.
enum CodingBand { kCodingDc = 0, kCodingLowpass = 1, kCodingHighpass = 2 };
// lpPredict reuses kDcFromLeft and kDcFromTop for its own mode, with the plain value 2 meaning no
// lowpass prediction there.
enum CodingDcMode { kDcFromLeft = 0, kDcFromTop = 1, kDcFromBoth = 2, kDcNone = 3 };

// The joint code of which of Y, U, V have a non-zero coarse DC, by the set
// (bit 0 Y, 1 U, 2 V).
constexpr JxrVlcCode kDcPatternCode[8]
    = { { 2, 2 }, { 3, 2 }, { 1, 5 }, { 0, 5 }, { 1, 3 }, { 2, 3 }, { 1, 4 }, { 3, 3 } };

// Column-wise walk of the 4x4 coefficient grid, whose index is 4 * row + column; index 0 is left
// out because it holds the DC.
constexpr int kLowpassRefineOrder[15] = { 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15 };
constexpr int kChroma420Order[3] = { 2, 1, 3 };
// Order of the coded coarse values in 4:2:2 chroma. The refinement bits use kChroma422RefineOrder
// instead, which puts 4 after 3, so the two tables are not interchangeable.
constexpr int kChroma422Order[7] = { 4, 2, 1, 3, 6, 5, 7 };
constexpr int kChroma422RefineOrder[7] = { 2, 1, 3, 4, 6, 5, 7 };
// The same walk as kLowpassRefineOrder with each index one lower, because a highpass block stores
// its fifteen values without a DC slot: 4, 8, 12 become 3, 7, 11.
constexpr int kFlexbitsOrder[15] = { 3, 7, 11, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14 };
// Visits the sixteen blocks one 2x2 quadrant at a time. Bit i of hpBlockPattern belongs to block
// kLumaBlockOrder[i], so bit 2 stands for block 4, the first of the second row.
constexpr int kLumaBlockOrder[16] = { 0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15 };

// Decides between the joint pattern codes of the three YUV formats and the one-bit-per-component
// form used for the other formats.
bool codingIsYuv(const JxrCodecContext* c)
{
    return c->internalFormat == kInternalYuv420 || c->internalFormat == kInternalYuv422
        || c->internalFormat == kInternalYuv444;
}

bool codingSubsampled(const JxrCodecContext* c)
{
    return c->internalFormat == kInternalYuv420 || c->internalFormat == kInternalYuv422;
}

// The smallest int32 has no positive counterpart, so inputs must lie above it.
int32_t magnitude(int32_t v)
{
    return v < 0 ? -v : v;
}

// Shifts the magnitude and puts the sign back, which rounds towards zero: -5 with one bit gives
// -2, where a plain arithmetic shift would give -3. The low bits sent later as refinement are
// those of the magnitude, so the two parts fit together.
int32_t coarse(int32_t v, int bits)
{
    return v < 0 ? -(-v >> bits) : v >> bits;
}

// Lowpass coefficients of component k: 15, or 7 and 3 for subsampled chroma.
int lowpassCount(const JxrCodecContext* c, int k)
{
    if (k > 0 && c->internalFormat == kInternalYuv420)
        return 3;
    if (k > 0 && c->internalFormat == kInternalYuv422)
        return 7;
    return 15;
}

// There is one highpass block for the DC and one for each lowpass coefficient: 16 in full
// resolution, 8 for 4:2:2 chroma and 4 for 4:2:0 chroma.
int blockCount(const JxrCodecContext* c, int k)
{
    return lowpassCount(c, k) + 1;
}

// Subsampled chroma is two blocks wide in both formats; 4:2:2 differs from 4:2:0 in height, with
// four rows instead of two.
int blocksAcross(const JxrCodecContext* c, int k)
{
    return blockCount(c, k) == 16 ? 4 : 2;
}

// Writes with the slot's table of the family and moves its discriminants
// as jxrAdaptiveRead does for the same symbol.
void adaptiveWrite(JxrCodecContext* c, JxrByteStream& out, const JxrVlcFamily& family, int slot, int symbol)
{
    JxrAdaptiveVlc& v = c->vlc[slot];
    if (v.tableIndex < 0 || v.tableIndex >= family.tables) {
        c->fail(-5);
        return;
    }
    const JxrVlcTable& table = *family.table[v.tableIndex];
    if (symbol < 0 || symbol >= table.symbols) {
        c->fail(-5);
        return;
    }
    out.putBitsN(table.codes[symbol].value, table.codes[symbol].length);
    // With a single table there is nothing to switch to, so the discriminants stay untouched.
    if (family.tables < 2)
        return;
    // Bits the symbol would have saved had table lower + 1 been used instead of table lower;
    // negative when the higher table is the longer one. A pair that reaches outside the family
    // counts as 0.
    auto saving = [&](int lower) {
        if (lower < 0 || lower + 1 >= family.tables)
            return 0;
        return int(family.table[lower]->codes[symbol].length)
            - int(family.table[lower + 1]->codes[symbol].length);
    };
    // The two sums compare two different pairs of neighbouring tables, chosen by the slot's delta
    // indexes, and build up over the symbols written.
    v.discriminant1 += saving(v.deltaTableIndex);
    v.discriminant2 += saving(v.delta2TableIndex);
}

// The first-index and index symbols of run-level blocks, the highpass
// block-pattern symbols and the grouped run codes need code tables the
// codec does not carry yet; a macroblock that needs one is refused rather
// than written with a code no decoder would read back.
void missingCodeTable(JxrCodecContext* c)
{
    c->fail(-5);
}

// Replaces the DC of every component by its difference from the chosen neighbours and reports the
// mode, which lpPredict needs. The left and upper macroblocks must have gone through this step
// already, because their predictors[0] is read here.
void dcPredict(JxrCodecContext* c, const JxrMbPosition& p, int* dcModeOut)
{
    int components = c->componentCount;
    int dcMode;
    // On the first column or row one neighbour is absent, so the mode follows from the position
    // alone and the comparison below, which reads three neighbours, is skipped.
    if (p.x == 0 && p.y == 0) {
        dcMode = kDcNone;
    } else if (p.x == 0) {
        dcMode = kDcFromTop;
    } else if (p.y == 0) {
        dcMode = kDcFromLeft;
    } else {
        auto dcOf = [&](int k, uint32_t r, uint32_t col) { return c->storeAt(k, r, col)->predictors[0]; };
        uint32_t row = p.row, column = p.column;
        // h is the DC change along the row above and l the change down the column to the left,
        // both measured from the upper-left macroblock.
        int64_t h = std::llabs(int64_t(dcOf(0, row - 1, column - 1)) - dcOf(0, row - 1, column));
        int64_t l = std::llabs(int64_t(dcOf(0, row - 1, column - 1)) - dcOf(0, row, column - 1));
        if (c->internalFormat != kInternalYOnly && c->internalFormat != kInternalNComponent
            && components >= 3) {
            // Luma counts 8, 4 or 2 times as much as a chroma difference, the weight growing as
            // the chroma planes get smaller.
            int scale = c->internalFormat == kInternalYuv420 ? 8
                : c->internalFormat == kInternalYuv422       ? 4
                                                             : 2;
            h *= scale;
            l *= scale;
            for (int k = 1; k <= 2; ++k) {
                h += std::llabs(int64_t(dcOf(k, row - 1, column - 1)) - dcOf(k, row - 1, column));
                l += std::llabs(int64_t(dcOf(k, row - 1, column - 1)) - dcOf(k, row, column - 1));
            }
        }
        // One direction wins when its change is under a quarter of the other. With upper-left 10,
        // top 50 and left 12 in a luma-only image, h is 40 and l is 2; 8 < 40, so the DC is
        // predicted from the top. Otherwise the average of both is used.
        dcMode = 4 * l < h ? kDcFromTop : 4 * h < l ? kDcFromLeft : kDcFromBoth;
    }
    bool subsampled = codingSubsampled(c);
    for (int k = 0; k < components; ++k) {
        JxrMacroblock* mb = c->storeAt(k, p.row, p.column);
        int32_t dc = mb->coefficients[0];
        // The full DC is kept before the subtraction, since coefficients[0] will hold just the
        // difference and later macroblocks predict from the full value.
        mb->predictors[0] = dc;
        const JxrMacroblock* left = p.x > 0 ? c->storeAt(k, p.row, p.column - 1) : nullptr;
        const JxrMacroblock* top = p.y > 0 ? c->storeAt(k, p.row - 1, p.column) : nullptr;
        if (dcMode == kDcFromLeft) {
            dc -= left->predictors[0];
        } else if (dcMode == kDcFromTop) {
            dc -= top->predictors[0];
        } else if (dcMode == kDcFromBoth) {
            int32_t sum = left->predictors[0] + top->predictors[0];
            // Subsampled chroma rounds the average up and everything else rounds it down: a sum of
            // 7 gives 4 in the first case and 3 in the second.
            dc -= (subsampled && k > 0) ? (sum + 1) >> 1 : sum >> 1;
        }
        mb->coefficients[0] = dc;
    }
    *dcModeOut = dcMode;
}

// The lowpass prediction, the exact inverse of the decoder's: the
// unpredicted values are saved for the neighbours first.
void lpPredict(JxrCodecContext* c, const JxrMbPosition& p, int dcMode)
{
    JxrMacroblock* mb0 = c->storeAt(0, p.row, p.column);
    int lpMode = 2;
    // Lowpass values are predicted along the DC's direction, and just when the neighbour has the
    // same lowpass quantiser index; levels made with different indexes are not comparable.
    if (dcMode == kDcFromTop)
        lpMode = mb0->lpQpIndex == c->storeAt(0, p.row - 1, p.column)->lpQpIndex ? kDcFromTop : 2;
    else if (dcMode == kDcFromLeft)
        lpMode = mb0->lpQpIndex == c->storeAt(0, p.row, p.column - 1)->lpQpIndex ? kDcFromLeft : 2;
    bool subsampled = codingSubsampled(c);
    for (int k = 0; k < c->componentCount; ++k) {
        JxrMacroblock* mb = c->storeAt(k, p.row, p.column);
        const JxrMacroblock* left = p.x > 0 ? c->storeAt(k, p.row, p.column - 1) : nullptr;
        const JxrMacroblock* top = p.y > 0 ? c->storeAt(k, p.row - 1, p.column) : nullptr;
        int32_t* v = mb->coefficients;
        if (k == 0 || !subsampled) {
            for (int i = 1; i <= 4; ++i)
                mb->predictors[i] = v[i];
            // Slots 1 to 3 keep the first row of the grid and slots 4 to 6 its first column, so
            // coefficients 8 and 12 move to slots 5 and 6. The subtractions from the left below
            // read them back from there.
            mb->predictors[5] = v[8];
            mb->predictors[6] = v[12];
            if (lpMode == kDcFromLeft) {
                v[4] -= left->predictors[4];
                v[8] -= left->predictors[5];
                v[12] -= left->predictors[6];
            } else if (lpMode == kDcFromTop) {
                v[1] -= top->predictors[1];
                v[2] -= top->predictors[2];
                v[3] -= top->predictors[3];
            }
        } else if (c->internalFormat == kInternalYuv420) {
            // In 4:2:0 just one coefficient per direction is predicted: 2 from the left and 1 from
            // the top. Coefficient 3 is coded as it is.
            mb->predictors[1] = v[1];
            mb->predictors[2] = v[2];
            if (lpMode == kDcFromLeft)
                v[2] -= left->predictors[2];
            else if (lpMode == kDcFromTop)
                v[1] -= top->predictors[1];
        } else {
            // For 4:2:2 the slot number equals the coefficient index, unlike the full-resolution
            // layout above.
            for (int i : { 1, 2, 4, 5, 6 })
                mb->predictors[i] = v[i];
            if (lpMode == kDcFromLeft) {
                v[4] -= left->predictors[4];
                v[2] -= left->predictors[2];
                v[6] -= left->predictors[6];
            } else if (lpMode == kDcFromTop) {
                // Coefficient 5 is predicted from 1 of the same macroblock, so it must be done
                // before 1 is reduced. With v[1] = 6, v[5] = 9 and 4 in the top's slot 5, the
                // results are 3 for v[5] and 2 for v[1]; in the other order v[5] would become 7.
                v[5] -= v[1];
                v[1] -= top->predictors[5];
                v[4] -= top->predictors[4];
            } else if (dcMode == kDcFromTop) {
                // The quantiser indexes differ here, which rules out the upper macroblock, but the
                // step inside the macroblock depends on no neighbour and still applies.
                v[5] -= v[1];
            }
        }
    }
}

// Picks the highpass direction from the lowpass energy: 0 predicts from the left block, 1 from the
// block above, 2 not at all. It has to see the lowpass values before lpPredict changes them.
int hpPredictMode(const JxrCodecContext* c, const JxrMbPosition& p)
{
    const int32_t* y = const_cast<JxrCodecContext*>(c)->storeAt(0, p.row, p.column)->coefficients;
    int64_t r = magnitude(y[1]) + magnitude(y[2]) + magnitude(y[3]);
    int64_t col = magnitude(y[4]) + magnitude(y[8]) + magnitude(y[12]);
    if (c->componentCount >= 3 && c->internalFormat != kInternalYOnly
        && c->internalFormat != kInternalNComponent) {
        for (int k = 1; k <= 2; ++k) {
            const int32_t* v = const_cast<JxrCodecContext*>(c)->storeAt(k, p.row, p.column)->coefficients;
            if (c->internalFormat == kInternalYuv420) {
                r += magnitude(v[1]);
                col += magnitude(v[2]);
            } else if (c->internalFormat == kInternalYuv422) {
                r += magnitude(v[1]) + magnitude(v[5]);
                col += magnitude(v[2]) + magnitude(v[6]);
            } else {
                r += magnitude(v[1]);
                col += magnitude(v[4]);
            }
        }
    }
    // A direction needs more than four times the energy of the other. With r = 3 and col = 20, 12
    // < 20 gives mode 0; with col = 10 neither test holds and the mode is 2.
    if (4 * r < col)
        return 0;
    if (4 * col < r)
        return 1;
    return 2;
}

// Highpass prediction inside the macroblock, last block first so that
// every block takes its neighbour's unpredicted values.
void hpPredict(JxrCodecContext* c, const JxrMbPosition& p, int mode)
{
    if (mode == 2)
        return;
    for (int k = 0; k < c->componentCount; ++k) {
        int32_t* v = c->storeAt(k, p.row, p.column)->coefficients;
        int across = blocksAcross(c, k);
        for (int b = blockCount(c, k) - 1; b >= 0; --b) {
            // The first 16 coefficients are DC and lowpass, followed by 15 highpass values per
            // block in raster order. With four blocks across, block 5 has block 4 on its left and
            // block 1 above it.
            int32_t* hp = v + 16 + 15 * b;
            // Blocks in the leftmost column, or in the top row for mode 1, have no neighbour
            // inside the macroblock and stay unpredicted.
            if (mode == 0 && b % across != 0) {
                const int32_t* left = hp - 15;
                for (int i : { 3, 7, 11 })
                    hp[i] -= left[i];
            } else if (mode == 1 && b >= across) {
                const int32_t* above = hp - 15 * across;
                for (int i : { 0, 1, 2 })
                    hp[i] -= above[i];
            }
        }
    }
}

// One run-level block, start the position of its first value. Its first
// symbol comes from the band's adaptive first-index table, which the codec
// does not carry yet.
void blockRunLevelEncode(JxrCodecContext* c, const JxrRunLevel* /*pairs*/, int count)
{
    if (c->status || count < 1)
        return;
    missingCodeTable(c);
}

// The pairs of one unit's sequence, written; their number.
int runLevelUnit(JxrCodecContext* c, const int32_t* sequence, int count)
{
    // The callers pass 6, 14 or 15 values, so sixteen pairs are enough. The returned count is what
    // the callers add to the sums that adapt the model bits.
    JxrRunLevel pairs[16];
    int n = jxrRunLevelPairs(sequence, count, pairs);
    if (n < 0) {
        c->fail(-5);
        return 0;
    }
    blockRunLevelEncode(c, pairs, n);
    return n;
}

// The luma-like scan of fifteen values: entries adapt as values are met.
void scanValues(const int32_t* values, int32_t* scan, int32_t* totals, int32_t* sequence)
{
    for (int j = 0; j < 15; ++j) {
        // The entries of scan index values directly. Both callers leave values[0] as zero and put
        // the fifteen coefficients at 1 to 15.
        int32_t v = values[scan[j]];
        sequence[j] = v;
        if (v != 0) {
            ++totals[j];
            // A position that has been non-zero more often than the one before it moves one place
            // forward. With totals 5 and 5, a non-zero at the second raises it to 6 and swaps the
            // two. Both entries have been read by then, so the swap takes effect from the next
            // call and leaves the current sequence alone.
            if (j > 0 && totals[j] > totals[j - 1]) {
                int32_t t = totals[j];
                totals[j] = totals[j - 1];
                totals[j - 1] = t;
                t = scan[j];
                scan[j] = scan[j - 1];
                scan[j - 1] = t;
            }
        }
    }
}

} // namespace

// Each non-zero value is paired with the number of zeros just before it, and trailing zeros leave
// no pair: 0, 0, 5, 0, -1, 0 gives (2, 5) and (1, -1).
int jxrRunLevelPairs(const int32_t* values, int count, JxrRunLevel* pairs)
{
    int n = 0, run = 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] == 0) {
            ++run;
            continue;
        }
        if (n == 16)
            return -1;
        pairs[n++] = { run, values[i] };
        run = 0;
    }
    return n;
}

void jxrAbsLevelWrite(JxrCodecContext* c, JxrByteStream& out, int band, int flag, int32_t level)
{
    if (c->status)
        return;
    if (level < 2) {
        c->fail(-5);
        return;
    }
    // Bins 0 to 5 cover the levels up to 17; kBase is the first level of a bin and kFixed the
    // number of bits that locate the level in it. Level 7 falls in bin 3, which starts at 6, and
    // is followed by 1 in two bits.
    static constexpr int32_t kUpper[6] = { 2, 3, 5, 9, 13, 17 };
    static constexpr int32_t kBase[6] = { 2, 3, 4, 6, 10, 14 };
    static constexpr int kFixed[6] = { 0, 0, 1, 2, 2, 2 };
    int bin = 6;
    for (int i = 0; i < 6; ++i)
        if (level <= kUpper[i]) {
            bin = i;
            break;
        }
    int slot = absLevelVlcSlot(band, flag);
    if (c->vlc[slot].tableIndex > 1) {
        c->fail(-5);
        return;
    }
    adaptiveWrite(c, out, kAbsLevelFamily, slot, bin);
    if (bin < 6) {
        if (kFixed[bin])
            out.putBitsN(uint32_t(level - kBase[bin]), kFixed[bin]);
        return;
    }
    // Bin 6 takes levels from 18 up, so escaped is at least 16 and its top bit is at position 4 or
    // higher. Level 40 gives 38, whose top bit is bit 5.
    uint32_t escaped = uint32_t(level) - 2;
    int fixed = 31;
    while (!(escaped >> fixed & 1))
        --fixed;
    // The width prefix below can express 4 to 29, so larger levels are refused before any prefix
    // bit is written.
    if (fixed < 4 || fixed > 29) {
        c->fail(-5);
        return;
    }
    // Four bits hold widths 4 to 18 as 0 to 14, and 15 announces two more bits for 19 to 21. A 3
    // in those announces three further bits for 22 to 29.
    if (fixed < 19) {
        out.putBits4(uint32_t(fixed - 4));
    } else if (fixed < 22) {
        out.putBits4(15);
        out.putBits2(uint32_t(fixed - 19));
    } else {
        out.putBits4(15);
        out.putBits2(3);
        out.putBits3(uint32_t(fixed - 22));
    }
    // The top bit is implied by the width and left out. For level 40 the prefix is 1 and the
    // remainder is 38 - 32 = 6 in five bits.
    out.putBitsN(escaped - (1u << fixed), fixed);
}

void jxrRunWrite(JxrCodecContext* c, JxrByteStream& out, int maximum, int run)
{
    if (c->status)
        return;
    if (run < 1 || run > maximum || maximum > 14) {
        c->fail(-5);
        return;
    }
    // A run limited to 1 can have no other value, so it costs no bits.
    if (maximum == 1)
        return;
    if (maximum <= 4) {
        // 1, 01, 001 ... with the last run taking the all-zero code.
        for (int i = 1; i < run; ++i)
            out.putBit(0);
        // With a maximum of 4, run 3 is 001 and run 4 is 000; the closing 1 can be dropped because
        // no longer run is possible.
        if (run < maximum)
            out.putBit(1);
        return;
    }
    missingCodeTable(c);
}

void jxrDcValueWrite(JxrCodecContext* c, JxrByteStream& out, int32_t value, int modelBits, int chroma)
{
    if (c->status)
        return;
    int32_t m = magnitude(value);
    // Splits the magnitude into a coded level and modelBits raw bits. For -13 with two model bits
    // the level is 3, the raw bits are 01 and the sign bit is 1.
    int32_t level = m >> modelBits;
    // The level alphabet starts at 2, hence the + 1. A zero level writes nothing here, since
    // jxrMbDcEncode has already signalled it in the pattern.
    if (level)
        jxrAbsLevelWrite(c, out, kCodingDc, chroma, level + 1);
    if (modelBits)
        out.putBitsN(uint32_t(m) & ((1u << modelBits) - 1), modelBits);
    // The sign follows the raw bits, so it is sent even when the level is zero and just the low
    // bits are set.
    if (value != 0)
        out.putBit(value < 0 ? 1 : 0);
}

void jxrRefineWrite(JxrByteStream& out, int32_t value, int modelBits)
{
    if (modelBits == 0)
        return;
    int32_t m = magnitude(value);
    out.putBitsN(uint32_t(m) & ((1u << modelBits) - 1), modelBits);
    // The sign is written here just when the coarse part is zero, because a non-zero coarse value
    // carries its own. With two model bits, -3 gives 11 and a sign bit, while -6 gives 10 alone.
    if ((m >> modelBits) == 0 && value != 0)
        out.putBit(value < 0 ? 1 : 0);
}

void jxrBlockFlexbitsEncode(JxrByteStream& out, const int32_t* highpass, int modelBits, int trim)
{
    // Trimming drops the lowest bits of every value; once it reaches modelBits nothing is left to
    // send.
    if (trim >= modelBits)
        return;
    int bits = modelBits - trim;
    for (int i : kFlexbitsOrder) {
        int32_t v = highpass[i];
        uint32_t g = uint32_t(magnitude(v)) >> trim;
        uint32_t low = g & ((1u << bits) - 1);
        out.putBitsN(low, bits);
        // No sign goes out for a value whose remaining bits are all zero. With modelBits 3 and
        // trim 1, -5 gives 10 and a sign bit, -1 gives 00 without one, and -13 gives 10 without
        // one since its sign belongs to the coarse part.
        if ((g >> bits) == 0 && low != 0)
            out.putBit(v < 0 ? 1 : 0);
    }
}

// Turns the quantised coefficients into prediction differences in place, so it must run once per
// macroblock, before the writers below and after the left and upper neighbours.
void jxrMbPredict(JxrCodecContext* c, const JxrMbPosition& p)
{
    if (c->status)
        return;
    int dcMode = kDcNone;
    dcPredict(c, p, &dcMode);
    // Must stay ahead of lpPredict, which overwrites the lowpass values this choice is based on.
    int mode = hpPredictMode(c, p);
    lpPredict(c, p, dcMode);
    // Stored even when highpass prediction is skipped below; jxrMbHpEncode picks its scan from it.
    c->storeAt(0, p.row, p.column)->hpPredictMode = uint8_t(mode);
    if (c->bandsPresent < 2)
        hpPredict(c, p, mode);
}

void jxrMbDcEncode(JxrCodecContext* c, JxrByteStream& out, const JxrMbPosition& p)
{
    if (c->status)
        return;
    // Adaptive state starts afresh with a tile, so that nothing learned in another tile influences
    // its codes.
    if (c->isTileStart(p.x, p.y)) {
        c->resetVlcTable(0);
        c->resetVlcTable(1);
        c->dcModel.init(kCodingDc);
    }
    int components = c->componentCount;
    bool yuv = codingIsYuv(c);
    // The joint code table has eight entries for three flag bits, so a YUV macroblock must have
    // exactly three components.
    if (yuv && components != 3) {
        c->fail(-5);
        return;
    }
    int32_t values[16];
    uint32_t flags = 0;
    for (int k = 0; k < components; ++k) {
        values[k] = c->storeAt(k, p.row, p.column)->coefficients[0];
        int bits = k == 0 ? c->dcModel.bitsLuma : c->dcModel.bitsChroma;
        if (magnitude(values[k]) >> bits)
            flags |= 1u << k;
    }
    if (yuv)
        out.putBitsN(kDcPatternCode[flags].value, kDcPatternCode[flags].length);
    else
        for (int k = 0; k < components; ++k)
            out.putBit(flags >> k & 1);
    int32_t sums[2] = { 0, 0 };
    for (int k = 0; k < components; ++k) {
        int bits = k == 0 ? c->dcModel.bitsLuma : c->dcModel.bitsChroma;
        // Outside YUV all components share the luma level table, though those after the first
        // still use the chroma model bits.
        jxrDcValueWrite(c, out, values[k], bits, yuv && k > 0 ? 1 : 0);
        sums[k > 0] += int32_t(flags >> k & 1);
    }
    // Runs after the values are written: this macroblock is coded with the old bit counts, and a
    // reader can follow because it has the same sums by then.
    c->updateModel(sums, c->dcModel, kCodingDc);
    if (c->isVlcAdaptPoint(p.tileColumn, p.x)) {
        c->adaptVlcTable1(0);
        c->adaptVlcTable1(1);
    }
}

void jxrMbLpEncode(JxrCodecContext* c, JxrByteStream& out, const JxrMbPosition& p)
{
    if (c->status)
        return;
    if (c->isTileStart(p.x, p.y)) {
        c->resetLpCbpCounters();
        c->resetLowpassVlcTables();
        c->resetLowpassScan();
        c->lpModel.init(kCodingLowpass);
    }
    // Restarts the counts behind the adaptive scan at these columns; the order learned in lpScan
    // is not reset here.
    if (c->isSixteenthColumn(p.x))
        c->resetLowpassTotals();
    int components = c->componentCount;
    const int32_t* v[16];
    int32_t coarseValues[16][16] = {};
    for (int k = 0; k < components; ++k) {
        v[k] = c->storeAt(k, p.row, p.column)->coefficients;
        int bits = k == 0 ? c->lpModel.bitsLuma : c->lpModel.bitsChroma;
        for (int i = 1; i <= lowpassCount(c, k); ++i)
            coarseValues[k][i] = coarse(v[k][i], bits);
    }
    auto anyCoarse = [&](int k) {
        for (int i = 1; i <= lowpassCount(c, k); ++i)
            if (coarseValues[k][i])
                return true;
        return false;
    };
    bool yuv = codingIsYuv(c), joint = codingSubsampled(c);
    // Subsampled U and V are coded together as one unit, which gives two units instead of three.
    // Outside YUV every component is a unit.
    int units = !yuv ? components : joint ? 2 : 3;
    uint32_t pattern = 0;
    if (!yuv) {
        for (int k = 0; k < components; ++k) {
            pattern |= uint32_t(anyCoarse(k)) << k;
            out.putBit(anyCoarse(k) ? 1 : 0);
        }
    } else {
        pattern = uint32_t(anyCoarse(0));
        if (joint)
            pattern |= uint32_t(anyCoarse(1) || anyCoarse(2)) << 1;
        else
            pattern |= uint32_t(anyCoarse(1)) << 1 | uint32_t(anyCoarse(2)) << 2;
        int full = units == 2 ? 3 : 7;
        // In this state the pattern goes out as plain bits, highest unit first, so luma comes
        // last. Otherwise the variable-length codes below are used.
        if (c->lpCbpCountZero >= 1 && c->lpCbpCountMax >= 0) {
            for (int u = units - 1; u >= 0; --u)
                out.putBit(pattern >> u & 1);
        } else {
            // Gives the one-bit code to the full pattern when lpCbpCountMax is the smaller
            // counter, by counting down from full, and to the empty pattern otherwise. With three
            // units, pattern 7 then becomes o = 0.
            int o = c->lpCbpCountMax < c->lpCbpCountZero ? full - int(pattern) : int(pattern);
            if (o < 0) {
                c->fail(-5);
                return;
            }
            if (units == 3) {
                if (o == 0) {
                    out.putBit(0);
                } else if (o == 1) {
                    out.putBits3(4); // 100
                } else {
                    out.putBit(1);
                    // Values 2 to 7 follow a leading 1 as three bits, giving 1010 to 1111, which
                    // cannot be confused with 100 for the value 1.
                    out.putBits3(uint32_t(o));
                }
            } else {
                static constexpr JxrVlcCode kTwoUnits[4] = { { 0, 1 }, { 2, 2 }, { 6, 3 }, { 7, 3 } };
                out.putBitsN(kTwoUnits[o].value, kTwoUnits[o].length);
            }
        }
        c->updateLpCbpCounters(int(pattern), full);
    }
    int32_t sums[2] = { 0, 0 };
    for (int u = 0; u < units && !c->status; ++u) {
        if (!(pattern >> u & 1))
            continue;
        int32_t sequence[15];
        if (joint && u == 1) {
            bool is420 = c->internalFormat == kInternalYuv420;
            const int* order = is420 ? kChroma420Order : kChroma422Order;
            int n = is420 ? 3 : 7;
            for (int i = 0; i < n; ++i) {
                // U and V alternate, so runs of zeros cross between them. For 4:2:0 the sequence
                // is U2, V2, U1, V1, U3, V3.
                sequence[2 * i] = coarseValues[1][order[i]];
                sequence[2 * i + 1] = coarseValues[2][order[i]];
            }
            sums[1] += runLevelUnit(c, sequence, 2 * n);
        } else {
            // Luma and full-resolution chroma share one scan and one set of totals, so the order
            // of the units affects how the scan adapts.
            scanValues(coarseValues[u], c->lpScan, c->lpTotals, sequence);
            sums[u > 0] += runLevelUnit(c, sequence, 15);
        }
    }
    // Refinement of every unit with model bits, coded or not.
    for (int u = 0; u < units && !c->status; ++u) {
        int bits = u == 0 ? c->lpModel.bitsLuma : c->lpModel.bitsChroma;
        if (!bits)
            continue;
        if (joint && u == 1) {
            bool is420 = c->internalFormat == kInternalYuv420;
            const int* order = is420 ? kChroma420Order : kChroma422RefineOrder;
            for (int i = 0; i < (is420 ? 3 : 7); ++i) {
                // Takes the original values, not the coarse ones, since the low bits were shifted
                // out of the latter.
                jxrRefineWrite(out, v[1][order[i]], bits);
                jxrRefineWrite(out, v[2][order[i]], bits);
            }
        } else {
            for (int i : kLowpassRefineOrder)
                jxrRefineWrite(out, v[u][i], bits);
        }
    }
    c->updateModel(sums, c->lpModel, kCodingLowpass);
    if (c->isVlcAdaptPoint(p.tileColumn, p.x))
        c->adaptLowpassVlcTables();
}

void jxrMbCbpHpEncode(JxrCodecContext* c, JxrByteStream& out, const JxrMbPosition& p)
{
    if (c->status)
        return;
    if (c->isTileStart(p.x, p.y)) {
        c->resetCbpVlcTables();
        c->resetCbpPredictor();
        c->hpModel.init(kCodingHighpass);
    }
    // Each block whose coarse highpass is non-zero under the model bits in
    // force has its pattern bit; the counts adapt the model.
    int32_t sums[2] = { 0, 0 };
    JxrMacroblock* mb0 = c->storeAt(0, p.row, p.column);
    // The bit counts are saved before updateModel changes them. jxrMbHpEncode must split the
    // coefficients with the same counts that decided the block patterns.
    mb0->hpModelBits[0] = c->hpModel.bitsLuma;
    mb0->hpModelBits[1] = c->hpModel.bitsChroma;
    for (int k = 0; k < c->componentCount; ++k) {
        JxrMacroblock* mb = c->storeAt(k, p.row, p.column);
        int bits = k == 0 ? c->hpModel.bitsLuma : c->hpModel.bitsChroma;
        int blocks = blockCount(c, k);
        int32_t pattern = 0;
        for (int i = 0; i < blocks; ++i) {
            int b = blocks == 16 ? kLumaBlockOrder[i] : i;
            const int32_t* hp = mb->coefficients + 16 + 15 * b;
            bool any = false;
            for (int j = 0; j < 15; ++j)
                if (magnitude(hp[j]) >> bits) {
                    any = true;
                    ++sums[k > 0];
                }
            pattern |= int32_t(any) << i;
        }
        mb->hpBlockPattern = pattern;
    }
    c->updateModel(sums, c->hpModel, kCodingHighpass);
    // The values to code come from the block-pattern prediction, whose
    // rules the codec does not carry yet.
    missingCodeTable(c);
}

// Writes the highpass blocks and their flexbits. It depends on hpBlockPattern and hpModelBits as
// left by jxrMbCbpHpEncode for the same macroblock.
void jxrMbHpEncode(JxrCodecContext* c, JxrByteStream& out, const JxrMbPosition& p, JxrByteStream* flexbits)
{
    if (c->status)
        return;
    if (c->isTileStart(p.x, p.y)) {
        c->resetHighpassVlcTables();
        c->resetHighpassScans();
    }
    if (c->isSixteenthColumn(p.x))
        c->resetHighpassTotals();
    JxrMacroblock* mb0 = c->storeAt(0, p.row, p.column);
    // Prediction from above uses the second scan with its own totals; modes 0 and 2 share the
    // first.
    int scan = mb0->hpPredictMode == 1 ? 1 : 0;
    // With a separate flexbits stream the two kinds of data are kept apart; without one, the
    // flexbits of a block directly follow its run-level data.
    JxrByteStream& flexOut = flexbits ? *flexbits : out;
    bool withFlexbits = c->bandsPresent != 1;
    for (int k = 0; k < c->componentCount && !c->status; ++k) {
        JxrMacroblock* mb = c->storeAt(k, p.row, p.column);
        int bits = mb0->hpModelBits[k > 0 ? 1 : 0];
        int blocks = blockCount(c, k);
        for (int i = 0; i < blocks && !c->status; ++i) {
            int b = blocks == 16 ? kLumaBlockOrder[i] : i;
            const int32_t* hp = mb->coefficients + 16 + 15 * b;
            if (mb->hpBlockPattern >> i & 1) {
                int32_t values[16] = {}, sequence[15];
                // Moves the fifteen values up by one, because the scan entries count from 1 with
                // slot 0 standing for the DC.
                for (int j = 0; j < 15; ++j)
                    values[j + 1] = coarse(hp[j], bits);
                scanValues(values, c->hpScan[scan], c->hpTotals[scan], sequence);
                runLevelUnit(c, sequence, 15);
            }
            // Applies to blocks without a pattern bit too: their coarse part is zero, but the low
            // bits may not be.
            if (withFlexbits)
                jxrBlockFlexbitsEncode(flexOut, hp, bits, c->trimFlexbits);
        }
    }
    if (c->isVlcAdaptPoint(p.tileColumn, p.x))
        c->adaptHighpassVlcTables();
}

} // namespace jpegxr
