// media/video/vp6/tests/Vp6TestEncoder.cpp: the tests' VP6 encoder.
#include "media/video/vp6/tests/Vp6TestEncoder.h"

#include "media/video/vp6/Vp6State.h"
#include "media/video/vp6/Vp6Tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace vp6;

// ---- Boolean encoder -------------------------------------------------------

void Vp6BitWriter::put(uint32_t value, int32_t n)
{
    // Bits go out highest first, and a new zero byte is appended whenever the count stands at a
    // byte boundary, so unused low bits of the last byte stay 0. On an empty writer, put(5, 3)
    // yields the byte 0xA0. With n = 0 nothing is written.
    for (int32_t i = n - 1; i >= 0; --i) {
        if (m_bits % 8 == 0)
            m_out.push_back(0);
        if ((value >> i) & 1)
            m_out.back() |= uint8_t(0x80 >> (m_bits % 8));
        ++m_bits;
    }
}

// Adding a split to the low end can overflow the m_bits pending bits. The overflow is cut from
// m_low and added to the bytes already output: a 0xFF turns into 0x00 and passes the carry on to
// the byte before it, and any other byte absorbs it.
void Vp6BoolEncoder::carry()
{
    if ((m_low >> m_bits) == 0)
        return;
    m_low &= (uint64_t(1) << m_bits) - 1;
    for (size_t i = m_out.size(); i-- > 0;) {
        if (++m_out[i] != 0)
            break;
    }
}

// Makes room for one more code bit. At 48 pending bits the top byte moves to m_out and 40 remain,
// so m_low stays well inside 64 bits. A carry must be settled before this runs, because it is
// detected at bit m_bits, which moves here.
void Vp6BoolEncoder::shift()
{
    m_low <<= 1;
    if (++m_bits >= 48) {
        m_out.push_back(uint8_t(m_low >> (m_bits - 8)));
        m_bits -= 8;
        m_low &= (uint64_t(1) << m_bits) - 1;
    }
}

// Divides the range in two: a 0 keeps the lower part of size split, a 1 moves low up past it and
// keeps the rest. At range 255 and probability 128 the split is 128, so a 0 leaves range 128,
// while a 1 leaves 127, which doubles to 254 with one shift.
void Vp6BoolEncoder::put(int32_t bit, int32_t probability)
{
    // A range of 256 comes from put128 alone, since put ends with at most 255. The counter records
    // how often an odd probability is coded in that state.
    if (m_range == 256 && (probability & 1))
        ++m_oddAfterWideRange;
    const uint32_t split = 1 + (((m_range - 1) * uint32_t(probability)) >> 8);
    if (bit) {
        m_low += split;
        m_range -= split;
        carry();
    } else {
        m_range = split;
    }
    // Doubling until the range is at least 128 again keeps enough precision for the next split,
    // and low has to shift in step with it.
    while (m_range < 128) {
        m_range <<= 1;
        shift();
    }
}

// Codes an even-odds bit with a rounded-up half and exactly one shift, which suffices because the
// range is at least 128 on entry. The new range is always even. At range 255 the split is 128, so
// a 0 leaves 256 and a 1 leaves 254; once at 256, further calls stay at 256.
void Vp6BoolEncoder::put128(int32_t bit)
{
    const uint32_t split = (m_range + 1) >> 1;
    if (bit) {
        m_low += split;
        m_range = (m_range - split) * 2;
        carry();
    } else {
        m_range = split * 2;
    }
    shift();
}

void Vp6BoolEncoder::putBits(uint32_t value, int32_t n)
{
    for (int32_t i = n - 1; i >= 0; --i)
        put128(int32_t((value >> i) & 1));
}

// Writes n even-odds bits without ever stepping from range 255 to 256: there the bit is forced to
// 1. Ranges after put128 are even, so only the first bit can be forced. Wanting 5 in 7 bits at
// range 255 writes 69. Callers must use the returned value, not the one they asked for.
uint32_t Vp6BoolEncoder::putFreeBits(uint32_t wanted, int32_t n)
{
    uint32_t value = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
        const int32_t bit = m_range == 255 ? 1 : int32_t((wanted >> i) & 1);
        put128(bit);
        value = (value << 1) | uint32_t(bit);
    }
    return value;
}

// Works on copies of low and the bit count, so the encoder's state is untouched. Zero bits pad the
// pending part to whole bytes, which are then appended highest first.
std::vector<uint8_t> Vp6BoolEncoder::finish()
{
    // The code is low itself; the decoder reads zeros past the end.
    uint64_t low = m_low;
    int32_t bits = m_bits;
    while (bits % 8) {
        low <<= 1;
        ++bits;
    }
    std::vector<uint8_t> out = m_out;
    for (int32_t b = bits - 8; b >= 0; b -= 8)
        out.push_back(uint8_t(low >> b));
    return out;
}

// ---- Mirror of the decoder's contexts --------------------------------------

struct DcRecord {
    // Types index the three entries of a lastDc row, so 4 matches no block and a fresh record is
    // never used as a predictor.
    int32_t type = 4;
    int32_t dc = 0;
    int32_t nonZero = 0;
};

// Holds the state a decoder would have after reading what has been written so far. Every model,
// mode, vector and DC the encoder writes is applied here too, since later symbols are coded with
// odds and predictions drawn from it. It also owns the random generator, so a seed and the same
// sequence of calls and options repeat the same choices.
struct Vp6TestEncoder::Mirror {
    VP6DecoderState st;
    std::vector<DcRecord> above[3];
    DcRecord left[4];
    int32_t lastDc[3][3] = {};
    std::mt19937 rng;

    // True in about in256 of 256 draws: chance(64) holds for a quarter of them, chance(0) for
    // none.
    int32_t chance(int32_t in256) { return int32_t(rng() & 255) < in256; }
    // Both ends are included, and hi must not be below lo.
    int32_t range(int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); }
};

namespace {

using Mirror = Vp6TestEncoder::Mirror;

// Sends a probability as 7 bits and stores what those bits decode to: 64 becomes 128, and 0
// becomes 1, so the stored odds are never zero. The value comes from putFreeBits, as its first bit
// may have been forced.
void putProbability(Vp6BoolEncoder& e, Mirror& m, uint8_t* probability)
{
    const uint32_t v = e.putFreeBits(uint32_t(m.range(0, 127)), 7);
    *probability = v ? uint8_t(2 * v) : uint8_t(1);
}

// The flag is written even when updates are off, because the stream has one for each probability.
// No random number is drawn in that case, as the && stops first.
void maybeUpdate(Vp6BoolEncoder& e, Mirror& m, bool updates, uint8_t updateProbability, uint8_t* probability)
{
    const int32_t flag = updates && m.chance(40);
    e.put(flag, updateProbability);
    if (flag)
        putProbability(e, m, probability);
}

// Like maybeUpdate, but a probability that is not sent on a key frame takes the last one sent for
// the same node in this frame, or the initial 128. On other frames it keeps its old value. The
// result depends on the order of the calls that share one carry array.
void carried(Vp6BoolEncoder& e, Mirror& m, bool updates, bool key, uint8_t updateProbability,
    uint8_t carry[11], int32_t node, uint8_t* probability)
{
    const int32_t flag = updates && m.chance(40);
    e.put(flag, updateProbability);
    if (flag) {
        putProbability(e, m, probability);
        carry[node] = *probability;
    } else if (key) {
        *probability = carry[node];
    }
}

// Writes one randomly chosen weight change and returns it. The kinds walk the different branches
// of the delta's code: no change, the fixed sizes 4 to 24, and a free 7-bit count of fours that
// reaches 508.
int32_t putDelta(Vp6BoolEncoder& e, Mirror& m)
{
    static constexpr int32_t kKinds = 8;
    const int32_t kind = m.range(0, kKinds - 1);
    if (kind == 0) {
        e.put(0, 205);
        return 0;
    }
    e.put(1, 205);
    // The sign is an even-odds bit, so it is forced to 1 at range 255 for the same reason as in
    // putFreeBits, and the returned value follows the bit really written.
    const int32_t negative = e.range() == 255 ? 1 : m.chance(128);
    e.put128(negative);
    int32_t magnitude;
    switch (kind) {
    case 1:
        e.put(0, 171);
        e.put(0, 83);
        magnitude = 8;
        break;
    case 2:
        e.put(0, 171);
        e.put(1, 83);
        magnitude = 4;
        break;
    case 3: {
        e.put(1, 171);
        e.put(1, 199);
        const int32_t k = int32_t(e.putFreeBits(uint32_t(m.range(0, 127)), 7));
        magnitude = 4 * k;
        break;
    }
    case 4:
        e.put(1, 171);
        e.put(0, 199);
        e.put(1, 140);
        magnitude = 12;
        break;
    case 5:
        e.put(1, 171);
        e.put(0, 199);
        e.put(0, 140);
        e.put(1, 125);
        magnitude = 16;
        break;
    case 6:
        e.put(1, 171);
        e.put(0, 199);
        e.put(0, 140);
        e.put(0, 125);
        e.put(1, 104);
        magnitude = 20;
        break;
    default:
        e.put(1, 171);
        e.put(0, 199);
        e.put(0, 140);
        e.put(0, 125);
        e.put(0, 104);
        magnitude = 24;
        break;
    }
    return negative ? -magnitude : magnitude;
}

// A weight delta that keeps the weight inside 0..255: libavcodec keeps
// weights modulo 256 where our decoder clamps, so the fixtures never leave
// the range (the clamp itself has its own test).
void putWeightDelta(Vp6BoolEncoder& e, Mirror& m, uint8_t* weight)
{
    // The delta is known only after its bits are written, so the whole encoder is copied first. If
    // a weight of 10 draws -16, the copy is restored and a zero delta is coded instead. The random
    // generator is not rewound; its draws are simply spent.
    const Vp6BoolEncoder before = e;
    const int32_t w = *weight + putDelta(e, m);
    if (w >= 0 && w <= 255) {
        *weight = uint8_t(w);
        return;
    }
    e = before;
    e.put(0, 205);
}

// Writes the model section of the header and applies each change to the mirror at once. The order
// of the loops is the order of the fields in the stream, so moving one shifts everything that
// follows. The blocks of the frame are then coded with the models as they stand at the end.
void writeModels(Vp6BoolEncoder& e, Mirror& m, const Vp6FrameOptions& o)
{
    VP6DecoderState& s = m.st;
    const bool u = o.modelUpdates;
    if (o.key) {
        vp6SetDefaultModels(&s);
        // Key frames write no modes, so encode does not touch the map for them. Filling it with
        // mode 1, the mode encode gives every key-frame macroblock, lets the next frame see the
        // right neighbours. The 6 extra rows are the 3-cell borders above and below.
        std::memset(s.modeMap, 1, size_t(s.gridStride) * size_t(s.blockRows / 2 + 6));
    } else {
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t vectorFlag = u && m.chance(60);
            e.put(vectorFlag, 174);
            if (vectorFlag) {
                // The 4-bit entry picks a stored set that replaces all 20 weights of this context;
                // the deltas below are then added to the replaced weights.
                const int32_t entry = int32_t(e.putFreeBits(uint32_t(m.range(0, 15)), 4));
                std::memcpy(s.modeSame[c], kModeVectors[c][entry][0], 10);
                std::memcpy(s.modeChange[c], kModeVectors[c][entry][1], 10);
            }
            const int32_t deltaFlag = u && m.chance(60);
            e.put(deltaFlag, 254);
            if (deltaFlag) {
                for (int32_t k = 0; k < 10; ++k) {
                    putWeightDelta(e, m, &s.modeSame[c][k]);
                    putWeightDelta(e, m, &s.modeChange[c][k]);
                }
            }
        }
        // The mode odds come from the weights, so they are derived after the last weight change
        // and before writeMode needs them.
        vp6DeriveModeProbabilities(&s);
        for (int32_t k = 0; k < 2; ++k) {
            maybeUpdate(e, m, u, kVectorUpdateShortLong[k], &s.vectorShortLong[k]);
            maybeUpdate(e, m, u, kVectorUpdateSign[k], &s.vectorSign[k]);
        }
        // All short-vector probabilities of both components come before the first long one.
        for (int32_t k = 0; k < 2; ++k)
            for (int32_t n = 0; n < 7; ++n)
                maybeUpdate(e, m, u, kVectorUpdateShort[k][n], &s.vectorShort[k][n]);
        for (int32_t k = 0; k < 2; ++k)
            for (int32_t n = 0; n < 8; ++n)
                maybeUpdate(e, m, u, kVectorUpdateLong[k][n], &s.vectorLong[k][n]);
        // The first macroblock of an inter frame is coded as if mode 0 came before it.
        s.previousMode = 0;
    }
    // One array serves both the DC and the AC loops below, so a DC probability sent for a node can
    // become the key-frame value of an AC probability at the same node.
    uint8_t carry[11];
    std::memset(carry, 128, sizeof carry);
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t n = 0; n < 11; ++n)
            carried(e, m, u, o.key, kDcUpdateProb[p][n], carry, n, &s.dcProb[p][n]);
    // The run odds do not use the carry. A key frame puts them back to the defaults before their
    // own updates are written.
    if (o.key)
        std::memcpy(s.runProb, kRunDefault, sizeof s.runProb);
    const int32_t scanFlag = u && m.chance(80);
    e.put(scanFlag, 128);
    if (scanFlag) {
        // Position 0 is the DC and has no band. Positions without a flag keep their band from
        // before, and the scan order is rebuilt once all bands are settled.
        for (int32_t i = 1; i < 64; ++i) {
            const int32_t flag = m.chance(20);
            e.put(flag, kScanUpdateProb[i]);
            if (flag) {
                s.band[i] = uint8_t(e.putFreeBits(uint32_t(m.range(0, 15)), 4));
            }
        }
        vp6RebuildScan(&s);
    }
    for (int32_t b = 0; b < 2; ++b)
        for (int32_t n = 0; n < 14; ++n)
            maybeUpdate(e, m, u, kRunUpdateProb[b][n], &s.runProb[b][n]);
    // The stream and the update table run context first, then plane, while acProb is stored plane
    // first, hence the swapped indices.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t p = 0; p < 2; ++p)
            for (int32_t b = 0; b < 6; ++b)
                for (int32_t n = 0; n < 11; ++n)
                    carried(e, m, u, o.key, kAcUpdateProb[c][p][b][n], carry, n, &s.acProb[p][c][b][n]);
    // Uses the final dcProb values, so it has to follow every DC update.
    vp6DeriveDcContext(&s);
}

// Codes a mode against the previous macroblock's: one bit when they are equal, otherwise a 0 and a
// walk down the tree chosen by context and previous mode. After mode 0, mode 7 is written as 0,
// then 1, 0, 1 at nodes 0, 2 and 5. The caller must update previousMode only after this call.
void writeMode(Vp6BoolEncoder& e, const VP6DecoderState& s, int32_t context, int32_t mode)
{
    const int32_t m = s.previousMode;
    if (mode == m) {
        e.put(1, s.sameProb[context][m]);
        return;
    }
    e.put(0, s.sameProb[context][m]);
    // Each mode's path down the mode tree: its bits and the tree nodes whose
    // odds code them.
    struct Path {
        int length;
        struct {
            int8_t bit, node;
        } steps[4];
    };
    static constexpr Path kPaths[10] = {
        { 3, { { 0, 0 }, { 0, 1 }, { 0, 3 } } }, // mode 0
        { 3, { { 1, 0 }, { 0, 2 }, { 0, 5 } } }, // 1
        { 3, { { 0, 0 }, { 0, 1 }, { 1, 3 } } }, // 2
        { 3, { { 0, 0 }, { 1, 1 }, { 0, 4 } } }, // 3
        { 3, { { 0, 0 }, { 1, 1 }, { 1, 4 } } }, // 4
        { 4, { { 1, 0 }, { 1, 2 }, { 0, 6 }, { 0, 7 } } }, // 5
        { 4, { { 1, 0 }, { 1, 2 }, { 0, 6 }, { 1, 7 } } }, // 6
        { 3, { { 1, 0 }, { 0, 2 }, { 1, 5 } } }, // 7
        { 4, { { 1, 0 }, { 1, 2 }, { 1, 6 }, { 0, 8 } } }, // 8
        { 4, { { 1, 0 }, { 1, 2 }, { 1, 6 }, { 1, 8 } } }, // 9 and any other
    };
    const uint8_t* t = s.treeProb[context][m];
    const Path& path = kPaths[mode >= 0 && mode < 9 ? mode : 9];
    for (int i = 0; i < path.length; ++i)
        e.put(path.steps[i].bit, t[path.steps[i].node]);
}

// Writes one vector difference, k being 0 for x and 1 for y. Magnitudes below 8 use a small tree:
// 5 is a 1 at t[0], a 0 at t[4] and a 1 at t[5]. Larger ones are sent bit by bit and must fit in 8
// bits, because higher bits are not written.
void writeComponent(Vp6BoolEncoder& e, const VP6DecoderState& s, int32_t k, int32_t value)
{
    const int32_t magnitude = std::abs(value);
    if (magnitude >= 8) {
        e.put(1, s.vectorShortLong[k]);
        static constexpr int32_t kOrder[7] = { 0, 1, 2, 7, 6, 5, 4 };
        for (int32_t bit : kOrder)
            e.put((magnitude >> bit) & 1, s.vectorLong[k][bit]);
        // Bit 3 comes last because it may be implied: with bits 4 to 7 clear, a magnitude of at
        // least 8 must have it set. So 9 is sent without it, while 20 sends it as 0.
        if (magnitude & 0xF0)
            e.put((magnitude >> 3) & 1, s.vectorLong[k][3]);
    } else {
        e.put(0, s.vectorShortLong[k]);
        const uint8_t* t = s.vectorShort[k];
        if (magnitude < 4) {
            e.put(0, t[0]);
            if (magnitude < 2) {
                e.put(0, t[1]);
                e.put(magnitude, t[2]);
            } else {
                e.put(1, t[1]);
                e.put(magnitude - 2, t[3]);
            }
        } else {
            e.put(1, t[0]);
            if (magnitude < 6) {
                e.put(0, t[4]);
                e.put(magnitude - 4, t[5]);
            } else {
                e.put(1, t[4]);
                e.put(magnitude - 6, t[6]);
            }
        }
    }
    // Zero has no sign bit.
    if (magnitude)
        e.put(value < 0, s.vectorSign[k]);
}

// Magnitudes up to 4 have a token each; from token 5 on, the ranges double in size: 5-6, 7-10,
// 11-18, 19-34 and 35-66. Token 10 takes everything from 67 up, and the place inside a range goes
// into extra bits.
int32_t tokenFor(int32_t magnitude)
{
    if (magnitude <= 4)
        return magnitude;
    if (magnitude <= 6)
        return 5;
    if (magnitude <= 10)
        return 6;
    if (magnitude <= 18)
        return 7;
    if (magnitude <= 34)
        return 8;
    if (magnitude <= 66)
        return 9;
    return 10;
}

// Walks the token tree for tokens 1 to 10, starting at node 2, since nodes 0 and 1 are the
// caller's business. Token 7 is coded as 1, 1, 1 at p[2], p[3], p[6] and then 0, 0 at p[8], p[9].
void writeValueToken(Vp6BoolEncoder& e, const uint8_t* p, int32_t t)
{
    if (t == 1) {
        e.put(0, p[2]);
        return;
    }
    e.put(1, p[2]);
    if (t <= 4) {
        e.put(0, p[3]);
        if (t == 2) {
            e.put(0, p[4]);
        } else {
            e.put(1, p[4]);
            e.put(t == 4, p[5]);
        }
        return;
    }
    e.put(1, p[3]);
    if (t <= 6) {
        e.put(0, p[6]);
        e.put(t == 6, p[7]);
        return;
    }
    e.put(1, p[6]);
    if (t <= 8) {
        e.put(0, p[8]);
        e.put(t == 8, p[9]);
        return;
    }
    e.put(1, p[8]);
    e.put(t == 10, p[10]);
}

// Returns the value written: a positive one becomes negative where its
// sign bit would meet the range of 255.
int32_t writeValue(Vp6BoolEncoder& e, const uint8_t* p, int32_t value)
{
    // The value must not be 0, as the token tree has no path for it here. Forcing the sign keeps
    // the magnitude, so the token, the extra bits and the caller's next context stay valid, but
    // the caller has to store the returned value.
    const int32_t magnitude = std::abs(value);
    const int32_t t = tokenFor(magnitude);
    writeValueToken(e, p, t);
    const int32_t extra = magnitude - kTokenBase[t];
    for (int32_t i = 0; i < kTokenExtraBits[t]; ++i)
        e.put((extra >> (kTokenExtraBits[t] - 1 - i)) & 1, kTokenExtraProb[t][i]);
    if (e.range() == 255)
        value = -magnitude;
    e.put128(value < 0);
    return value;
}

// Codes a run of n zeros, n being at least 1. Runs up to 8 use the tree: 7 is 1, 0, 1, 0 at r[0],
// r[4], r[5], r[7]. Longer ones send n - 9 in six bits, lowest first, so 12 sends 1, 1, 0, 0, 0,
// 0. The longest run between positions 1 and 63 is 62, which fits.
void writeRun(Vp6BoolEncoder& e, const uint8_t* r, int32_t n)
{
    if (n <= 4) {
        e.put(0, r[0]);
        if (n <= 2) {
            e.put(0, r[1]);
            e.put(n == 2, r[2]);
        } else {
            e.put(1, r[1]);
            e.put(n == 4, r[3]);
        }
        return;
    }
    e.put(1, r[0]);
    if (n >= 9) {
        e.put(1, r[4]);
        for (int32_t k = 0; k < 6; ++k)
            e.put(((n - 9) >> k) & 1, r[8 + k]);
        return;
    }
    e.put(0, r[4]);
    if (n <= 6) {
        e.put(0, r[5]);
        e.put(n == 6, r[6]);
    } else {
        e.put(1, r[5]);
        e.put(n == 8, r[7]);
    }
}

// One block's coded values (coded positions 0..63) in boolean tokens.
void writeBlock(Vp6BoolEncoder& e, const VP6DecoderState& s, int32_t plane, DcRecord& above, DcRecord& left,
    int32_t* coded)
{
    // Counts the neighbours, 0 to 2, whose DC was coded as nonzero, and selects the DC odds with
    // it. Both records are then overwritten with this block's own answer for the blocks to the
    // right and below.
    const int32_t k = above.nonZero + left.nonZero;
    int32_t c = 0;
    if (coded[0] == 0) {
        e.put(0, s.dcContextProb[plane][k][0]);
        above.nonZero = left.nonZero = 0;
    } else {
        e.put(1, s.dcContextProb[plane][k][0]);
        above.nonZero = left.nonZero = 1;
        // The value's odds are a mix: nodes 2 to 4 depend on the neighbours, nodes 5 to 10 come
        // from the plane's DC probabilities. The first two entries are not read by writeValue.
        uint8_t p[11];
        std::memcpy(p, s.dcProb[plane], 11);
        std::memcpy(p + 2, s.dcContextProb[plane][k] + 2, 3);
        coded[0] = writeValue(e, p, coded[0]);
        // The context for the next symbol is 0 after a zero, 1 after a magnitude of 1 and 2 after
        // a larger one.
        c = std::min(std::abs(coded[0]), 2);
    }
    int32_t last = 0;
    for (int32_t i = 1; i < 64; ++i)
        if (coded[i])
            last = i;
    int32_t i = 1;
    bool afterZero = false;
    // With coded values 3, 0, 0, -1 and zeros after them, the loop writes a run of 2 at position
    // 1, the value -1 at position 3, and the end of block at position 4. A block whose last value
    // sits at 63 gets no end marker.
    while (i <= 63) {
        const uint8_t* p = s.acProb[plane][c][kBoolBand[i]];
        // A zero followed by "no run" means the end of the block. It always follows a coded value,
        // since a run stops at a nonzero one, so the first bit is never left out here.
        if (i > last) {
            e.put(0, p[0]);
            e.put(0, p[1]);
            return;
        }
        if (coded[i] == 0) {
            // This stops by position last at the latest, because i is not past it and the value
            // there is nonzero.
            int32_t j = i;
            while (coded[j] == 0)
                ++j;
            if (!afterZero)
                e.put(0, p[0]);
            e.put(1, p[1]);
            // The odds depend on where the run starts, not on where it ends.
            writeRun(e, s.runProb[i < 6 ? 0 : 1], j - i);
            i = j;
            c = 0;
            afterZero = true;
            continue;
        }
        // After a run the value is known to be nonzero, so the bit that would say so is left out.
        if (!afterZero)
            e.put(1, p[0]);
        coded[i] = writeValue(e, p, coded[i]);
        c = std::min(std::abs(coded[i]), 2);
        afterZero = false;
        ++i;
    }
}

// The code of a leaf in a Huffman tree, found by walking it from the root.
bool huffmanCode(const VP6HuffmanTree& tree, int32_t leaf, uint32_t entry, uint32_t code, int32_t length,
    uint32_t* outCode, int32_t* outLength)
{
    // An odd entry is a leaf whose number is the entry halved; an even one, halved, is the index
    // of the next pair. So 7 is leaf 3 and 4 leads to pair 2. The outputs are written only when
    // the leaf is found.
    if (entry & 1) {
        if (int32_t(entry >> 1) != leaf)
            return false;
        *outCode = code;
        *outLength = length;
        return true;
    }
    for (uint32_t bit = 0; bit < 2; ++bit)
        if (huffmanCode(
                tree, leaf, tree.pairs[entry >> 1][bit], (code << 1) | bit, length + 1, outCode, outLength))
            return true;
    return false;
}

// The length starts at 0, so a leaf that the tree does not hold adds no bits.
void putHuffman(Vp6BitWriter& w, const VP6HuffmanTree& tree, int32_t leaf)
{
    uint32_t code = 0;
    int32_t length = 0;
    vp6HuffmanCodeOf(tree, leaf, &code, &length);
    w.put(code, length);
}

// Token, extra bits and sign, the last two as plain bits. There is no range to watch, so the sign
// is written as given and the block's values stay unchanged. The value must not be 0, which has no
// sign.
void putHuffmanValue(Vp6BitWriter& w, const VP6HuffmanTree& tree, int32_t value)
{
    const int32_t magnitude = std::abs(value);
    const int32_t t = tokenFor(magnitude);
    putHuffman(w, tree, t);
    w.put(uint32_t(magnitude - kTokenBase[t]), kTokenExtraBits[t]);
    w.put(value < 0, 1);
}

} // namespace

// Searches from the root pair, trying the 0 branch first, and returns the code with its first bit
// highest. If pairs[0][1] is 7, leaf 3 has code 1 and length 1. Returns false when the leaf is
// absent.
bool vp6HuffmanCodeOf(const VP6HuffmanTree& tree, int32_t leaf, uint32_t* code, int32_t* length)
{
    for (uint32_t bit = 0; bit < 2; ++bit)
        if (huffmanCode(tree, leaf, tree.pairs[0][bit], bit, 1, code, length))
            return true;
    return false;
}

namespace {

// One block's coded values in Huffman tokens. Zero DCs and early ends of
// block are written as runs of one block, so the run counters stay at 0.
void writeBlockHuffman(Vp6BitWriter& w, const VP6DecoderState& s, int32_t plane, const int32_t* coded)
{
    int32_t c = 0;
    if (coded[0] == 0) {
        putHuffman(w, s.dcTree[plane], 0);
        w.put(0, 2); // run length 1
    } else {
        putHuffmanValue(w, s.dcTree[plane], coded[0]);
        c = std::min(std::abs(coded[0]), 2);
    }
    int32_t last = 0;
    for (int32_t i = 1; i < 64; ++i)
        if (coded[i])
            last = i;
    int32_t i = 1;
    while (i <= 63) {
        // The tree depends on the size of the value before, the plane and the position's band, so
        // it is chosen anew for each symbol.
        const VP6HuffmanTree& tree = s.acTree[c][plane][kHuffmanBand[i]];
        if (i > last) {
            putHuffman(w, tree, 11);
            // Only a block with no AC values at all carries a run length after its end marker.
            if (i == 1)
                w.put(0, 2); // run length 1
            return;
        }
        if (coded[i] == 0) {
            int32_t j = i;
            while (coded[j] == 0)
                ++j;
            putHuffman(w, tree, 0);
            const int32_t run = j - i;
            // Leaves 0 to 7 stand for runs of 1 to 8. Leaf 8 adds six plain bits, so a run of 12
            // is leaf 8 and then 3.
            putHuffman(w, s.runTree[i < 6 ? 0 : 1], run <= 8 ? run - 1 : 8);
            if (run > 8)
                w.put(uint32_t(run - 9), 6);
            i = j;
            c = 0;
            continue;
        }
        putHuffmanValue(w, tree, coded[i]);
        c = std::min(std::abs(coded[i]), 2);
        ++i;
    }
}

// Gives the brightness of the test picture at a pixel. The ramp climbs from 16 to just under 216,
// the bands alternate every 32 rows between a full 0 to 255 ramp and solid 255, and any other
// pattern gives 16-pixel stripes of 60 and 200. The max calls avoid a division by zero for tiny
// widths.
int32_t patternLevel(int32_t pattern, int32_t x, int32_t y, int32_t width, int32_t height)
{
    switch (pattern) {
    case 1:
        return 16 + (200 * x) / std::max(1, width); // ramp
    case 2:
        return ((y / 32) % 2) ? 255 : (x * 255) / std::max(1, width - 1); // alpha bands
    default:
        return ((x / 16) % 2) ? 200 : 60; // stripes
    }
}

bool fits(
    const VP6DecoderState& s, int32_t row, int32_t column, VP6Vector v, int32_t dx, int32_t dy, int32_t size)
{
    // Positions are in quarter pixels, 64 to a macroblock, and count the 3 border cells of the
    // grid. The right and bottom limits are exclusive.
    const int32_t x = 64 * (column + 3) + 192 + dx + v.x;
    const int32_t y = 64 * (row + 3) + dy + v.y;
    return x >= s.vectorLeft && x + size < s.vectorRight && y >= s.vectorTop && y + size < s.vectorBottom;
}

} // namespace

Vp6TestEncoder::Vp6TestEncoder(int32_t width, int32_t height, uint32_t seed)
    : m_width(width)
    , m_height(height)
    , m_mirror(std::make_unique<Mirror>())
{
    m_mirror->rng.seed(seed);
}

Vp6TestEncoder::~Vp6TestEncoder()
{
    // The state's buffers are freed by hand here, while the mirror that points to them still
    // exists.
    VP6DecoderState& s = m_mirror->st;
    vp6FreeBuffers(&s);
    vp6FreeRetired(&s);
    vp6AlignedFree(s.contextMemory);
}

// Encodes one frame and moves the mirror on to match, so frames must be encoded in stream order
// and the first must be a key frame, as only that one sizes the state. Symbols go into the
// partitions first; the plain header comes last because it holds the offset of the second
// partition.
std::vector<uint8_t> Vp6TestEncoder::encode(const Vp6FrameOptions& o)
{
    Mirror& m = *m_mirror;
    VP6DecoderState& s = m.st;
    // A partial macroblock at the right or bottom is dropped: a width of 40 gives 2 columns.
    const int32_t columns = m_width / 16, rows = m_height / 16;
    if (o.key) {
        // Inter frames carry neither field, so they go on using the version and profile of the
        // last key frame.
        s.version = uint8_t(o.version);
        s.profile = uint8_t(o.profile);
        if (s.blockColumns != 2 * columns || s.blockRows != 2 * rows)
            vp6Resize(&s, m_width, m_height);
    }
    s.frameType = o.key ? 0 : 1;
    s.quantizer = o.quantizer;
    vp6SetQuantizer(&s.dequantizer, o.quantizer);
    vp6SetVectorLimits(&s);
    // Profile 0 has a second partition whatever the separated option says.
    const bool twoPartitions = o.separated || s.profile == 0;

    Vp6BoolEncoder first, second;
    // With a single partition this is the same encoder as first, so each macroblock's coefficients
    // follow its modes and vectors in one stream.
    Vp6BoolEncoder& coefficients = twoPartitions ? second : first;
    const bool advanced = s.profile != 0;
    if (o.key) {
        // Sizes count macroblocks in 8 bits each, so neither may exceed 255.
        first.putBits(uint32_t(rows), 8);
        first.putBits(uint32_t(columns), 8);
        first.putBits(uint32_t(rows), 8);
        first.putBits(uint32_t(columns), 8);
        first.putBits(0, 2);
        if (advanced) {
            first.put(o.filterMode == 2, 128);
            if (o.filterMode == 2) {
                first.putBits(uint32_t(o.varianceThreshold), 5);
                first.putBits(uint32_t(o.maxVectorLength), 4);
            } else {
                first.put(o.filterMode == 1, 128);
            }
            if (o.version >= 8)
                first.putBits(uint32_t(o.filterSet), 5);
        }
        first.put(o.huffman && twoPartitions, 128);
    } else {
        first.put(o.goldenRefresh, 128);
        if (advanced) {
            first.put(o.edgeFilter != 0, 128);
            if (o.edgeFilter)
                first.put(o.edgeFilter == 3, 128);
            // An inter frame has no version field, so the test uses the version kept from the key
            // frame rather than the options.
            if (s.version >= 8) {
                first.put(1, 128);
                first.put(o.filterMode == 2, 128);
                if (o.filterMode == 2) {
                    first.putBits(uint32_t(o.varianceThreshold), 5);
                    first.putBits(uint32_t(o.maxVectorLength), 4);
                } else {
                    first.put(o.filterMode == 1, 128);
                }
                first.putBits(uint32_t(o.filterSet), 5);
            }
        }
        first.put(o.huffman && twoPartitions, 128);
    }
    writeModels(first, m, o);
    // Huffman tokens need a partition of their own to start at.
    const bool huffman = o.huffman && twoPartitions;
    // The trees are built from the probabilities that writeModels has just settled, so this cannot
    // move above it.
    if (huffman)
        vp6BuildHuffmanTables(&s);
    Vp6BitWriter huffmanBits;

    // Contexts for the frame.
    for (int32_t p = 0; p < 3; ++p)
        m.above[p].assign(size_t(p == 0 ? 2 * columns : columns) + 8, DcRecord {});
    // Fallback predictors do not outlive a frame. They start at 0, except for chroma blocks of
    // type 0, which start at 128.
    std::memset(m.lastDc, 0, sizeof m.lastDc);
    m.lastDc[1][0] = m.lastDc[2][0] = 128;
    const int32_t dcFactor = 4 * kDcFactor[o.quantizer];

    for (int32_t row = 0; row < rows; ++row) {
        // The left contexts start over in each row, while the above ones carry down from row to
        // row.
        for (DcRecord& r : m.left)
            r = DcRecord {};
        for (int32_t column = 0; column < columns; ++column) {
            int32_t mode = 1;
            if (!o.key) {
                // The search reads the modes and vectors of macroblocks already coded, which is
                // why both maps are updated below before the next column.
                const int32_t context = vp6FindVectorCandidates(&s, row, column, 1);
                const VP6Candidates prev = s.candidates[1];
                const int32_t reach = o.vectorReach;
                auto randomVector = [&] {
                    // Braces evaluate their items from left to right, so x is always drawn before
                    // y and a seed gives the same stream with every compiler.
                    return VP6Vector { int16_t(m.range(-reach, reach)), int16_t(m.range(-reach, reach)) };
                };
                static constexpr int32_t kAll[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
                // An empty list means all ten modes with equal odds; repeating a mode in the list
                // makes it more frequent.
                mode = o.modes.empty() ? kAll[m.range(0, 9)]
                                       : o.modes[size_t(m.range(0, int32_t(o.modes.size()) - 1))];
                VP6Vector v, prediction;
                int32_t subModes[4] = {};
                VP6Vector subVectors[4];
                VP6Candidates golden;
                if (mode == 6 || mode == 8 || mode == 9) {
                    vp6FindVectorCandidates(&s, row, column, 2);
                    golden = s.candidates[2];
                }
                bool ok = true;
                switch (mode) {
                case 2:
                    // A new vector is sent as its difference from the nearest candidate, or from
                    // zero when the candidate index is 2 or more.
                    v = randomVector();
                    prediction = prev.index < 2 ? prev.nearest : VP6Vector {};
                    break;
                case 3:
                    v = prev.nearest;
                    break;
                case 4:
                    v = prev.near;
                    break;
                case 6:
                    v = randomVector();
                    prediction = golden.index < 2 ? golden.nearest : VP6Vector {};
                    break;
                case 8:
                    v = golden.nearest;
                    break;
                case 9:
                    v = golden.near;
                    break;
                case 7:
                    // Sub-modes are settled as their bits are written; every
                    // candidate fits, since no drawn vector nears the limits.
                    for (int32_t b = 0; b < 4; ++b)
                        subVectors[b] = randomVector();
                    break;
                default:
                    break;
                }
                // Replaces whatever was drawn for the first macroblock by a mode 2 vector with
                // zero prediction, so the requested y is written as it is.
                const bool forced = o.firstVectorY != 0 && row == 0 && column == 0;
                if (forced) {
                    mode = 2;
                    prediction = VP6Vector {};
                    v = VP6Vector { 0, int16_t(o.firstVectorY) };
                }
                if (mode != 7)
                    ok = fits(s, row, column, v, 0, 0, 64);
                // A forced vector outside the limits is still written, and the frame ends right
                // there: the break leaves the columns and row = rows ends the outer loop. No
                // coefficients follow it.
                if (!ok && forced) {
                    writeMode(first, s, context, mode);
                    writeComponent(first, s, 0, 0);
                    writeComponent(first, s, 1, v.y);
                    row = rows;
                    break;
                }
                // A drawn or inherited vector that leaves the limits falls back to mode 0 with no
                // motion. This must happen before the mode is written.
                if (!ok) {
                    mode = 0;
                    v = VP6Vector {};
                }
                writeMode(first, s, context, mode);
                s.previousMode = mode;
                const int32_t cell = (row + 3) * s.gridStride + column + 3;
                s.modeMap[cell] = uint8_t(mode);
                if (mode == 2 || mode == 6) {
                    writeComponent(first, s, 0, v.x - prediction.x);
                    writeComponent(first, s, 1, v.y - prediction.y);
                }
                if (mode == 7) {
                    // All four sub-modes come before the first vector. The returned bits decide,
                    // since a wanted 1 turns into 3 when the first bit is forced, and the vector
                    // drawn earlier is then replaced.
                    for (int32_t b = 0; b < 4; ++b) {
                        subModes[b] = int32_t(first.putFreeBits(uint32_t(m.range(0, 3)), 2));
                        if (subModes[b] != 1)
                            subVectors[b] = subModes[b] == 2 ? prev.nearest
                                : subModes[b] == 3           ? prev.near
                                                             : VP6Vector {};
                    }
                    const VP6Vector p7 = prev.index < 2 ? prev.nearest : VP6Vector {};
                    for (int32_t b = 0; b < 4; ++b)
                        if (subModes[b] == 1) {
                            writeComponent(first, s, 0, subVectors[b].x - p7.x);
                            writeComponent(first, s, 1, subVectors[b].y - p7.y);
                        }
                    // The fourth block's vector stands for the whole macroblock when later ones
                    // look for candidates.
                    v = subVectors[3];
                }
                // x takes the low half and y the high half. The casts to 16 bits keep a negative x
                // from spilling into y: (-1, 2) is stored as 0x0002FFFF.
                s.vectorMap[cell] = uint32_t(uint16_t(v.x)) | (uint32_t(uint16_t(v.y)) << 16);
            }
            // Coefficients of the six blocks.
            const int32_t type = kModeReference[mode];
            for (int32_t b = 0; b < 6; ++b) {
                // Blocks 0 to 3 are luma in reading order; 4 and 5 are planes 1 and 2. The left
                // records hold the two luma rows at 0 and 1 and the chroma planes at 2 and 3.
                const int32_t plane = b < 4 ? 0 : b - 3;
                DcRecord& above
                    = b < 4 ? m.above[0][size_t(2 * column + (b & 1))] : m.above[plane][size_t(column)];
                DcRecord& left = m.left[b < 4 ? b >> 1 : b - 2];
                int32_t predictor;
                // Only neighbours of the same type predict the DC, and two of them are averaged.
                // Adding the sign bit rounds toward zero: a sum of 3 gives 1 and -3 gives -1.
                if (above.type == type) {
                    predictor = above.dc;
                    if (left.type == type) {
                        const int32_t sum = above.dc + left.dc;
                        predictor = (sum + ((sum >> 15) & 1)) >> 1;
                    }
                } else if (left.type == type) {
                    predictor = left.dc;
                } else {
                    predictor = m.lastDc[plane][type];
                }
                int32_t coded[64] = {};
                int32_t dc;
                // Mode 1 blocks take their DC from the pattern at the block's centre, so the
                // picture is recognisable. Other modes add a small random change, in about a
                // quarter of the blocks.
                if (mode == 1) {
                    const int32_t x = b < 4 ? 16 * column + 8 * (b & 1) + 4 : 16 * column + 8;
                    const int32_t y = b < 4 ? 16 * row + 8 * (b >> 1) + 4 : 16 * row + 8;
                    int32_t level = patternLevel(m_pattern, x, y, m_width, m_height);
                    if (b == 4)
                        level = 128 + (level - 128) / 3;
                    if (b == 5)
                        level = 255 - level;
                    // Half a step with the sign of the level is added before dividing, which
                    // rounds to nearest. With dcFactor 40, level 200 gives (2304 + 20) / 40 = 58.
                    dc = ((level - 128) * 32 + (level >= 128 ? dcFactor / 2 : -dcFactor / 2)) / dcFactor;
                    coded[0] = dc - predictor;
                } else {
                    coded[0] = m.chance(64) ? m.range(-3, 3) : 0;
                    dc = predictor + coded[0];
                }
                // Dequantised values stay within what real pictures give,
                // far from the 16-bit arithmetic's limits.
                const int32_t largest = std::max(4, 3000 / (4 * kAcFactor[o.quantizer]));
                // Values thin out toward the end of the scan: a density of 64 stays 64 for
                // positions 1 to 3, is 32 for 4 to 7 and 4 at position 63. About one value in 16
                // comes from the wide range.
                for (int32_t i = 1; i < 64; ++i)
                    if (m.chance(o.acDensity / (1 + i / 4)))
                        coded[i] = m.chance(16) ? m.range(-largest, largest) : m.range(-4, 4);
                if (huffman)
                    writeBlockHuffman(huffmanBits, s, b < 4 ? 0 : 1, coded);
                else
                    writeBlock(coefficients, s, b < 4 ? 0 : 1, above, left, coded);
                // Computed again because writeBlock may have turned coded[0] negative. Keeping the
                // old sum would put every later prediction from this block out of step with the
                // stream.
                dc = predictor + coded[0];
                m.lastDc[plane][type] = dc;
                above.dc = left.dc = dc;
                above.type = left.type = type;
            }
        }
    }

    // Raw part, then the partitions.
    m_oddAfterWideRange += first.oddAfterWideRange() + second.oddAfterWideRange();
    std::vector<uint8_t> one = first.finish();
    std::vector<uint8_t> two = huffman ? huffmanBits.m_out
        : twoPartitions                ? second.finish()
                                       : std::vector<uint8_t> {};
    Vp6BitWriter raw;
    // The first byte is the frame type, six bits of quantizer and the separated flag. A key frame
    // adds a second byte, so the partitions start on a byte boundary.
    raw.put(o.key ? 0 : 1, 1);
    raw.put(uint32_t(o.quantizer), 6);
    raw.put(o.separated, 1);
    if (o.key) {
        raw.put(uint32_t(o.version), 5);
        raw.put(uint32_t(o.profile), 2);
        raw.put(0, 1);
    }
    // The offset counts from the start of the frame and includes its own two bytes. A key frame
    // with a first partition of 100 bytes stores 2 + 2 + 100 = 104. The sum has to fit in 16 bits.
    const size_t rawBytes = raw.m_out.size() + (twoPartitions ? 2 : 0);
    if (twoPartitions)
        raw.put(uint32_t(rawBytes + one.size()), 16);
    std::vector<uint8_t> frame = raw.m_out;
    frame.insert(frame.end(), one.begin(), one.end());
    frame.insert(frame.end(), two.begin(), two.end());
    return frame;
}

// Builds a repeatable stream with a single encoder, since each inter frame depends on the mirror
// left by the frames before it.
std::vector<std::vector<uint8_t>> vp6TestStream(int32_t width, int32_t height, int32_t frames, uint32_t seed,
    int32_t pattern, bool advanced, bool huffman)
{
    Vp6TestEncoder encoder(width, height, seed);
    encoder.setPattern(pattern);
    std::vector<std::vector<uint8_t>> stream;
    // The options come from a generator of their own, so drawing them does not shift the encoder's
    // random choices.
    std::mt19937 rng(seed * 7 + 1);
    for (int32_t f = 0; f < frames; ++f) {
        Vp6FrameOptions o;
        // Frames 0, 12, 24 and so on are key frames. The other options cycle with different
        // periods, so that they meet in varied combinations: updates are off on frames 1, 4 and 7,
        // and golden refresh falls on 2, 7 and 12.
        o.key = f == 0 || f % 12 == 0;
        o.quantizer = int32_t(rng() % 64);
        o.huffman = huffman;
        o.modelUpdates = f % 3 != 1;
        o.goldenRefresh = f % 5 == 2;
        if (advanced) {
            // libavcodec reads the fields of filter mode 2 in 8 bits
            // against our 5 + 4, and the version-8 filter set in 4 bits
            // against our 5 (see the oracle test): the fixtures keep to
            // versions 6 and 7 and filter modes 0 and 1.
            o.profile = 3;
            o.version = 6 + int32_t(seed % 2);
            // libavcodec reads single-partition frames that carry filter
            // fields differently (see the oracle test); the fixtures keep
            // the coefficients in their own partition.
            o.separated = true;
            o.filterMode = int32_t(rng() % 2);
            o.varianceThreshold = int32_t(rng() % 32);
            o.maxVectorLength = int32_t(rng() % 4);
            o.filterSet = int32_t(rng() % 17);
            o.edgeFilter = f % 4 == 3 ? 2 : 0;
        }
        stream.push_back(encoder.encode(o));
    }
    return stream;
}
