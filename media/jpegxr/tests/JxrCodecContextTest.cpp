// media/jpegxr/tests/JxrCodecContextTest.cpp: parameters, profile and
// level limits and the adaptive coding state.
#include "media/jpegxr/JxrCodecContext.h"

#include "media/jpegxr/tests/JxrHeapFixture.h"

#include <cstdio>

using namespace jpegxr;

namespace {

class JxrCodecContextTest : public JxrHeapFixture { };

TEST_F(JxrCodecContextTest, EncodingWindowRoundsUpOrRefuses)
{
    // The leading 0 lets the call choose the margins, so the nines must be overwritten: 100 + 12 =
    // 112 and 50 + 14 = 64 are the next multiples of 16.
    JxrWindow window = { 0, 9, 9, 9, 9 };
    JxrCodecContext* c = JxrCodecContext::createForEncoding(100, 50, &window);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->paddedWidthOf(), 112u);
    EXPECT_EQ(c->paddedHeightOf(), 64u);
    EXPECT_EQ(window.top, 0);
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.bottom, 14);
    EXPECT_EQ(window.right, 12);
    JxrCodecContext::destroy(c);
    // With a leading 1 the margins are taken as given. Zero margins leave the width at 100, which
    // is no multiple of 16, so no context is made.
    JxrWindow exact = { 1, 0, 0, 0, 0 };
    EXPECT_EQ(JxrCodecContext::createForEncoding(100, 48, &exact), nullptr);
    EXPECT_EQ(JxrCodecContext::createForEncoding(0, 16, &window), nullptr);
}

TEST_F(JxrCodecContextTest, TileCountsAndEvenFilling)
{
    JxrWindow window = {};
    JxrCodecContext* c = JxrCodecContext::createForEncoding(160, 16, &window);
    c->setTileColumnCount(3);
    // Two entries per tile column: the first three hold the widths, the last three the starting
    // columns. 160 pixels are 10 macroblocks; 10 / 3 gives 3 each, and the last tile takes the
    // remaining 4.
    uint32_t widths[6] = {};
    c->setTileColumnWidths(widths);
    EXPECT_EQ(widths[0], 3u);
    EXPECT_EQ(widths[1], 3u);
    EXPECT_EQ(widths[2], 4u);
    EXPECT_EQ(widths[3], 0u);
    EXPECT_EQ(widths[4], 3u);
    EXPECT_EQ(widths[5], 6u);
    EXPECT_TRUE(c->isTiled());
    EXPECT_EQ(c->tileColumnWidth(3), 4u) << "past the last: the rest of the width";
    c->setTileColumnCount(0);
    EXPECT_EQ(c->error(), -5);
    EXPECT_EQ(c->width(), 0u) << "getters answer 0 once the error is set";
    JxrCodecContext::destroy(c);

    c = JxrCodecContext::create();
    c->setTileRowCount(4097);
    EXPECT_EQ(c->error(), -5);
    JxrCodecContext::destroy(c);
}

TEST_F(JxrCodecContextTest, ContainerInfoTakesThePixelFormatsColumns)
{
    JxrCodecContext* c = JxrCodecContext::create();
    // Format 17 supplies four channels, RGB with alpha at 8 bits each, even though the alpha
    // offset passed here is 0.
    c->setContainerInfo(17, 64, 32, 0, 255, 255, 0);
    EXPECT_EQ(c->error(), 0);
    EXPECT_EQ(c->expectedBitDepth, kBd8);
    EXPECT_EQ(c->expectedColorFormat, kRgb);
    EXPECT_EQ(c->expectedChannels, 4);
    EXPECT_EQ(c->expectedAlpha, 1);
    JxrCodecContext::destroy(c);
    c = JxrCodecContext::create();
    c->setContainerInfo(79, 64, 32, 0, 255, 255, 0);
    EXPECT_EQ(c->error(), -5);
    JxrCodecContext::destroy(c);
}

TEST_F(JxrCodecContextTest, OutputColourFormatOutOfRangeOnlyWarns)
{
    JxrCodecContext* c = JxrCodecContext::create();
    // The refusal shows up as a message on stderr and not in error(), so the stream has to be
    // captured before the call.
    testing::internal::CaptureStderr();
    c->setOutputColorFormat(9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unsupported external color format (9)! \n");
    EXPECT_EQ(c->error(), 0);
    JxrCodecContext::destroy(c);
}

// One row of the limit table. byRange is handed to both checks, and expected is the first nonzero
// result of the two, or 0.
struct LimitCase {
    const char* what;
    int profile, level, byRange;
    uint32_t width, height;
    int tileRows;
    int overlap;
    int32_t expected;
};

TEST_F(JxrCodecContextTest, ProfileAndLevelLimits)
{
    // Rows come in pairs around a limit. Level 4 takes 1024 x 1024 but refuses 1040 x 16, so each
    // side is bounded by itself and not just the area. Level 8 takes 32 tile rows and refuses 33.
    // Profile 60 passes by range but not when an exact number is asked for.
    const LimitCase cases[] = {
        { "baseline RGB", 55, 255, 1, 64, 64, 1, 1, 0 },
        { "baseline two-level overlap", 55, 255, 1, 64, 64, 1, 2, 0 },
        { "sub-baseline two-level overlap", 44, 255, 1, 64, 64, 1, 2, -5 },
        { "profile 60 by range is main", 60, 255, 1, 64, 64, 1, 0, 0 },
        { "profile 60 exactly is unknown", 60, 255, 0, 64, 64, 1, 0, -5 },
        { "level 4 at 1024 square", 111, 4, 1, 1024, 1024, 1, 0, 0 },
        { "level 4 at 1040 wide", 111, 4, 1, 1040, 16, 1, 0, -5 },
        { "level 8 with 32 tile rows", 111, 8, 1, 16, 512, 32, 0, 0 },
        { "level 8 with 33 tile rows", 111, 8, 1, 16, 528, 33, 0, -5 },
        { "level 3 is none", 111, 3, 1, 16, 16, 1, 0, -5 },
    };
    for (const LimitCase& lc : cases) {
        JxrWindow window = {};
        JxrCodecContext* c = JxrCodecContext::createForEncoding(lc.width, lc.height, &window);
        ASSERT_NE(c, nullptr);
        // The rows for profile 111 use a grey output and the others RGB, with the internal format
        // set to suit.
        c->setInternalColorFormat(lc.profile == 111 ? 0 : 3, 3);
        c->setOutputColorFormat(lc.profile == 111 ? kYOnly : kRgb);
        c->setOutputBitDepth(kBd8);
        c->setOverlapMode(lc.overlap);
        c->setProfile(lc.profile);
        c->setLevel(lc.level);
        c->setTileColumnCount(1);
        c->setTileRowCount(lc.tileRows);
        // Two entries per tile, size and start, so rows has room for 64 tile rows, more than the
        // 33 of the largest case.
        uint32_t columns[2] = {}, rows[2 * 64] = {};
        c->setTileColumnWidths(columns);
        c->setTileRowHeights(rows);
        // The level is checked only once the profile has passed; otherwise a later 0 would hide
        // the profile's refusal.
        int32_t result = c->checkProfile(lc.byRange);
        if (result == 0)
            result = c->checkLevel(lc.byRange);
        EXPECT_EQ(result, lc.expected) << lc.what;
        JxrCodecContext::destroy(c);
    }
}

TEST_F(JxrCodecContextTest, BuffersAreMadeOnce)
{
    JxrWindow window = {};
    JxrCodecContext* c = JxrCodecContext::createForEncoding(32, 32, &window);
    c->setInternalColorFormat(0, 1);
    c->allocateBuffers(0);
    EXPECT_EQ(c->error(), 0);
    // -1 means that no macroblock row has been started yet.
    EXPECT_EQ(c->currentRow, -1);
    // A second call is refused with -5 instead of replacing the buffers already held.
    c->allocateBuffers(0);
    EXPECT_EQ(c->error(), -5);
    JxrCodecContext::destroy(c);
}

TEST_F(JxrCodecContextTest, QuantiserSteps)
{
    JxrCodecContext* c = JxrCodecContext::create();
    // Up to 32 the step equals the index, except that index 0 gives 1 and so never a zero step.
    // Index 255 has low four bits 15 and high four bits 15, which fits (16 + 15) << (15 - 1), or
    // 31 << 14.
    const int scaled[][2]
        = { { 0, 1 }, { 1, 1 }, { 15, 15 }, { 16, 16 }, { 31, 31 }, { 32, 32 }, { 255, 31 << 14 } };
    for (const auto& s : scaled)
        EXPECT_EQ(quantiserStep(c, s[0], 0), s[1]) << "scaled " << s[0];
    // A new context starts with scaled arithmetic set. Without it the steps are finer: index 31
    // gives 8 instead of 31.
    c->planeFlags &= uint8_t(~JxrCodecContext::kScaledArithmetic);
    const int unscaled[][2] = { { 1, 1 }, { 31, 8 }, { 32, 8 }, { 47, 16 }, { 48, 16 }, { 63, 31 } };
    for (const auto& s : unscaled)
        EXPECT_EQ(quantiserStep(c, s[0], 0), s[1]) << "unscaled " << s[0];
    JxrCodecContext::destroy(c);
}

TEST_F(JxrCodecContextTest, CodeTableAdaptation)
{
    JxrCodecContext* c = JxrCodecContext::create();
    // The fields in order are discriminant1, discriminant2, tableIndex and the two delta indices.
    // A discriminant2 of 9 is enough to move the slot from table 3 to 4, the highest allowed,
    // where both delta indices settle on 3.
    c->vlc[9] = { 0, 9, 3, 0, 0 };
    c->adaptVlcTable2(9, 4);
    EXPECT_EQ(c->vlc[9].tableIndex, 4);
    EXPECT_EQ(c->vlc[9].deltaTableIndex, 3);
    EXPECT_EQ(c->vlc[9].delta2TableIndex, 3);
    // At the highest table there is nowhere to move up to, so the 100 is cut to 64 and the table
    // stays.
    c->vlc[9].discriminant2 = 100;
    c->adaptVlcTable2(9, 4);
    EXPECT_EQ(c->vlc[9].tableIndex, 4);
    EXPECT_EQ(c->vlc[9].discriminant2, 64);

    // The same cut in the two-table form: 70 at table 1 becomes 64.
    c->vlc[3] = { 70, 0, 1, 0, 0 };
    c->adaptVlcTable1(3);
    EXPECT_EQ(c->vlc[3].discriminant1, 64);
    EXPECT_EQ(c->vlc[3].tableIndex, 1);
    // From table 0 a discriminant1 of 9 does move the slot up, and the discriminant starts again
    // from 0.
    c->vlc[4] = { 9, 0, 0, 0, 0 };
    c->adaptVlcTable1(4);
    EXPECT_EQ(c->vlc[4].tableIndex, 1);
    EXPECT_EQ(c->vlc[4].discriminant1, 0);
    JxrCodecContext::destroy(c);
}

TEST_F(JxrCodecContextTest, ModelAndPatternPredictorAdapt)
{
    JxrCodecContext* c = JxrCodecContext::create();
    c->internalFormat = kInternalYOnly;
    c->componentCount = 1;
    JxrAdaptiveModel model;
    model.init(0);
    int32_t sums[2] = { 0, 0 };
    c->updateModel(sums, model, 0);
    EXPECT_EQ(model.bitsLuma, 7);
    EXPECT_EQ(model.stateLuma, 0);
    // 3 is no valid band index, so the update sets the error to -1.
    c->updateModel(sums, model, 3);
    EXPECT_EQ(c->error(), -1);
    JxrCodecContext::destroy(c);

    c = JxrCodecContext::create();
    c->resetCbpPredictor();
    // The second argument is tried at both ends, 0 and 16. At 0 the zero count falls to -7 and the
    // mode becomes 1; at 16 both counts are positive and the mode is 0.
    c->updateCbpPredictor(0, 0);
    EXPECT_EQ(c->cbpCountZero[0], -7);
    EXPECT_EQ(c->cbpCountMax[0], 15);
    EXPECT_EQ(c->cbpMode[0], 1);
    // Starts the second case from the same state, so the counts of the first do not carry over.
    c->resetCbpPredictor();
    c->updateCbpPredictor(0, 16);
    EXPECT_EQ(c->cbpCountZero[0], 9);
    EXPECT_EQ(c->cbpCountMax[0], 1);
    EXPECT_EQ(c->cbpMode[0], 0);
    JxrCodecContext::destroy(c);
}

} // namespace
