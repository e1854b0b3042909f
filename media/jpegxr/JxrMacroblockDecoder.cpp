// media/jpegxr/JxrMacroblockDecoder.cpp: the tiles of a codestream, their
// headers, and the entropy-coded layers of each macroblock.
#include "media/jpegxr/JxrMacroblockDecoder.h"

#include "media/jpegxr/JxrByteStream.h"
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrCodestreamReader.h"
#include "media/jpegxr/JxrMemory.h"
#include "media/jpegxr/JxrPrediction.h"
#include "media/jpegxr/JxrReconstruction.h"
#include "media/jpegxr/JxrVlc.h"

#include <cstring>

namespace jpegxr {

namespace {

// Walks the tiles of a codestream by row and column and decodes each macroblock's quantiser choice
// and DC values into the context's store. jxrDecodeTiles allocates the per-tile quantiser records,
// seeks by the index table when there is one, and calls tileDecode, which reads the tile header
// and then the image's and the alpha plane's macroblock at each position. Errors are recorded with
// fail on the context, and the loops stop once its status is set. Rows go to reconstruction in
// ascending order: at once for a single-column spatial image, otherwise after the tile row or all
// tiles are in the store.
constexpr uint64_t kMostTiles = 1931190;
enum Band { kDcBand = 0, kLowpassBand = 1, kHighpassBand = 2 };
enum BandsPresent { kAllBands = 0, kNoFlexbits = 1, kNoHighpass = 2, kDcOnly = 3 };

// Which of Y, U, V carry a non-zero DC, by the joint code's symbol.
constexpr JxrVlcTable kDcPattern
    = { 8, { { 2, 2 }, { 3, 2 }, { 1, 4 }, { 1, 5 }, { 0, 5 }, { 1, 3 }, { 2, 3 }, { 3, 3 } } };
constexpr uint8_t kDcPatternBits[8] = { 0, 1, 6, 2, 3, 4, 5, 7 }; // bit 0 Y, 1 U, 2 V

// The adaptive state follows x and y, because it restarts with each tile, while the macroblock
// store is addressed by column and row. tileDecode derives the second pair by adding the tile's
// start to the first.
struct Position {
    int tileColumn;
    uint32_t x, y; // within the tile
    uint32_t column, row; // in the image
};

bool isYuv(const JxrCodecContext* c)
{
    return c->internalFormat == kInternalYuv420 || c->internalFormat == kInternalYuv422
        || c->internalFormat == kInternalYuv444;
}

// Indices 0 to 5 cover the levels 2 to 17 without a gap: index 3 is 6 plus two bits, so 6 to 9,
// and index 4 takes over at 10. A higher index is an escape with an explicit bit width, whose
// smallest level is 2 + 16 = 18. dcValueRead takes a negative return as failure.
int32_t absLevelRead(JxrCodecContext* c, JxrByteStream& in, int slot)
{
    static constexpr int32_t kRemap[6] = { 2, 3, 4, 6, 10, 14 };
    static constexpr int kFixed[6] = { 0, 0, 1, 2, 2, 2 };
    int index = jxrAdaptiveRead(in, kAbsLevelFamily, c->vlc[slot]);
    if (index < 0)
        return c->fail(-5);
    if (index < 6)
        return kRemap[index] + int32_t(in.getBits(kFixed[index]));
    // The width starts out between 4 and 19. A 19 grows by two bits to at most 22, and a 22 by
    // three more to at most 29, so the largest level, 2 + 2^29 + (2^29 - 1), still fits in 32
    // bits.
    int fixed = int(in.getBits(4)) + 4;
    if (fixed == 19) {
        fixed += int(in.getBits(2));
        if (fixed == 22)
            fixed += int(in.getBits(3));
    }
    return 2 + (1 << fixed) + int32_t(in.getBits(fixed));
}

// A DC: the coarse level (when flagged), the model's refinement bits below
// it, and a sign for a non-zero result.
int32_t dcValueRead(JxrCodecContext* c, JxrByteStream& in, bool flagged, int slot, int modelBits)
{
    int32_t value = 0;
    if (flagged) {
        value = absLevelRead(c, in, slot);
        // The error is already in the context's status, so 0 serves as a filler until tileDecode's
        // loop sees the status and stops.
        if (value < 0)
            return 0;
        // Flagged levels start at 2, so this leaves at least 1, and an unflagged 0 stays distinct.
        value -= 1;
    }
    // A level of 3 becomes 2 above; with two model bits reading 01 the magnitude is (2 << 2) | 1 =
    // 9. An unflagged DC can still be non-zero through these bits, so the sign depends on the
    // value and not on the flag.
    value = (value << modelBits) | int32_t(in.getBits(modelBits));
    if (value != 0 && in.getBit())
        value = -value;
    return value;
}

void mbDcDecode(JxrCodecContext* c, JxrByteStream& in, const Position& p)
{
    // The reset must come before the first read of the tile, so that its codes do not depend on
    // what an earlier tile adapted.
    if (c->isTileStart(p.x, p.y)) {
        c->resetVlcTable(0);
        c->resetVlcTable(1);
        c->dcModel.init(kDcBand);
    }
    int components = c->componentCount;
    uint32_t flags = 0;
    if (isYuv(c)) {
        // The joint code describes exactly three components, so any other count is refused before
        // a symbol is read.
        if (components != 3) {
            c->fail(-5);
            return;
        }
        int symbol = jxrVlcRead(in, kDcPattern);
        if (symbol < 0) {
            c->fail(-5);
            return;
        }
        // Symbol 2 gives 6, binary 110: U and V are flagged and Y is not.
        flags = kDcPatternBits[symbol];
    } else {
        for (int k = 0; k < components; ++k)
            flags |= in.getBit() << k;
    }
    int32_t sums[2] = { 0, 0 };
    for (int k = 0; k < components; ++k) {
        bool flagged = flags >> k & 1;
        int slot = absLevelVlcSlot(kDcBand, isYuv(c) && k > 0);
        // Component 0 has its own bit count; all the others share the chroma one.
        int bits = k == 0 ? c->dcModel.bitsLuma : c->dcModel.bitsChroma;
        c->storeAt(k, p.row, p.column)->coefficients[0] = dcValueRead(c, in, flagged, slot, bits);
        // Entry 0 counts the luma flag and entry 1 the flags of the remaining components together,
        // so Y and V flagged gives { 1, 1 }.
        sums[k > 0] += flagged;
    }
    // The model changes only after all components are read, so they all use the bit counts left by
    // the previous macroblock, or by the reset at a tile start.
    c->updateModel(sums, c->dcModel, kDcBand);
    if (c->isVlcAdaptPoint(p.tileColumn, p.x)) {
        c->adaptVlcTable1(0);
        c->adaptVlcTable1(1);
    }
}

// A single 0 bit picks set 0; otherwise the index less one follows. With five sets that takes two
// bits, giving 1 to 4.
uint32_t qpIndexRead(JxrByteStream& in, int sets)
{
    if (!in.getBit())
        return 0;
    int bits = sets <= 3 ? 1 : sets <= 5 ? 2 : sets <= 9 ? 3 : 4;
    return in.getBits(bits) + 1;
}

// The macroblock's quantiser choices, written to every component's record.
void mbQuantisers(JxrCodecContext* c, JxrByteStream& in, const Position& p, bool readLp, bool readHp)
{
    // Both indices stay 0 unless the stream carries a choice, which is right for a band with a
    // single set.
    uint32_t lp = 0, hp = 0;
    if (c->bandsPresent != kDcOnly) {
        if (readLp && c->lpQuantCount >= 2 && !(c->planeFlags & JxrCodecContext::kUseDcQp))
            lp = qpIndexRead(in, c->lpQuantCount);
        bool highpass = c->bandsPresent != kNoHighpass;
        // The lowpass index has to be settled first, because the highpass one may copy it instead
        // of being read.
        if (!highpass || c->hpQuantCount < 2)
            hp = 0;
        else if (c->planeFlags & JxrCodecContext::kUseLpQp)
            hp = lp;
        else if (readHp)
            hp = qpIndexRead(in, c->hpQuantCount);
    }
    // With 16 sets, qpIndexRead can return 15 + 1 = 16. Refusing it here keeps the lookups below
    // within entries 0 to 15.
    if (lp > 15 || hp > 15) {
        c->fail(-5);
        return;
    }
    for (int k = 0; k < c->componentCount; ++k) {
        JxrMacroblock* mb = c->storeAt(k, p.row, p.column);
        mb->lpQpIndex = uint8_t(lp);
        mb->dcQp = c->dcQuant[k];
        mb->lpQp = c->lpQuant[k][lp];
        mb->hpQp = c->hpQuant[k][hp];
    }
}

void decodeMacroblock(JxrCodecContext* c, JxrByteStream& in, const Position& p)
{
    // The DC layer writes only coefficient 0, so the rest of the record must be cleared for
    // whatever reads it later. This comes first because the two calls below fill in the same
    // records.
    for (int k = 0; k < c->componentCount; ++k) {
        JxrMacroblock* mb = c->storeAt(k, p.row, p.column);
        std::memset(mb->coefficients, 0, 256 * sizeof(int32_t));
        std::memset(mb->predictors, 0, sizeof mb->predictors);
        mb->hpBlockPattern = 0;
        mb->hpPredictMode = 2;
    }
    mbQuantisers(c, in, p, true, true);
    mbDcDecode(c, in, p);
    if (c->bandsPresent == kDcOnly) {
        jxrPredictDcLp(c, p.tileColumn, p.x, p.y, p.column, p.row);
        return;
    }
    // The lowpass and highpass layers are not decoded yet.
    c->fail(-5);
}

// Reads the quantisers the tile may override and copies the ones in force into its record. A
// uniform flag means nothing is read for that band and the context's present values are kept. The
// context's arrays are overwritten by the next tile, so the record is what preserves this tile's
// values.
void readTileQuantisers(JxrCodecContext* c, JxrByteStream& in, int tileRow, int tileColumn)
{
    if (!c->tileQuant) {
        c->fail(-5);
        return;
    }
    JxrTileQuant& t = c->tileQuant[tileRow * c->tileColumns + tileColumn];
    int components = c->componentCount;
    if (!(c->planeFlags & JxrCodecContext::kDcUniform)) {
        jxrReadQuantiser(in, components, c->dcQuant, 1, nullptr);
    }
    std::memcpy(t.dc, c->dcQuant, sizeof t.dc);
    if (c->bandsPresent != kDcOnly) {
        if (!(c->planeFlags & JxrCodecContext::kLpUniform)) {
            // A set bit reuses the DC quantiser as lowpass set 0. kUseDcQp then makes mbQuantisers
            // read no lowpass index, so only that set is used.
            if (in.getBit()) {
                c->planeFlags |= JxrCodecContext::kUseDcQp;
                for (int k = 0; k < components; ++k)
                    c->lpQuant[k][0] = c->dcQuant[k];
            } else {
                // planeFlags outlives the tile, so a choice made by an earlier tile has to be
                // cleared explicitly.
                c->planeFlags &= uint8_t(~JxrCodecContext::kUseDcQp);
                c->lpQuantCount = int32_t(in.getBits(4)) + 1;
                for (int n = 0; n < c->lpQuantCount; ++n)
                    jxrReadQuantiser(in, components, &c->lpQuant[0][n], 16, nullptr);
            }
        }
        std::memcpy(t.lp, c->lpQuant, sizeof t.lp);
        if (c->bandsPresent != kNoHighpass) {
            if (!(c->planeFlags & JxrCodecContext::kHpUniform)) {
                if (in.getBit()) {
                    c->planeFlags |= JxrCodecContext::kUseLpQp;
                    // The count goes along with the sets, since mbQuantisers tests it before
                    // copying the lowpass index.
                    c->hpQuantCount = c->lpQuantCount;
                    std::memcpy(c->hpQuant, c->lpQuant, sizeof c->hpQuant);
                } else {
                    c->planeFlags &= uint8_t(~JxrCodecContext::kUseLpQp);
                    c->hpQuantCount = int32_t(in.getBits(4)) + 1;
                    for (int n = 0; n < c->hpQuantCount; ++n)
                        jxrReadQuantiser(in, components, &c->hpQuant[0][n], 16, nullptr);
                }
            }
            std::memcpy(t.hp, c->hpQuant, sizeof t.hp);
        }
    }
}

// The array holds count sizes followed by count starts; with two columns, the start of column 1 is
// sizes[3].
uint32_t tileStart(const uint32_t* sizes, int count, int i)
{
    return sizes[count + i];
}

// One spatial tile (every macroblock's layers in turn) or one DC band tile
// of a frequency-mode codestream; image then alpha. Rows go to
// reconstruction here only when nothing must be gathered first.
int32_t tileDecode(JxrCodecContext* c, JxrByteStream& in, int tileRow, int tileColumn, bool frequency)
{
    JxrCodecContext* alpha = c->alphaContext;
    in.getBits(32); // start code and the byte after it
    bool trimmed = !frequency && (c->formatFlags & JxrCodecContext::kTrimFlexbitsFlag);
    c->trimFlexbits = trimmed ? uint8_t(in.getBits(4)) : 0;
    readTileQuantisers(c, in, tileRow, tileColumn);
    // The alpha plane's quantisers follow the image's in the same tile header, so the order of
    // these reads is fixed.
    if (alpha) {
        alpha->trimFlexbits = c->trimFlexbits;
        readTileQuantisers(alpha, in, tileRow, tileColumn);
    }
    uint32_t width = c->tileWidths[tileColumn];
    uint32_t height = c->tileHeights[tileRow];
    uint32_t left = tileStart(c->tileWidths, c->tileColumns, tileColumn);
    uint32_t top = tileStart(c->tileHeights, c->tileRows, tileRow);
    // With several columns a macroblock row is complete only after the last tile of its tile row,
    // so it cannot be reconstructed here.
    bool gathered = c->tileColumns > 1 || frequency;
    for (uint32_t y = 0; y < height && !c->status; ++y) {
        for (uint32_t x = 0; x < width && !c->status; ++x) {
            Position p = { tileColumn, x, y, left + x, top + y };
            decodeMacroblock(c, in, p);
            if (alpha && !c->status) {
                decodeMacroblock(alpha, in, p);
                // The loops test only the image context's status, so an alpha error is copied
                // there to stop them.
                if (alpha->status)
                    c->fail(alpha->status);
            }
        }
        if (!gathered && !c->status) {
            jxrReconstructRow(c, int32_t(top + y));
            jxrLoadRow(c, top + y);
        }
    }
    // The next tile may be read straight on from here when there is no index table.
    in.alignReader();
    return c->status;
}

} // namespace

int32_t jxrDecodeTiles(JxrCodecContext* c, JxrByteStream& in)
{
    bool frequency = c->modeFlags & JxrCodecContext::kFrequencyModeFlag;
    bool indexed = c->modeFlags & JxrCodecContext::kIndexTableFlag;
    // The product is taken in 64 bits and bounded before it sizes an allocation.
    uint64_t tiles = uint64_t(c->tileRows) * uint64_t(c->tileColumns);
    if (tiles > kMostTiles)
        return c->fail(-6);
    c->tileQuant = static_cast<JxrTileQuant*>(jxrAllocArray(tiles, sizeof(JxrTileQuant)));
    if (c->alphaContext)
        c->alphaContext->tileQuant = static_cast<JxrTileQuant*>(jxrAllocArray(tiles, sizeof(JxrTileQuant)));
    int32_t result = 0;
    // A count of zero tiles also ends here, as jxrAlloc returns null for size 0. From this point
    // errors are kept in result rather than returned, so that the frees at the end are reached.
    if (!c->tileQuant || (c->alphaContext && !c->alphaContext->tileQuant))
        result = c->fail(-6);
    // A restricted row must be findable (an index table) and must not
    // depend on its neighbours' samples (hard tile edges, or no overlap).
    bool separable = c->hardTiling || (c->modeFlags & 3) == 0;
    if (!result && c->tileRowToDecode >= 0 && (!indexed || c->tileRowToDecode >= c->tileRows || !separable))
        result = c->fail(-5);
    int bands = 1;
    // The band count is the number of index entries per tile: bandsPresent 0 gives 4 and kDcOnly
    // gives 1. Values above 4 would give 0 and are refused just below.
    if (!result && frequency) {
        // Frequency mode needs its index table before anything else.
        bands = c->bandsPresent == 4 ? 4 : 4 - (c->bandsPresent > 4 ? 4 : c->bandsPresent);
        if (c->bandsPresent > 4 || !c->indexTable)
            result = c->fail(-1);
        else if (c->bandsPresent != kDcOnly)
            result = c->fail(-5); // the lowpass and highpass band tiles are not decoded yet
    }
    for (int row = 0; row < c->tileRows && result == 0; ++row) {
        if (c->tileRowToDecode >= 0 && row != c->tileRowToDecode)
            continue;
        uint32_t top = tileStart(c->tileHeights, c->tileRows, row);
        // A spatial image with several columns gathers one tile row at a time, so the base moves
        // to that row's top; otherwise it stays 0. The alpha context gets the same base because
        // both are addressed with the same positions.
        c->storeBase = c->tileColumns > 1 && !frequency ? top : 0;
        if (c->alphaContext)
            c->alphaContext->storeBase = c->storeBase;
        for (int column = 0; column < c->tileColumns && result == 0; ++column) {
            if (indexed) {
                // Entries run by row, then column, then band: with four columns and one band, the
                // tile at row 1, column 2 has entry (4 + 2) * 1 = 6.
                uint64_t entry
                    = (uint64_t(row) * uint64_t(c->tileColumns) + uint64_t(column)) * uint64_t(bands);
                if (!c->indexTable || entry >= uint64_t(c->indexEntryCount)) {
                    result = c->fail(-1);
                    break;
                }
                // The mask clears the top bit, so the offset cannot turn negative as a signed
                // value.
                in.seekFromMark(int64_t(c->indexTable[entry] & INT64_MAX));
            }
            result = tileDecode(c, in, row, column, frequency);
        }
        if (c->tileColumns > 1 && !frequency) {
            for (uint32_t y = 0; y < c->tileHeights[row] && result == 0; ++y) {
                jxrReconstructRow(c, int32_t(top + y));
                jxrLoadRow(c, top + y);
                result = c->status;
            }
        }
    }
    if (result == 0 && frequency) {
        // Every band is in the store: the rows go to reconstruction now.
        uint32_t first = 0, end = 0;
        jxrDecodedRows(c, &first, &end);
        for (uint32_t r = first; r < end && !c->status; ++r) {
            jxrReconstructRow(c, int32_t(r));
            jxrLoadRow(c, r);
        }
        result = c->status;
    }
    if (result == 0) {
        uint32_t first = 0, end = 0;
        jxrDecodedRows(c, &first, &end);
        // No macroblocks exist past the end, so these four rows have no load step; with end at 10
        // the calls are for rows 10 to 13.
        for (uint32_t r = end; r < end + 4 && !c->status; ++r)
            jxrReconstructRow(c, int32_t(r));
        result = c->status;
    }
    // The records are released only after the last reconstruction call. Every path after the
    // allocation comes through here, including one where just one of the two allocations
    // succeeded.
    jxrFree(c->tileQuant);
    c->tileQuant = nullptr;
    if (c->alphaContext) {
        jxrFree(c->alphaContext->tileQuant);
        c->alphaContext->tileQuant = nullptr;
    }
    return result;
}

} // namespace jpegxr
