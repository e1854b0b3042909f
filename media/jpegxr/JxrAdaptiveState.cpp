// media/jpegxr/JxrAdaptiveState.cpp: the entropy-coding state that adapts
// as macroblocks are coded (code-table choices, model bits, coded-block
// pattern prediction, scan orders) and the quantiser step mapping. Decoder
// and encoder must evolve it identically, so its rules live here once.
#include "media/jpegxr/JxrCodecContext.h"

#include <initializer_list>

namespace jpegxr {

namespace {

// Keeps the running statistics that pick code tables, model bits and coded-block-pattern modes,
// and turns quantiser indices into step sizes. Coding gathers discriminants and sums, the adapt
// and update methods turn them into a choice and then restart or clamp the counters, and the reset
// methods restore the starting state. All of it lives in the shared context, whose methods here do
// nothing once status is set. Thresholds, clamps and the order of tests are part of the coded
// format: changing one makes encoder and decoder drift apart without an error.
int32_t clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

constexpr int32_t kLowpassScan[15] = { 4, 1, 5, 8, 2, 9, 6, 12, 3, 10, 13, 7, 14, 11, 15 };
constexpr int32_t kHighpassScanFromTop[15] = { 1, 2, 5, 4, 3, 6, 9, 8, 7, 12, 15, 13, 10, 11, 14 };
constexpr int32_t kInitialTotals[15] = { 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4 };

} // namespace

// The step is a mantissa shifted by an exponent. With scaled arithmetic, index 35 gives mantissa
// 19 and exponent shift + 1, so 38 << shift. Without it shift is ignored: index 5 gives 2, index
// 40 gives 12 and index 70 gives 22 << 1 = 44.
int32_t quantiserStep(const JxrCodecContext* context, int index, int shift)
{
    // The error code comes back in place of a step, so the caller has to look at status to tell
    // them apart.
    if (context->status)
        return context->status;
    if (index == 0)
        return 1;
    int mantissa, exponent;
    if (context->planeFlags & JxrCodecContext::kScaledArithmetic) {
        mantissa = index < 16 ? index : 16 + index % 16;
        exponent = index < 16 ? shift : shift + index / 16 - 1;
    } else {
        mantissa = index < 32 ? (index + 3) >> 2 : index < 48 ? ((index % 16) + 17) >> 1 : 16 + index % 16;
        exponent = index < 48 ? 0 : index / 16 - 3;
    }
    return mantissa << exponent;
}

// Slots 3 to 6 are the two-table slots that adaptVlcTable1 moves for the lowpass and highpass
// bands. An unknown band falls back to slot 0.
int absLevelVlcSlot(int band, int selector)
{
    switch (band) {
    case 0:
        return selector ? 1 : 0;
    case 1:
        return selector ? 4 : 3;
    case 2:
        return selector ? 6 : 5;
    default:
        return 0;
    }
}

// A band outside 0 to 2 leaves the model as it was, with no error raised.
void JxrAdaptiveModel::init(int band)
{
    static constexpr int32_t kBits[3] = { 8, 4, 0 };
    if (band < 0 || band > 2)
        return;
    bitsLuma = bitsChroma = kBits[band];
    stateLuma = stateChroma = 0;
}

void JxrCodecContext::resetVlcTable(int slot)
{
    if (status)
        return;
    vlc[slot].discriminant1 = vlc[slot].tableIndex = vlc[slot].deltaTableIndex = 0;
}

// Chooses between tables 0 and 1. A discriminant beyond 8 either way switches table and restarts
// at 0. With no table left on that side it is held within 64, so a long run one way can still be
// undone: table 0 at 9 becomes table 1 at 0, while table 1 at 70 stays and drops to 64.
void JxrCodecContext::adaptVlcTable1(int slot)
{
    if (status)
        return;
    JxrAdaptiveVlc& v = vlc[slot];
    v.deltaTableIndex = 0;
    if (v.discriminant1 < -8) {
        if (v.tableIndex != 0) {
            --v.tableIndex;
            v.discriminant1 = 0;
        } else if (v.discriminant1 < -64) {
            v.discriminant1 = -64;
        }
    } else if (v.discriminant1 > 8) {
        if (v.tableIndex != 1) {
            ++v.tableIndex;
            v.discriminant1 = 0;
        } else if (v.discriminant1 > 64) {
            v.discriminant1 = 64;
        }
    }
}

// Chooses among tables 0 to maximum, one step a call. The first discriminant argues for the lower
// table and is tested first, so it wins when both call for a move.
void JxrCodecContext::adaptVlcTable2(int slot, int maximum)
{
    if (status)
        return;
    JxrAdaptiveVlc& v = vlc[slot];
    bool changed = false;
    if (v.discriminant1 < -8 && v.tableIndex > 0) {
        --v.tableIndex;
        changed = true;
    } else if (v.discriminant2 > 8 && v.tableIndex < maximum) {
        ++v.tableIndex;
        changed = true;
    }
    if (!changed) {
        v.discriminant1 = clamp(v.discriminant1, -64, 64);
        v.discriminant2 = clamp(v.discriminant2, -64, 64);
        return;
    }
    // The delta indices name the neighbours to compare with next: with maximum 4, table 2 gets 1
    // and 2. At either end there is one neighbour, so both are equal: 3 and 3 for table 4, 0 and 0
    // for table 0.
    v.discriminant1 = v.discriminant2 = 0;
    if (v.tableIndex == maximum) {
        v.deltaTableIndex = v.delta2TableIndex = maximum - 1;
    } else if (v.tableIndex == 0) {
        v.deltaTableIndex = v.delta2TableIndex = 0;
    } else {
        v.deltaTableIndex = v.tableIndex - 1;
        v.delta2TableIndex = v.tableIndex;
    }
}

void JxrCodecContext::adaptLowpassVlcTables()
{
    // Each pair is a slot and its highest table index.
    static constexpr int kSlots[6][2] = { { 2, 4 }, { 7, 3 }, { 8, 3 }, { 9, 4 }, { 10, 3 }, { 11, 3 } };
    for (const auto& s : kSlots)
        adaptVlcTable2(s[0], s[1]);
    adaptVlcTable1(3);
    adaptVlcTable1(4);
}

void JxrCodecContext::adaptHighpassVlcTables()
{
    static constexpr int kSlots[6][2] = { { 16, 4 }, { 14, 3 }, { 15, 3 }, { 17, 4 }, { 18, 3 }, { 19, 3 } };
    for (const auto& s : kSlots)
        adaptVlcTable2(s[0], s[1]);
    // Slots 12 and 13 adapt here with the highpass ones but are reset by resetCbpVlcTables, not by
    // resetHighpassVlcTables.
    for (int slot : { 5, 6, 12, 13 })
        adaptVlcTable1(slot);
}

namespace {
void resetMultiTable(JxrAdaptiveVlc& v)
{
    v = JxrAdaptiveVlc { 0, 0, 1, 0, 1 };
}
// The second discriminant and second delta index are left alone, since adaptVlcTable1 never reads
// them.
void resetTwoTable(JxrAdaptiveVlc& v)
{
    v.discriminant1 = v.tableIndex = v.deltaTableIndex = 0;
}
} // namespace

void JxrCodecContext::resetLowpassVlcTables()
{
    if (status)
        return;
    for (int slot : { 2, 7, 8, 9, 10, 11 })
        resetMultiTable(vlc[slot]);
    resetTwoTable(vlc[3]);
    resetTwoTable(vlc[4]);
}

void JxrCodecContext::resetHighpassVlcTables()
{
    if (status)
        return;
    for (int slot = 14; slot <= 19; ++slot)
        resetMultiTable(vlc[slot]);
    resetTwoTable(vlc[5]);
    resetTwoTable(vlc[6]);
}

void JxrCodecContext::resetCbpVlcTables()
{
    if (status)
        return;
    resetTwoTable(vlc[12]);
    resetTwoTable(vlc[13]);
}

// Scales the caller's sums in place, then moves the bit counts for luma and chroma. A scaled sum
// from 42 to 101 changes nothing; outside that range it pushes the state, and a state beyond 8
// either way changes the bit count by one and restarts at 0.
void JxrCodecContext::updateModel(int32_t sums[2], JxrAdaptiveModel& model, int band)
{
    if (status)
        return;
    if (band < 0 || band > 2) {
        fail(-1);
        return;
    }
    static constexpr int32_t kLuma[3] = { 240, 12, 1 };
    sums[0] *= kLuma[band];
    if (internalFormat == kInternalYuv420) {
        static constexpr int32_t k420[3] = { 120, 37, 2 };
        sums[1] *= k420[band];
    } else if (internalFormat == kInternalYuv422) {
        static constexpr int32_t k422[3] = { 120, 18, 1 };
        sums[1] *= k422[band];
    } else {
        static constexpr int32_t kOther[3] = { 240, 12, 16 };
        // The weight is shared among the chroma components by integer division. Band 2 uses 16 and
        // shifts back by 4 to keep the fraction: with three components the sum times 8, shifted by
        // 4, is half the sum. A single component gives 0 and avoids dividing by zero.
        sums[1] = componentCount > 1 ? sums[1] * (kOther[band] / (componentCount - 1)) : 0;
        if (band == 2)
            sums[1] >>= 4;
    }
    int32_t* bits[2] = { &model.bitsLuma, &model.bitsChroma };
    int32_t* state[2] = { &model.stateLuma, &model.stateChroma };
    int planes = internalFormat == kInternalYOnly ? 1 : 2;
    // From state 0, a sum of 20 gives d = -13 and a push of -9, so one bit fewer. A sum of 200
    // gives 28, capped at 15, so one bit more. Bits stay within 0 to 15.
    for (int k = 0; k < planes; ++k) {
        int32_t n = sums[k];
        int32_t d = (n - 70) >> 2;
        if (n < 42) {
            *state[k] += d + 4 > -16 ? d + 4 : -16;
            if (*state[k] < -8) {
                if (*bits[k] == 0) {
                    *state[k] = -8;
                } else {
                    --*bits[k];
                    *state[k] = 0;
                }
            }
        } else if (n > 101) {
            *state[k] += d - 4 < 15 ? d - 4 : 15;
            if (*state[k] > 8) {
                if (*bits[k] >= 15) {
                    *bits[k] = 15;
                    *state[k] = 8;
                } else {
                    ++*bits[k];
                    *state[k] = 0;
                }
            }
        }
    }
}

// Few ones drive the zero counter down, many drive the max counter down, and the lower negative
// one decides the mode. After a reset, ones = 0 gives -7 and 15, so mode 1; two calls with 16 give
// 15 and -2, so mode 2.
void JxrCodecContext::updateCbpPredictor(int chroma, int ones)
{
    if (status)
        return;
    int k = chroma ? 1 : 0;
    cbpCountZero[k] = clamp(cbpCountZero[k] + ones - 3, -16, 15);
    cbpCountMax[k] = clamp(cbpCountMax[k] + 13 - ones, -16, 15);
    if (cbpCountZero[k] >= 0 && cbpCountMax[k] >= 0)
        cbpMode[k] = 0;
    else if (cbpCountZero[k] < 0)
        cbpMode[k] = cbpCountZero[k] < cbpCountMax[k] ? 1 : 2;
    else
        cbpMode[k] = 2;
}

void JxrCodecContext::resetCbpPredictor()
{
    if (status)
        return;
    for (int k = 0; k < 2; ++k) {
        // Set directly, because the rule in updateCbpPredictor would turn the counters -4 and 4
        // into mode 1.
        cbpMode[k] = 0;
        cbpCountZero[k] = -4;
        cbpCountMax[k] = 4;
    }
}

void JxrCodecContext::resetLpCbpCounters()
{
    if (!status)
        lpCbpCountMax = lpCbpCountZero = 1;
}

// A match costs 3 and a miss adds 1, so a counter falls below zero only when matches are frequent.
// From 1 and 1, one empty pattern gives -2 and 2 if full is not 0.
void JxrCodecContext::updateLpCbpCounters(int pattern, int full)
{
    if (status)
        return;
    lpCbpCountZero = clamp(lpCbpCountZero + (pattern == 0 ? -3 : 1), -8, 7);
    lpCbpCountMax = clamp(lpCbpCountMax + (pattern == full ? -3 : 1), -8, 7);
}

void JxrCodecContext::resetLowpassScan()
{
    if (status)
        return;
    for (int i = 0; i < 15; ++i) {
        lpScan[i] = kLowpassScan[i];
        lpTotals[i] = kInitialTotals[i];
    }
}

void JxrCodecContext::resetHighpassScans()
{
    if (status)
        return;
    for (int i = 0; i < 15; ++i) {
        hpScan[0][i] = kLowpassScan[i];
        hpScan[1][i] = kHighpassScanFromTop[i];
        hpTotals[0][i] = hpTotals[1][i] = kInitialTotals[i];
    }
}

// Restarts the statistics but keeps the scan order learnt so far; resetLowpassScan restarts both.
void JxrCodecContext::resetLowpassTotals()
{
    if (status)
        return;
    for (int i = 0; i < 15; ++i)
        lpTotals[i] = kInitialTotals[i];
}

void JxrCodecContext::resetHighpassTotals()
{
    if (status)
        return;
    for (int i = 0; i < 15; ++i)
        hpTotals[0][i] = hpTotals[1][i] = kInitialTotals[i];
}

// The coordinates must count from the tile's own corner, or no tile but the first would match.
bool JxrCodecContext::isTileStart(uint32_t column, uint32_t row) const
{
    return !status && column == 0 && row == 0;
}

bool JxrCodecContext::isSixteenthColumn(uint32_t column) const
{
    return !status && column % 16 == 0;
}

// True at every 16th column and at the tile's last, with column counted inside the tile: a width
// of 20 gives 0, 16 and 19. Missing widths or a tile out of range put the context into error.
bool JxrCodecContext::isVlcAdaptPoint(int tileColumn, uint32_t column)
{
    if (status)
        return false;
    if (!tileWidths || tileColumn < 0 || tileColumn >= tileColumns) {
        fail(-5);
        return false;
    }
    return column % 16 == 0 || column + 1 == tileWidths[tileColumn];
}

} // namespace jpegxr
