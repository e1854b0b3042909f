// media/video/vp6/tests/Vp6StagesTest.cpp: the decoder's stages on small
// hand-made inputs (readers, header, models, modes, coefficients,
// reconstruction) and the entry points' contracts.
#include "media/video/vp6/Vp6Decoder.h"
#include "media/video/vp6/Vp6State.h"
#include "media/video/vp6/Vp6Tables.h"
#include "media/video/vp6/tests/Vp6Oracle.h"
#include "media/video/vp6/tests/Vp6TestEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

using namespace vp6;

namespace {

// Tests the decoder one stage at a time and then through its entry points. The stage tests prepare
// a bare state with SizedState, write the exact bits a stage will consume, call that stage and
// look at the fields it leaves behind. The other tests go through real handles, and stateOf opens
// the state behind a handle where the public calls do not show enough. Bits have to be written
// with the same probabilities and in the same order as the stage reads them, since nothing in a
// bool-coded stream marks where a field begins.
VP6DecoderState* stateOf(const Decoder& d)
{
    return static_cast<VP6DecoderState*>(d->codecState);
}

int32_t decode(const Decoder& d, const std::vector<uint8_t>& frame)
{
    return vp6Decode(d.get(), frame.data(), int32_t(frame.size()));
}

// A state sized for width x height with the key-frame models, as after a
// key frame without updates.
struct SizedState {
    // Follows the order of a key frame: size the buffers, set the default models, then derive what
    // depends on them. dcProb is filled before vp6DeriveDcContext, so the context probabilities
    // belong to these values and not to older ones.
    SizedState(int32_t width, int32_t height, int32_t version = 6)
    {
        vp6InitSharedTables();
        s.version = uint8_t(version);
        EXPECT_TRUE(vp6Resize(&s, width, height));
        vp6SetDefaultModels(&s);
        // 128 of 256 is even odds, so each coefficient node starts neutral and an updated node
        // stands out.
        std::memset(s.dcProb, 128, sizeof s.dcProb);
        std::memset(s.acProb, 128, sizeof s.acProb);
        std::memcpy(s.runProb, kRunDefault, sizeof s.runProb);
        vp6DeriveDcContext(&s);
        vp6SetQuantizer(&s.dequantizer, 30);
        vp6SetVectorLimits(&s);
        s.bandTable = kBoolBand;
    }
    // No handle owns this state, so its picture buffers, the retired ones and the context memory
    // are released here by hand.
    ~SizedState()
    {
        vp6FreeBuffers(&s);
        vp6FreeRetired(&s);
        vp6AlignedFree(s.contextMemory);
    }
    // Points the first decoder (and the coefficient decoder) at bytes.
    void feed(const std::vector<uint8_t>& b)
    {
        // The bool decoder keeps pointers into the data, and callers pass temporaries such as
        // e.finish(). The copy in the member keeps those pointers valid for as long as the state
        // lives.
        bytes = b;
        vp6BoolInit(&s.boolDecoders[0], bytes.data(), bytes.data() + bytes.size());
        s.coefficientDecoder = &s.boolDecoders[0];
    }
    VP6DecoderState s;
    std::vector<uint8_t> bytes;
};

TEST(Vp6Readers, EvenOddsZeroAtFullRangeLeaves256AndTheNextSplitWorksFromIt)
{
    const std::vector<uint8_t> bytes { 0x00, 0x00, 0x00, 0x00, 0xff };
    VP6BoolDecoder d;
    vp6BoolInit(&d, bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(vp6ReadBool128(&d), 0);
    // The zero narrows range 255 to 128, and normalising doubles that to 256. This is one more
    // than a byte can hold, so the range has to be kept in a wider type.
    EXPECT_EQ(d.range, 256u);
    EXPECT_EQ(d.countdown, 7);
    // split = 1 + ((256 - 1) * 128 >> 8) = 128: a 0 narrows the range to it.
    EXPECT_EQ(vp6ReadBool(&d, 128), 0);
    EXPECT_EQ(d.range, 128u);
}

TEST(Vp6Readers, ReadersPastTheirEndReadZerosAndStayInside)
{
    // Exactly sized copies, so that the address checker sees any read past
    // them; the same bytes followed by zeros decode alike.
    const std::vector<uint8_t> two { 0xb7, 0x4d };
    // The second reader gets real zeros where the first one runs out of input, so equal results
    // show that the missing bytes count as zero.
    std::vector<uint8_t> padded(two);
    padded.resize(600, 0);
    VP6BoolDecoder d, z;
    vp6BoolInit(&d, two.data(), two.data() + two.size());
    vp6BoolInit(&z, padded.data(), padded.data() + padded.size());
    for (int32_t i = 0; i < 2000; ++i) {
        // Gives probabilities from 1 to 255 and never 0: i = 1 gives 38, and i = 7 gives 1 + 259 %
        // 255 = 5.
        const int32_t p = 1 + (i * 37) % 255;
        ASSERT_EQ(
            i % 3 ? vp6ReadBool(&d, p) : vp6ReadBool128(&d), i % 3 ? vp6ReadBool(&z, p) : vp6ReadBool128(&z))
            << i;
    }
    // After 2000 reads of a two-byte input the position is still 4: it does not go on counting
    // while zeros are supplied.
    EXPECT_EQ(d.next, 4u);

    const std::vector<uint8_t> one { 0xa5 };
    VP6BitReader raw;
    vp6BitReaderInit(&raw, one.data(), one.size());
    // The eight bits of 0xa5 come first and four zero bits fill up the rest, which gives 0xa50.
    // The reads after it lie wholly past the end.
    EXPECT_EQ(vp6ReadBits(&raw, 12), 0xa50u);
    EXPECT_EQ(vp6ReadBits(&raw, 32), 0u);
    EXPECT_EQ(vp6ReadBits(&raw, 32), 0u);
}

// A key frame's raw bytes 0..1: type, quantiser, separated; version,
// profile, reserved.
std::vector<uint8_t> keyFrame(int32_t version, int32_t profile = 0, Vp6FrameOptions o = {})
{
    Vp6TestEncoder encoder(64, 48, 3);
    o.key = true;
    // The encoder is asked for version 8 at most; a higher one is patched into the finished frame
    // below. Version 9 becomes 9 << 3 = 0x48 in the second byte, whose low three bits are kept.
    o.version = version < 9 ? version : 8;
    o.profile = profile;
    std::vector<uint8_t> frame = encoder.encode(o);
    if (version >= 9)
        frame[1] = uint8_t((frame[1] & 0x07) | (version << 3));
    return frame;
}

TEST(Vp6Header, VersionAboveEightIsRejectedByDecodeAndProbe)
{
    // Version 8 is the last one accepted. For later versions the two entry points report different
    // codes, 7 from decoding and 5 from probing.
    struct Case {
        int32_t version;
        int32_t decodeResult, probeResult;
    } cases[] = { { 8, 0, 0 }, { 9, 7, 5 }, { 31, 7, 5 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const auto frame = keyFrame(c.version);
        // Each case gets fresh decoders, and probing has one of its own, so no result depends on
        // an earlier frame.
        Decoder decoder(vp6CreateDecoder()), prober(vp6CreateDecoder());
        EXPECT_EQ(decode(decoder, frame), c.decodeResult);
        int32_t w = 0, h = 0;
        EXPECT_EQ(vp6ProbeHeader(prober.get(), frame.data(), int32_t(frame.size()), &w, &h), c.probeResult);
        if (c.probeResult == 0) {
            EXPECT_EQ(w, 64);
            EXPECT_EQ(h, 48);
        }
    }
}

TEST(Vp6Header, InterFrameFirstIsRejectedAndSameSizeKeyFrameKeepsItsBuffers)
{
    Vp6TestEncoder encoder(64, 48, 4);
    // Both frames are encoded before anything is decoded, because the inter frame builds on the
    // encoder's key frame and has to follow it in the encoder too.
    const auto key = encoder.encode({});
    Vp6FrameOptions inter;
    inter.key = false;
    const auto next = encoder.encode(inter);

    Decoder d(vp6CreateDecoder());
    // Without a key frame there is no size and nothing to predict from. The frame is refused
    // before any buffer exists, and a fetch afterwards fails with the same code.
    EXPECT_EQ(decode(d, next), 7);
    EXPECT_EQ(stateOf(d)->target, nullptr);
    EXPECT_EQ(stateOf(d)->blockColumns, 0);
    EXPECT_EQ(vp6GetFrame(d.get(), nullptr, 64, 48, nullptr, nullptr), 7);

    ASSERT_EQ(decode(d, key), 0);
    const uint8_t* memory[3]
        = { stateOf(d)->target->memory, stateOf(d)->previous->memory, stateOf(d)->golden->memory };
    ASSERT_EQ(decode(d, next), 0);
    ASSERT_EQ(decode(d, key), 0);
    const uint8_t* after[3]
        = { stateOf(d)->target->memory, stateOf(d)->previous->memory, stateOf(d)->golden->memory };
    // The three buffers may trade places as target, previous and golden from frame to frame, so
    // their addresses are compared as sets and not role by role.
    EXPECT_EQ(std::set<const uint8_t*>(memory, memory + 3), std::set<const uint8_t*>(after, after + 3));
    // Nothing was set aside for later release, which would have happened had the second key frame
    // replaced the buffers.
    EXPECT_EQ(stateOf(d)->retired[0], nullptr);
}

TEST(Vp6Header, AdvancedProfileFilterFieldsByVersion)
{
    // The encoder is given threshold 3 and filter set 5 in both cases. At version 7 the threshold
    // comes back as 3 << 5 = 96 and the set as 16; at version 8 both come back as given.
    struct Case {
        int32_t version;
        uint32_t threshold;
        int32_t filterSet;
    } cases[] = { { 7, 96, 16 }, { 8, 3, 5 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Vp6FrameOptions o;
        o.filterMode = 2;
        o.varianceThreshold = 3;
        o.maxVectorLength = 2;
        o.filterSet = 5;
        o.separated = true;
        const auto frame = keyFrame(c.version, 3, o);
        Decoder d(vp6CreateDecoder());
        int32_t w = 0, h = 0;
        // Probing alone fills these header fields in the state, so no picture has to be decoded to
        // check them.
        ASSERT_EQ(vp6ProbeHeader(d.get(), frame.data(), int32_t(frame.size()), &w, &h), 0);
        EXPECT_EQ(stateOf(d)->filterMode, 2);
        EXPECT_EQ(stateOf(d)->varianceThreshold, c.threshold);
        EXPECT_EQ(stateOf(d)->maxVectorLength, 2);
        EXPECT_EQ(stateOf(d)->filterSet, c.filterSet);
    }
}

// Filter sets 17..31 name no taps; such frames decode as with set 16.
TEST(Vp6Header, FilterSetPastTheTableDecodesAsTheLastSet)
{
    // Both streams use the same encoder seed and the same options apart from the filter set, so
    // any difference in the pictures comes from the choice of taps.
    auto stream = [](int32_t filterSet) {
        Vp6TestEncoder encoder(64, 48, 9);
        std::vector<std::vector<uint8_t>> frames;
        for (int32_t f = 0; f < 4; ++f) {
            Vp6FrameOptions o;
            o.key = f == 0;
            o.version = 8;
            o.profile = 3;
            o.separated = true;
            o.filterMode = 1;
            o.filterSet = filterSet;
            o.modes = { 0, 2, 3, 4, 5, 6, 8, 9 };
            frames.push_back(encoder.encode(o));
        }
        return frames;
    };
    const auto within = stream(16), past = stream(27);
    Decoder a(vp6CreateDecoder()), b(vp6CreateDecoder());
    // All four frames are compared, as each inter frame predicts from earlier ones and would carry
    // a wrong sample on.
    for (size_t f = 0; f < within.size(); ++f) {
        ASSERT_EQ(decode(a, within[f]), 0);
        ASSERT_EQ(decode(b, past[f]), 0);
        // The state keeps the number as it was read; falling back to the last set is left to the
        // code that uses it.
        EXPECT_EQ(stateOf(b)->filterSet, 27);
        ASSERT_EQ(vp6GetFrame(a.get(), nullptr, 64, 48, nullptr, nullptr), 0);
        ASSERT_EQ(vp6GetFrame(b.get(), nullptr, 64, 48, nullptr, nullptr), 0);
        EXPECT_EQ(vp6Packed(a.get(), 64, 48).y, vp6Packed(b.get(), 64, 48).y) << "frame " << f;
    }
}

// The model bits of a key frame with the given DC updates (plane, node,
// 7-bit value) and nothing else.
std::vector<uint8_t> keyModels(const std::vector<std::array<int32_t, 3>>& dcUpdates)
{
    // The sections follow the order in which vp6ReadModels takes them on a key frame: DC nodes,
    // scan flag, run nodes, AC nodes. Mode and vector updates are absent here; only the
    // inter-frame test below writes them.
    Vp6BoolEncoder e;
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t n = 0; n < 11; ++n) {
            // -1 stands for no update, because 0 is a value that can be sent. If a node is listed
            // twice, its last entry wins.
            int32_t value = -1;
            for (const auto& u : dcUpdates)
                if (u[0] == p && u[1] == n)
                    value = u[2];
            // The flag is coded with the probability from the table, even when no update follows;
            // another probability would put the decoder out of step for the rest of the data.
            e.put(value >= 0, kDcUpdateProb[p][n]);
            if (value >= 0)
                e.putBits(uint32_t(value), 7);
        }
    e.put(0, 128); // no scan update
    for (int32_t b = 0; b < 2; ++b)
        for (int32_t n = 0; n < 14; ++n)
            e.put(0, kRunUpdateProb[b][n]);
    // The update table is indexed by context and then plane, while acProb in the state has the
    // plane first.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t p = 0; p < 2; ++p)
            for (int32_t b = 0; b < 6; ++b)
                for (int32_t n = 0; n < 11; ++n)
                    e.put(0, kAcUpdateProb[c][p][b][n]);
    return e.finish();
}

TEST(Vp6Models, KeyFrameWithoutUpdatesTakesTheDefaults)
{
    SizedState st(64, 48);
    // The models are filled with 7 and one band is changed, so the checks below pass only if the
    // key frame really puts the defaults back.
    std::memset(st.s.dcProb, 7, sizeof st.s.dcProb);
    std::memset(st.s.acProb, 7, sizeof st.s.acProb);
    std::memset(st.s.modeSame, 7, sizeof st.s.modeSame);
    std::memset(st.s.vectorShort, 7, sizeof st.s.vectorShort);
    st.s.band[1] = 15;
    // Type 0 is a key frame, the kind of frame that keyModels writes for.
    st.s.frameType = 0;
    st.feed(keyModels({}));
    vp6ReadModels(&st.s);
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t n = 0; n < 11; ++n) {
            EXPECT_EQ(st.s.dcProb[p][n], 128);
            for (int32_t c = 0; c < 3; ++c)
                for (int32_t b = 0; b < 6; ++b)
                    EXPECT_EQ(st.s.acProb[p][c][b][n], 128);
        }
    // With the default bands the scan is the identity, so the changed band of position 1 has left
    // no trace.
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(st.s.scan[i], i);
    EXPECT_EQ(std::memcmp(st.s.runProb, kRunDefault, sizeof kRunDefault), 0);
    EXPECT_EQ(std::memcmp(st.s.vectorShort, kVectorDefaultShort, sizeof kVectorDefaultShort), 0);
    EXPECT_EQ(std::memcmp(st.s.vectorLong, kVectorDefaultLong, sizeof kVectorDefaultLong), 0);
    EXPECT_EQ(std::memcmp(st.s.modeSame, kModeDefaultSame, sizeof kModeDefaultSame), 0);
    EXPECT_EQ(std::memcmp(st.s.modeChange, kModeDefaultChange, sizeof kModeDefaultChange), 0);
}

TEST(Vp6Models, KeyFrameUpdatesCarryToNodesOfTheirIndex)
{
    SizedState st(64, 48);
    st.s.frameType = 0;
    // Luma DC node 3 := 60 (7-bit 30); node 0 := 0 -> 1; node 2 := 127 -> 254.
    st.feed(keyModels({ { 0, 3, 30 }, { 0, 0, 0 }, { 0, 2, 127 } }));
    vp6ReadModels(&st.s);
    // The 7-bit value is doubled, and a result of 0 is raised to 1: 30 gives 60, 127 gives 254 and
    // 0 gives 1.
    EXPECT_EQ(st.s.dcProb[0][3], 60);
    // Plane 1 got no update of its own. On a key frame it takes the last value sent for the same
    // node, here that of plane 0.
    EXPECT_EQ(st.s.dcProb[1][3], 60);
    EXPECT_EQ(st.s.dcProb[0][0], 1);
    EXPECT_EQ(st.s.dcProb[1][0], 1);
    EXPECT_EQ(st.s.dcProb[0][2], 254);
    // A node that was never updated keeps the default of 128.
    EXPECT_EQ(st.s.dcProb[0][4], 128);
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t b = 0; b < 6; ++b) {
            // The AC probabilities start from the same carried values, in each context and band.
            EXPECT_EQ(st.s.acProb[1][c][b][3], 60);
            EXPECT_EQ(st.s.acProb[0][c][b][1], 128);
        }
}

TEST(Vp6Models, ScanFromBandsAndItsLimits)
{
    for (int32_t version : { 6, 7 }) {
        SCOPED_TRACE(version);
        SizedState st(64, 48, version);
        st.s.band[1] = 15;
        vp6RebuildScan(&st.s);
        // From version 7 on each limit is one higher than at version 6.
        const int32_t extra = version >= 7 ? 1 : 0;
        // Band 15 already holds positions 58..63: position 1 joins them in
        // position order.
        for (int32_t j = 0; j < 64; ++j) {
            // Positions 2 to 57 each move up one place, position 1 lands at place 57, and 58 to 63
            // stay. The limit is the highest position met so far: at place 57 the scan falls back
            // to 1 but the limit remains 57.
            const int32_t scan = j == 0 ? 0 : j < 57 ? j + 1 : j == 57 ? 1 : j;
            const int32_t limit = j == 0 ? 0 : j < 57 ? j + 1 : j;
            EXPECT_EQ(st.s.scan[j], scan) << j;
            EXPECT_EQ(st.s.limit[j], limit + extra) << j;
        }
    }
}

void putDelta(Vp6BoolEncoder& e, int32_t delta)
{
    // Writes one weight delta as its path through the decoder's tree: a flag for non-zero, the
    // sign, then the magnitude. The delta has to be 0 or plus or minus 4, 8, 12, 16, 20 or 24; 24
    // is the branch left over when no other magnitude matched.
    e.put(delta != 0, 205);
    if (!delta)
        return;
    e.put128(delta < 0);
    const int32_t m = std::abs(delta);
    if (m == 8 || m == 4) {
        // For -8 the bits are 1, sign 1, 0 and 0; for 4 they are 1, sign 0, 0 and 1.
        e.put(0, 171);
        e.put(m == 4, 83);
        return;
    }
    e.put(1, 171);
    // This branch stays at 0 for the magnitudes from 12 to 24; the helper does not write its other
    // side.
    e.put(0, 199);
    e.put(m == 12, 140);
    if (m == 12)
        return;
    e.put(m == 16, 125);
    if (m == 16)
        return;
    e.put(m == 20, 104);
}

TEST(Vp6Models, ModeWeightsClampAndZeroChangeWeightsGiveProbabilityOne)
{
    SizedState st(64, 48);
    st.s.frameType = 1;
    // The start values lie close to the ends of the range: 250 + 24 = 274 is held at 255, and 5 -
    // 8 = -3 is held at 0.
    st.s.modeSame[0][0] = 250;
    st.s.modeChange[0][0] = 5;
    Vp6BoolEncoder e;
    for (int32_t c = 0; c < 3; ++c) {
        // Two flags open each context. Only context 0 sets the second one, which announces ten
        // pairs of deltas, the modeSame weight before the modeChange weight of each mode.
        e.put(0, 174);
        e.put(c == 0, 254);
        if (c == 0)
            for (int32_t m = 0; m < 10; ++m) {
                putDelta(e, m == 0 ? 24 : 0);
                putDelta(e, m == 0 ? -8 : 0);
            }
    }
    // The vector model flags come next and are all zero, but each still has to be written with its
    // own probability to keep the reader in step.
    for (int32_t k = 0; k < 2; ++k) {
        e.put(0, kVectorUpdateShortLong[k]);
        e.put(0, kVectorUpdateSign[k]);
    }
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t n = 0; n < 7; ++n)
            e.put(0, kVectorUpdateShort[k][n]);
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t n = 0; n < 8; ++n)
            e.put(0, kVectorUpdateLong[k][n]);
    // Zeros follow: no coefficient model updates.
    st.feed(e.finish());
    vp6ReadModels(&st.s);
    EXPECT_EQ(st.s.modeSame[0][0], 255);
    EXPECT_EQ(st.s.modeChange[0][0], 0);

    // With all change weights at zero no node has anything to divide its branches by, and the
    // result for each of them has to be 1.
    std::memset(st.s.modeChange, 0, sizeof st.s.modeChange);
    vp6DeriveModeProbabilities(&st.s);
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t m = 0; m < 10; ++m)
            for (int32_t n = 0; n < 9; ++n)
                EXPECT_EQ(st.s.treeProb[c][m][n], 1);
}

TEST(Vp6Modes, CandidatesKeepTheirReferenceFrames)
{
    SizedState st(64, 64);
    VP6DecoderState& s = st.s;
    // The first macroblock sees only border cells.
    EXPECT_EQ(vp6FindVectorCandidates(&s, 0, 0, 1), 1);
    // An index of 12 means that none of the neighbours looked at gave a vector.
    EXPECT_EQ(s.candidates[1].index, 12);
    // Macroblock (1, 1): above it a golden macroblock, left a previous-frame one.
    const int32_t cell = (1 + 3) * s.gridStride + 1 + 3;
    // The 3 added to row and column steps over the grid's border, so macroblock (1, 1) lies at row
    // 4 and column 4 of the grid. A plain 4 or 8 in vectorMap reads back as the x of a vector.
    s.modeMap[cell - s.gridStride] = 8;
    s.vectorMap[cell - s.gridStride] = 4;
    s.modeMap[cell - 1] = 3;
    s.vectorMap[cell - 1] = 8;
    // For reference frame 1 the golden neighbour above is passed over, and the left one, second in
    // the search, gives the nearest vector. No other vector turns up, so near stays zero and the
    // result is 2.
    EXPECT_EQ(vp6FindVectorCandidates(&s, 1, 1, 1), 2);
    EXPECT_EQ(s.candidates[1].index, 1);
    EXPECT_EQ(s.candidates[1].nearest.x, 8);
    EXPECT_EQ(s.candidates[1].near.x, 0);
    // For reference frame 2 the roles are exchanged: the neighbour above, first in the search, is
    // taken with its 4.
    vp6FindVectorCandidates(&s, 1, 1, 2);
    EXPECT_EQ(s.candidates[2].index, 0);
    EXPECT_EQ(s.candidates[2].nearest.x, 4);
}

TEST(Vp6Modes, FourVectorChromaAverageRoundsHalvesAwayFromZero)
{
    // The function takes the sum of the four vectors. 6 / 4 = 1.5 gives 2, and -6 / 4 = -1.5 gives
    // -2, where adding 2 and shifting right by two would give -1. A sum of 1 is below half and
    // gives 0.
    struct Case {
        int32_t x[4];
        int16_t expected;
    } cases[] = { { { 1, 2, 3, 0 }, 2 }, { { -1, -1, 0, 0 }, -1 }, { { 0, 0, 0, 0 }, 0 },
        { { -3, -3, 0, 0 }, -2 }, { { 1, 0, 0, 0 }, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(vp6AverageQuarter(c.x[0] + c.x[1] + c.x[2] + c.x[3]), c.expected);
}

TEST(Vp6Modes, VectorPastTheLimitsEndsTheFrameWhichStillCompletes)
{
    // Vectors count quarter pixels: -184 is 46 pixels up and still allowed, -188 is 47 pixels up
    // and one step too far.
    struct Case {
        int32_t vectorY;
        bool wholeFrame;
    } cases[] = { { -188, false }, { -184, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vectorY);
        Vp6TestEncoder encoder(64, 48, 6);
        const auto key = encoder.encode({});
        Vp6FrameOptions o;
        o.key = false;
        o.firstVectorY = c.vectorY;
        const auto inter = encoder.encode(o);
        Decoder d(vp6CreateDecoder());
        ASSERT_EQ(decode(d, key), 0);
        // A vector past the limit does not fail the call: decoding returns 0, and the picture can
        // be fetched as usual.
        ASSERT_EQ(decode(d, inter), 0);
        ASSERT_EQ(vp6GetFrame(d.get(), nullptr, 64, 48, nullptr, nullptr), 0);
        // The second frame's target was never written before: where the
        // loop stopped, it is still zero.
        const auto y = vp6Packed(d.get(), 64, 48).y;
        const bool allZero = std::all_of(y.begin(), y.end(), [](uint8_t p) { return p == 0; });
        // The last of the 4 x 3 macroblocks covers rows 32 to 47 and columns 48 to 63. It holds
        // samples only if the loop ran to the end, while allZero shows that the bad vector stopped
        // it before the first macroblock was drawn.
        bool lastMacroblockZero = true;
        for (int32_t row = 32; row < 48; ++row)
            for (int32_t x = 48; x < 64; ++x)
                lastMacroblockZero &= y[size_t(row * 64 + x)] == 0;
        EXPECT_EQ(allZero, !c.wholeFrame);
        EXPECT_EQ(lastMacroblockZero, !c.wholeFrame);
    }
}

TEST(Vp6Tokens, EndsOfBlockAndLongRunsGiveTheirLimits)
{
    SizedState st(64, 48);
    VP6DecoderState& s = st.s;
    Vp6BoolEncoder e;
    // The tables go by plane, context and node. The DC context counts the neighbours that are not
    // zero: none for block 0, one for block 1.
    const uint8_t* dcCtx = s.dcContextProb[0][0];
    // Block 0: DC ONE, then an end of block at position 1.
    e.put(1, dcCtx[0]);
    e.put(0, dcCtx[2]);
    e.put128(0);
    // The second index of acProb follows the token before: 1 after a ONE, 0 after a zero, as in
    // block 1 below.
    e.put(0, s.acProb[0][1][kBoolBand[1]][0]);
    e.put(0, s.acProb[0][1][kBoolBand[1]][1]);
    // Block 1 (left context now non-zero): DC zero, ZERO at 1 with a run of 72.
    e.put(0, s.dcContextProb[0][1][0]);
    e.put(0, s.acProb[0][0][kBoolBand[1]][0]);
    e.put(1, s.acProb[0][0][kBoolBand[1]][1]);
    const uint8_t* r = s.runProb[0];
    e.put(1, r[0]);
    e.put(1, r[4]);
    // Long runs are sent as the run minus 9 in six bits, lowest bit first. 72 - 9 = 63 sets all
    // six of them, the longest run there is.
    for (int32_t k = 0; k < 6; ++k)
        e.put(((72 - 9) >> k) & 1, r[8 + k]);
    st.feed(e.finish());
    // The contexts have to be cleared before the tokens are read, since the bits above were
    // written for a block 0 without non-zero neighbours.
    vp6BeginCoefficients(&s);
    vp6ResetLeftContexts(&s);
    // Reads a whole macroblock although only two blocks were written; past the end of its data the
    // reader goes on with zeros.
    vp6ReadTokensBool(&s, 0);
    EXPECT_EQ(s.slots[0].coefficients[0], 1);
    // Limit 1 marks a block that has nothing but a DC, the value that the DC-only transform test
    // below sets by hand.
    EXPECT_EQ(s.slots[0].limit, 1);
    EXPECT_EQ(s.slots[1].coefficients[0], 0);
    // A run of 72 from position 1 goes past the last position, so the block ends there and takes
    // the limit of position 63.
    EXPECT_EQ(s.slots[1].limit, s.limit[63]);
}

TEST(Vp6Tokens, DcPredictionAveragesRoundingTowardZero)
{
    SizedState st(64, 48);
    VP6DecoderState& s = st.s;
    vp6BeginCoefficients(&s);
    vp6ResetLeftContexts(&s);
    s.macroblockMode = 0; // previous frame, type 1
    // Both neighbours are present and of the type that mode 0 predicts from, so both count. Their
    // average is -7 / 2 = -3, cut toward zero; a right shift would give -4.
    s.above[0][0] = VP6BlockContext { 1, 1, -3 };
    s.left[0] = VP6BlockContext { 1, 1, -4 };
    // With all coefficients at zero, what the prediction adds is the whole result.
    for (VP6BlockSlot& slot : s.slots)
        slot.coefficients[0] = 0;
    vp6PredictDc(&s, 0);
    EXPECT_EQ(s.slots[0].coefficients[0], -3);
    for (VP6BlockSlot& slot : s.slots)
        slot.coefficients[0] = 0;
}

TEST(Vp6Tokens, HuffmanDcZeroRunCoversTheNextBlocksOfItsPlaneAcrossRows)
{
    SizedState st(64, 48);
    VP6DecoderState& s = st.s;
    // Has to be set before vp6BeginCoefficients, as the Huffman trees are looked into right after
    // that call.
    s.huffman = 1;
    vp6BeginCoefficients(&s);
    Vp6BitWriter w;
    // Asks the decoder's own tree for the code of a token, so the test does not depend on the
    // exact codes the default models lead to.
    auto put = [&](const VP6HuffmanTree& tree, int32_t leaf) {
        uint32_t code = 0;
        int32_t length = 0;
        ASSERT_TRUE(vp6HuffmanCodeOf(tree, leaf, &code, &length));
        w.put(code, length);
    };
    // Leaf 11 ends a block. The first argument is the context of the token before: 0 after a zero
    // DC, 1 after the DC of -1 below.
    auto endOfBlock = [&](int32_t c, int32_t plane) {
        put(s.acTree[c][plane][kHuffmanBand[1]], 11);
        w.put(0, 2); // a run of one block
    };
    // Luma block 0: DC ZERO with a run of 5 ("10" + "10": 3 + 2).
    put(s.dcTree[0], 0);
    w.put(0b1010, 4);
    endOfBlock(0, 0);
    // The run already covers the DC of luma blocks 1 to 3, so only their ends are in the stream.
    for (int32_t b = 1; b < 4; ++b)
        endOfBlock(0, 0);
    // Chroma has a DC tree and a zero run of its own, and the luma run goes on behind these two
    // blocks.
    for (int32_t b = 4; b < 6; ++b) {
        put(s.dcTree[1], 0);
        w.put(0, 2);
        endOfBlock(0, 1);
    }
    // Next row: block 0 still in the run; block 1 reads a DC of -1.
    endOfBlock(0, 0);
    // Leaf 1 is the token ONE, and the sign bit of 1 after it makes the DC -1.
    put(s.dcTree[0], 1);
    w.put(1, 1);
    endOfBlock(1, 0);
    // Gives the remaining blocks of the second macroblock bits to read.
    w.put(0, 32);
    const std::vector<uint8_t> bytes = w.m_out;
    s.huffmanReader = VP6HuffmanReader { 0, 0, bytes.data(), bytes.data() + bytes.size() };
    vp6ResetLeftContexts(&s);
    vp6ReadTokensHuffman(&s, 0);
    for (int32_t b = 0; b < 6; ++b)
        EXPECT_EQ(s.slots[b].coefficients[0], 0) << b;
    // The run of 5 took four luma blocks of this macroblock, so one is left for the next.
    EXPECT_EQ(s.dcZeroRun[0], 1);
    // A new row clears the left contexts but not the zero run, which is why the next block 0 still
    // reads no DC.
    vp6ResetLeftContexts(&s);
    vp6ReadTokensHuffman(&s, 0);
    EXPECT_EQ(s.slots[0].coefficients[0], 0);
    EXPECT_EQ(s.slots[1].coefficients[0], -1);
    EXPECT_EQ(s.dcZeroRun[0], 0);
    for (VP6BlockSlot& slot : s.slots)
        std::memset(slot.coefficients, 0, sizeof slot.coefficients);
}

TEST(Vp6Tokens, EqualHuffmanWeightsPutNewcomersFirst)
{
    // Among equal weights the entry inserted last stands first, so the order is 2, 1, 0. Leaves 2
    // and 1 are joined first, to a weight of 10, and leaf 0 with its 5 then takes branch 0 of the
    // root.
    const uint32_t weights[3] = { 5, 5, 5 };
    VP6HuffmanTree tree;
    vp6BuildHuffmanFromWeights(weights, 3, &tree);
    struct Case {
        int32_t leaf;
        uint32_t code;
        int32_t length;
    } cases[] = { { 0, 0b0, 1 }, { 2, 0b10, 2 }, { 1, 0b11, 2 } };
    for (const Case& c : cases) {
        uint32_t code = 0;
        int32_t length = 0;
        ASSERT_TRUE(vp6HuffmanCodeOf(tree, c.leaf, &code, &length));
        EXPECT_EQ(code, c.code) << c.leaf;
        EXPECT_EQ(length, c.length) << c.leaf;
    }
}

TEST(Vp6Reconstruct, DcOnlyTransformRoundsAsItShifts)
{
    int16_t ones[64];
    std::fill(std::begin(ones), std::end(ones), int16_t(1));
    // The residual is (dc + 15) >> 5: -15 gives 0, -16 gives -1 >> 5 = -1, 17 gives 32 >> 5 = 1
    // and 16 gives 31 >> 5 = 0.
    struct Case {
        int16_t dc;
        int16_t residual;
    } cases[] = { { -15, 0 }, { -16, -1 }, { 17, 1 }, { 16, 0 } };
    for (const Case& c : cases) {
        VP6BlockSlot slot;
        // Factors of 1 pass the coefficients on unscaled, so the expected values speak of the
        // transform alone.
        slot.dequant = ones;
        slot.limit = 1;
        slot.coefficients[0] = c.dc;
        vp6InverseTransform(&slot);
        for (int16_t r : slot.residual)
            EXPECT_EQ(r, c.residual) << c.dc;
        // The transform leaves the coefficient at zero, so that the slot is ready for the next
        // block's tokens.
        EXPECT_EQ(slot.coefficients[0], 0);
    }
}

// The transform written out once more, one row or column at a time in
// 64-bit products: the lanes and their narrow 16-bit form must give the
// same residual for small, bound-straddling and extreme coefficients.
void referenceTransform(const int16_t* zigzagOrder, int16_t* residual)
{
    // The factors are fractions of 65536: mul(46341, 100) is 4634100 >> 16 = 70. The product is
    // cut to 32 bits before the shift, so large inputs wrap just as 32-bit lanes do.
    auto mul = [](int32_t c, int32_t x) { return int32_t(uint32_t(int64_t(x) * c)) >> 16; };
    auto pass = [&](const int32_t* x, int32_t* y) {
        const int32_t a = mul(64277, x[1]) + mul(12785, x[7]), b = mul(12785, x[1]) - mul(64277, x[7]);
        const int32_t c = mul(54491, x[3]) + mul(36410, x[5]), d = mul(54491, x[5]) - mul(36410, x[3]);
        const int32_t ad = mul(46341, a - c), bd = mul(46341, b - d), cd = a + c, dd = b + d;
        const int32_t e = mul(46341, x[0] + x[4]), f = mul(46341, x[0] - x[4]);
        const int32_t g = mul(60547, x[2]) + mul(25080, x[6]), h = mul(25080, x[2]) - mul(60547, x[6]);
        const int32_t ed = e - g, gd = e + g, add = f + ad, fd = f - ad, bdd = bd + h, hd = bd - h;
        const int32_t out[8] = { gd + cd, add + bdd, add - bdd, ed + dd, ed - dd, fd + hd, fd - hd, gd - cd };
        std::copy(out, out + 8, y);
    };
    int32_t block[64] = {}, rows[64];
    // The input is in zigzag order; the table gives each coefficient its place in the 8 x 8 block.
    for (int32_t k = 0; k < 64; ++k)
        block[kZigzag[k]] = zigzagOrder[k];
    // Rows go first, and their results are cut to 16 bits before the columns. Both the order and
    // the cut have to match the decoder, because each pass rounds and large values wrap.
    for (int32_t r = 0; r < 8; ++r) {
        int32_t y[8];
        pass(block + 8 * r, y);
        for (int32_t i = 0; i < 8; ++i)
            rows[8 * r + i] = int16_t(y[i]);
    }
    // Only the column pass ends with rounding: 8 is added before the shift by 4.
    for (int32_t col = 0; col < 8; ++col) {
        int32_t x[8], y[8];
        for (int32_t i = 0; i < 8; ++i)
            x[i] = rows[8 * i + col];
        pass(x, y);
        for (int32_t i = 0; i < 8; ++i)
            residual[8 * i + col] = int16_t((y[i] + 8) >> 4);
    }
}

TEST(Vp6Reconstruct, FullTransformMatchesItsDefinitionAtEveryMagnitude)
{
    int16_t ones[64];
    std::fill(std::begin(ones), std::end(ones), int16_t(1));
    // A fixed seed and a simple generator give the same blocks on each run, so a failure can be
    // repeated from its magnitude and round.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // Magnitudes below, at and past the narrow form's bound, and the whole
    // 16-bit range; sparse blocks, dense ones and a lone extreme DC.
    for (const int32_t magnitude : { 64, 1000, 4096, 4097, 9000, 32767 })
        for (int32_t round = 0; round < 200; ++round) {
            VP6BlockSlot slot;
            slot.dequant = ones;
            // A limit of 64 asks for the full transform even when few coefficients are filled in.
            slot.limit = 64;
            // Every third round fills the whole block; the others fill between 1 and 64
            // coefficients from the front of the zigzag order.
            const int32_t filled = round % 3 == 0 ? 64 : 1 + int32_t(next() % 64);
            for (int32_t k = 0; k < filled; ++k)
                slot.coefficients[k] = int16_t(int32_t(next() % uint32_t(2 * magnitude + 1)) - magnitude);
            if (round == 0)
                slot.coefficients[0] = int16_t(magnitude);
            // Copied before the transform runs, because the transform clears coefficients in the
            // slot.
            int16_t coefficients[64];
            std::copy(std::begin(slot.coefficients), std::end(slot.coefficients), coefficients);
            int16_t expected[64];
            referenceTransform(coefficients, expected);
            vp6InverseTransform(&slot);
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_EQ(slot.residual[i], expected[i]) << magnitude << " round " << round << " at " << i;
        }
}

TEST(Vp6Reconstruct, FourTapResultsClampToPixels)
{
    SizedState st(64, 48);
    VP6DecoderState& s = st.s;
    s.profile = 3;
    s.filterMode = 1;
    s.filterSet = 16;
    // Columns 0, 255, 255, 0, ...: half-pixel taps -8 72 72 -8 overshoot
    // both ways.
    constexpr int32_t stride = 32;
    uint8_t plane[stride * 16];
    for (int32_t r = 0; r < 16; ++r)
        for (int32_t x = 0; x < stride; ++x)
            plane[r * stride + x] = (x % 4 == 1 || x % 4 == 2) ? 255 : 0;
    VP6BlockSlot& slot = s.slots[0];
    // Two quarter pixels to the right is the half-pixel position, with no vertical part.
    slot.vector = VP6Vector { 2, 0 };
    // Starting four rows and four columns inside the plane leaves room for the taps, which reach
    // one sample to the left and two to the right.
    vp6PredictBlock(&s, &slot, plane + 4 * stride + 4, stride, true);
    // Between 255 and 255 the sum is 287 (stored 255), between 0 and 0 it
    // is -32 (stored 0), across an edge 128.
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            // Column 4 of the plane has the phase of column 0. At phase 1 the sum is 2 * 72 * 255
            // = 36720, which over 128 rounds to 287; at phase 3 it is -16 * 255 = -4080, which
            // gives -32.
            const int32_t x = (4 + c) % 4;
            EXPECT_EQ(slot.prediction[8 * r + c], x == 1 ? 255 : x == 3 ? 0 : 128) << c;
        }
}

TEST(Vp6Instance, FetchSizesAlphaAndPostProcessing)
{
    Decoder colour(vp6CreateDecoder()), alpha(vp6CreateDecoder());
    EXPECT_EQ(vp6GetFrame(colour.get(), nullptr, 320, 240, nullptr, nullptr), 7);
    PicturePlanes planes;
    int32_t ls = -1, cs = -1, as = -1;
    // After a failed fetch no planes are published, and the luma pointer tells the caller so.
    vp6GetPlanes(colour.get(), &planes, &ls, &cs, &as);
    EXPECT_EQ(planes.y, nullptr);

    const auto stream = vp6TestStream(320, 240, 3, 31, 0, false, false);
    for (const auto& f : stream) {
        ASSERT_EQ(decode(colour, f), 0);
        ASSERT_EQ(decode(alpha, f), 0);
    }
    // A fetch may ask for less than the coded 240 rows; the handle then reports the size asked
    // for.
    ASSERT_EQ(vp6GetFrame(colour.get(), nullptr, 320, 232, nullptr, nullptr), 0);
    vp6GetPlanes(colour.get(), &planes, &ls, &cs, &as);
    EXPECT_NE(planes.y, nullptr);
    EXPECT_EQ(colour->width, 320);
    EXPECT_EQ(colour->height, 232);
    // The strides follow the coded width and not the crop: 320 + 96 = 416 for luma, and half of
    // that for chroma.
    EXPECT_EQ(ls, 320 + 96);
    EXPECT_EQ(cs, 208);
    // 336 columns are more than the picture has. The failed fetch also withdraws the planes
    // published before, so they have to be fetched again below.
    EXPECT_EQ(vp6GetFrame(colour.get(), nullptr, 336, 240, nullptr, nullptr), 7);
    vp6GetPlanes(colour.get(), &planes, &ls, &cs, &as);
    EXPECT_EQ(planes.y, nullptr);

    // An alpha picture of 320 x 240 beside a colour picture of 320 x 232.
    ASSERT_EQ(vp6GetFrame(colour.get(), nullptr, 320, 232, nullptr, nullptr), 0);
    ASSERT_EQ(vp6GetFrame(alpha.get(), nullptr, 320, 240, nullptr, nullptr), 0);
    // The sizes fetched last have to agree; 240 rows against 232 give 12, and the colour picture
    // stays without alpha.
    EXPECT_EQ(vp6AttachAlpha(colour.get(), alpha.get()), 12);
    vp6GetPlanes(colour.get(), &planes, &ls, &cs, &as);
    EXPECT_EQ(planes.alpha, nullptr);
    EXPECT_EQ(as, 0);

    // Post-processing is remembered and never applied.
    const auto before = vp6Packed(colour.get(), 320, 232);
    EXPECT_EQ(vp6SetPostProcessing(colour.get(), 3, false), 0);
    EXPECT_EQ(vp6SetPostProcessing(colour.get(), 3, true), 0);
    // A mode of 3 is kept as 2.
    EXPECT_EQ(stateOf(colour)->postProcessingMode, 2);
    ASSERT_EQ(vp6GetFrame(colour.get(), nullptr, 320, 232, nullptr, nullptr), 0);
    const auto after = vp6Packed(colour.get(), 320, 232);
    EXPECT_EQ(before.y, after.y);
    EXPECT_EQ(before.u, after.u);
    EXPECT_EQ(before.v, after.v);

    // Once attached, the alpha decoder keeps luma only: a key frame of a
    // new size gives it frames without chroma, which convert to nothing.
    ASSERT_EQ(vp6GetFrame(colour.get(), nullptr, 320, 240, nullptr, nullptr), 0);
    ASSERT_EQ(vp6AttachAlpha(colour.get(), alpha.get()), 0);
    ASSERT_EQ(decode(alpha, vp6TestStream(64, 48, 1, 32, 2, false, false)[0]), 0);
    std::vector<uint32_t> pixels(64 * 48);
    PixelTarget target;
    target.width = 64;
    target.rows = 48;
    target.rowBytes = 64 * 4;
    target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    // Converting to pixels needs chroma, so a luma-only picture gives 6 here instead of 0.
    EXPECT_EQ(vp6GetFrame(alpha.get(), &target, 64, 48, nullptr, nullptr), 6);
    // alpha is declared after colour and so is destroyed first; detaching it keeps colour from
    // referring to a decoder that is gone.
    vp6AttachAlpha(colour.get(), nullptr);
}

} // namespace

namespace {

TEST(Vp6Instance, PlanesPublishedBeforeAResizeStayValidUntilTheNextFetch)
{
    const auto small = vp6TestStream(64, 48, 2, 41, 0, false, false);
    const auto large = vp6TestStream(96, 64, 2, 42, 1, false, false);
    Decoder d(vp6CreateDecoder());
    for (const auto& f : small)
        ASSERT_EQ(decode(d, f), 0);
    ASSERT_EQ(vp6GetFrame(d.get(), nullptr, 64, 48, nullptr, nullptr), 0);
    // A packed copy, to be compared with what the same published planes hold after the resize.
    const Vp6OraclePicture before = vp6Packed(d.get(), 64, 48);

    // The first of these frames changes the size, but the old buffers have to stay readable
    // because their planes are still published.
    for (const auto& f : large)
        ASSERT_EQ(decode(d, f), 0);
    EXPECT_EQ(vp6Packed(d.get(), 64, 48).y, before.y) << "read through the planes of before the resize";
    // This fetch publishes planes of the new size, and from here on the old ones must no longer be
    // read.
    ASSERT_EQ(vp6GetFrame(d.get(), nullptr, 96, 64, nullptr, nullptr), 0);
    EXPECT_EQ(d->width, 96);

    // A probe resizes as a decode would, and keeps the published planes
    // until the next fetch, which has no frame of the new size to give.
    int32_t w = 0, h = 0;
    ASSERT_EQ(vp6ProbeHeader(d.get(), small[0].data(), int32_t(small[0].size()), &w, &h), 0);
    EXPECT_EQ(w, 64);
    // 64 pixels make 8 columns of 8 x 8 blocks, so the probe has already changed the state to the
    // small size.
    EXPECT_EQ(stateOf(d)->blockColumns, 8);
    EXPECT_EQ(vp6GetFrame(d.get(), nullptr, 64, 48, nullptr, nullptr), 7);
    // The probe read only the header; decoding the same key frame gives the new buffers a picture,
    // and the fetch that failed above now succeeds.
    ASSERT_EQ(decode(d, small[0]), 0);
    EXPECT_EQ(vp6GetFrame(d.get(), nullptr, 64, 48, nullptr, nullptr), 0);
}

} // namespace
